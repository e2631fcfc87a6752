#include "tests/support/Aguarda.h"

#include <QEventLoop>
#include <QTimer>

namespace orvex::test {

namespace {

// A condition may change on another thread or in a database, which wake no event here: it is
// looked at again after at most this long.
constexpr qint64 kIntervaloMs = 5;

}  // namespace

bool aguardaAte(const std::function<bool()>& condicao, int limiteMs) {
    const QDeadlineTimer limite(limiteMs);
    while (!condicao()) {
        if (limite.hasExpired()) return false;
        processaEventosAte(QDeadlineTimer(qMin(kIntervaloMs, limite.remainingTime())));
    }
    return true;
}

void processaEventosAte(const QDeadlineTimer& ate) {
    if (ate.hasExpired()) return;
    QEventLoop espera;
    QTimer::singleShot(ate.remainingTime(), Qt::PreciseTimer, &espera, &QEventLoop::quit);
    espera.exec();
}

}  // namespace orvex::test
