#pragma once
// SIGINT and SIGTERM for a program's event loop: the handler only writes one byte to a socket
// pair, and the loop runs the program's reaction.

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

namespace orvex::host {

// SIGINT and SIGTERM reach the event loop through a socket pair, so the handler itself does
// nothing but write one byte.
class SignalWatcher {
public:
    SignalWatcher() {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0)
            throw std::runtime_error("socketpair failed");
        writeFd() = fds_[0];
        notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
        struct sigaction sa = {};
        sa.sa_handler = [](int) {
            const char b = 1;
            [[maybe_unused]] const ssize_t n = ::write(writeFd(), &b, 1);
        };
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~SignalWatcher() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        notifier_.reset();
        writeFd() = -1;
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    template <typename F>
    void onSignal(F&& f) {
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, f] {
            char b;
            [[maybe_unused]] const ssize_t n = ::read(fds_[1], &b, 1);
            f();
        });
    }

private:
    static int& writeFd() {
        static int fd = -1;
        return fd;
    }
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldInt_ = {}, oldTerm_ = {};
};

}  // namespace orvex::host
