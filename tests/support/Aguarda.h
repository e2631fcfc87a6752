#pragma once

#include <QDeadlineTimer>

#include <functional>

namespace orvex::test {

// Runs the event loop until the condition holds or the limit passes; whether it held. The test
// sleeps in the event loop between looks, so a long wait costs no processor.
bool aguardaAte(const std::function<bool()>& condicao, int limiteMs = 15000);

// Runs the event loop until the deadline, asleep while nothing happens.
void processaEventosAte(const QDeadlineTimer& ate);

}  // namespace orvex::test
