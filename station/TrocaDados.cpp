/*
 * Guards the texts with one mutex and pairs it with a condition variable: grava stores and
 * notifies, aguarda sleeps until its test accepts the texts.
 */
#include "station/TrocaDados.h"

namespace orvex {

QString TTrocaDados::le(Campo campo) const {
    std::lock_guard lock(mutex_);
    return valores_[campo];
}

void TTrocaDados::grava(Campo campo, const QString& texto) {
    {
        std::lock_guard lock(mutex_);
        valores_[campo] = texto;
    }
    mudou_.notify_all();
}

bool TTrocaDados::aguarda(const std::function<bool(Valores&)>& pronto,
                          const std::atomic<bool>& parar, Relogio::time_point limite) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Checked before the test in each round, so a stop wins even when a text is ready.
        if (parar.load()) return false;
        if (pronto(valores_)) return true;
        if (limite == Relogio::time_point::max()) {
            mudou_.wait(lock);
        } else if (mudou_.wait_until(lock, limite) == std::cv_status::timeout) {
            // The test gets a last look at the deadline, so a text stored just before it is still
            // taken.
            return !parar.load() && pronto(valores_);
        }
    }
}

void TTrocaDados::acordaTodos() {
    // Taking the lock orders the wake-up after any waiter's check of its stop flag.
    { std::lock_guard lock(mutex_); }
    mudou_.notify_all();
}

}  // namespace orvex
