#pragma once
// The local clock of this computer, replaceable by tests.

#include <QDateTime>

#include <functional>

namespace orvex {

QDateTime localNow();
// Replaces the local clock; an empty function restores the real one.
void setLocalClock(std::function<QDateTime()> clock);

}  // namespace orvex
