#pragma once
// The local clock of this computer, replaceable by tests.

#include <QDateTime>

#include <functional>

namespace orvex {

QDateTime localNow();
// Replaces the local clock; an empty function restores the real one.
void setLocalClock(std::function<QDateTime()> clock);

// Without TZ in its environment the C library looks at /etc/localtime again on every local-time
// conversion (a file system call each, a fifth of a box's time on the embedded file). Called
// first thing in a program: when TZ is unset it names that file, which is then read once; a
// change of the computer's time zone takes effect at the program's next start.
void pinLocalTimeZone();

}  // namespace orvex
