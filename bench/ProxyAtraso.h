#pragma once
// A TCP proxy in front of the server's local socket that holds every chunk for a fixed time in
// each direction: the stations of the plant measurement talk to the server as over a network
// whose round trip is twice that time; it counts the round trips its clients make, as seen from
// outside. Every thread it starts ends in its destructor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvex::bench {

class ProxyAtraso {
public:
    ProxyAtraso(std::string socketServidor, std::chrono::microseconds atraso)
        : destino_(std::move(socketServidor)), atraso_(atraso) {
        escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
            ::listen(escuta_, 64) != 0 ||
            ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
            throw std::runtime_error("proxy: cannot listen on the loopback");
        porta_ = ntohs(endereco.sin_port);
        aceitador_ = std::thread([this] { aceita(); });
    }

    ~ProxyAtraso() {
        fim_ = true;
        ::shutdown(escuta_, SHUT_RDWR);
        aceitador_.join();
        {
            std::lock_guard trava(mutex_);
            for (const int s : sockets_) ::shutdown(s, SHUT_RDWR);
        }
        for (std::thread& t : bombas_) t.join();
        for (const int s : sockets_) ::close(s);
        ::close(escuta_);
    }

    ProxyAtraso(const ProxyAtraso&) = delete;
    ProxyAtraso& operator=(const ProxyAtraso&) = delete;

    int porta() const { return porta_; }
    // Round trips of every client so far: each time a client speaks after its server answered.
    long idasEVoltas() const { return idasEVoltas_; }

private:
    void aceita() {
        while (!fim_) {
            const int cliente = ::accept(escuta_, nullptr, nullptr);
            if (cliente < 0) return;
            const int servidor = conectaServidor();
            if (servidor < 0) {
                ::close(cliente);
                continue;
            }
            const int sim = 1;
            ::setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
            std::lock_guard trava(mutex_);
            sockets_.push_back(cliente);
            sockets_.push_back(servidor);
            auto lado = std::make_shared<std::atomic<int>>(kServidor);
            bombas_.emplace_back(
                [this, cliente, servidor, lado] { bombeia(cliente, servidor, kCliente, *lado); });
            bombas_.emplace_back(
                [this, cliente, servidor, lado] { bombeia(servidor, cliente, kServidor, *lado); });
        }
    }

    int conectaServidor() const {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        std::strncpy(endereco.sun_path, destino_.c_str(), sizeof endereco.sun_path - 1);
        if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0)
            return s;
        if (s >= 0) ::close(s);
        return -1;
    }

    static constexpr int kCliente = 0, kServidor = 1;

    // Each chunk waits its time before it goes on; an end on one side ends the other. A client's
    // chunk that follows the server's answer starts a round trip.
    void bombeia(int de, int para, int origem, std::atomic<int>& ultimoLado) {
        std::vector<char> pedaco(1 << 16);
        for (;;) {
            const ssize_t lidos = ::read(de, pedaco.data(), pedaco.size());
            if (lidos <= 0) break;
            if (ultimoLado.exchange(origem) != origem && origem == kCliente) ++idasEVoltas_;
            std::this_thread::sleep_for(atraso_);
            for (ssize_t enviados = 0; enviados < lidos;) {
                const ssize_t n = ::write(para, pedaco.data() + enviados,
                                          static_cast<std::size_t>(lidos - enviados));
                if (n <= 0) {
                    ::shutdown(de, SHUT_RDWR);
                    return;
                }
                enviados += n;
            }
        }
        ::shutdown(para, SHUT_RDWR);
    }

    std::string destino_;
    std::chrono::microseconds atraso_;
    int escuta_ = -1;
    int porta_ = 0;
    std::atomic<bool> fim_{false};
    std::atomic<long> idasEVoltas_{0};
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> bombas_;
    std::thread aceitador_;
};

}  // namespace orvex::bench
