#pragma once
// The thread a station's devices live on: serial ports and their framers, the scale's and the
// conveyors' sockets, the "Torfresma" server and its connections, the OPC link's handshake
// writes. Their signals are handled there and feed the run's hand-off, so a busy window (a grid
// refresh, a modal warning) never delays a byte from a device, and a device never waits for the
// window.
//
// Threads: `executa`, `executaComJanela` and `enfileira` may be called from any thread. Only a
// device's set-up may ask the operator something (a warning, which is drawn on the
// user-interface thread); it runs through `executaComJanela`, whose caller on the user-interface
// thread keeps handling events while it waits. Everything else the device thread runs asks the
// user-interface thread for nothing, so `executa` simply waits, with no event handled meanwhile.

#include <QObject>
#include <QThread>

#include <functional>

namespace orvex {

class TThreadDispositivos {
public:
    TThreadDispositivos();
    // Frees every device still owned on their thread, then ends and joins the thread.
    ~TThreadDispositivos();
    TThreadDispositivos(const TThreadDispositivos&) = delete;
    TThreadDispositivos& operator=(const TThreadDispositivos&) = delete;

    // The parent of every device; it lives on the device thread.
    QObject* dono() const { return dono_; }
    // Runs `rotina` on the device thread and waits for it; its exception comes back to the
    // caller. On the device thread itself it runs at once.
    void executa(const std::function<void()>& rotina);
    // As executa, for a routine that may show the operator a warning (opening the devices): a
    // caller on the user-interface thread keeps that thread's events running while it waits.
    void executaComJanela(const std::function<void()>& rotina);
    // Runs `rotina` on the device thread later, in the order of the calls; never waits.
    void enfileira(std::function<void()> rotina);

private:
    void roda(const std::function<void()>& rotina, bool comEventos);

    QThread thread_;
    QObject* dono_ = nullptr;  // deleted on the device thread by the destructor
};

}  // namespace orvex
