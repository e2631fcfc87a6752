#pragma once
// The window's hand-off fields: the texts that the devices' handlers receive on the user-interface
// thread and that the reading thread takes. One lock guards them, held only while a text is
// copied; every write wakes the threads that wait for data, and so does a stop request.

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace orvex {

class TTrocaDados {
public:
    enum Campo {
        vRetornoComPortLeitor,
        vRetornoComPortBalanca,
        vRetornossClientBalanca,
        vRetornossClientAutomatizacao,
        vRetornossServerAutomatizacao,
        vControleValor,
        QuantidadeCampos
    };
    using Valores = std::array<QString, QuantidadeCampos>;
    using Relogio = std::chrono::steady_clock;

    QString le(Campo campo) const;
    void grava(Campo campo, const QString& texto);
    void limpa(Campo campo) { grava(campo, QString()); }

    // Waits until `pronto` holds for the fields, `parar` is set or `limite` has passed; returns
    // whether `pronto` held. `pronto` runs under the lock and may change the fields (to take a
    // text and mark it as consumed in one step).
    bool aguarda(const std::function<bool(Valores&)>& pronto, const std::atomic<bool>& parar,
                 Relogio::time_point limite = Relogio::time_point::max());

    // Wakes every waiter so that it looks at its stop flag again.
    void acordaTodos();

private:
    mutable std::mutex mutex_;
    std::condition_variable mudou_;
    Valores valores_;
};

}  // namespace orvex
