/*
 * Sets up a POSIX pseudo-terminal pair and moves bytes over its master end. The constructor has to
 * grant and unlock the slave before opening it by name, then makes the slave raw and the master
 * non-blocking; send and receive rely on that last step to return at once.
 */
#include "peripherals/PseudoTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orvex {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("pseudo-terminal: ") + what + " failed (errno " +
                             std::to_string(errno) + ")");
}

void makeRaw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) fail("tcgetattr");
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) fail("tcsetattr");
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    // A constructor that throws never gets its destructor run, so the descriptors opened so far
    // are closed by hand in the handler.
    try {
        if (::grantpt(master_) != 0) fail("grantpt");
        if (::unlockpt(master_) != 0) fail("unlockpt");
        const char* name = ::ptsname(master_);
        if (!name) fail("ptsname");
        slavePath_ = QString::fromLocal8Bit(name);
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) fail("open slave");
        makeRaw(slave_);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    } catch (...) {
        if (slave_ >= 0) ::close(slave_);
        ::close(master_);
        throw;
    }
}

PseudoTerminal::~PseudoTerminal() {
    ::close(slave_);
    ::close(master_);
}

qsizetype PseudoTerminal::send(const QByteArray& bytes) {
    qsizetype sent = 0;
    // A full buffer makes write fail with EAGAIN, which ends the loop with the count so far; an
    // interrupted call is retried.
    while (sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return sent;
}

QByteArray PseudoTerminal::receive(qsizetype maxBytes) {
    QByteArray data(maxBytes, Qt::Uninitialized);
    const ssize_t n = ::read(master_, data.data(), data.size());
    // A read with nothing waiting gives -1, which becomes an empty array.
    data.resize(n > 0 ? n : 0);
    return data;
}

}  // namespace orvex
