/*
 * Answers local time from a replaceable function, falling back to the system clock, and fixes TZ
 * for the C library.
 */
#include "common/Clock.h"

#include <ctime>
#include <mutex>

namespace orvex {

namespace {
std::mutex clockMutex;
std::function<QDateTime()> clockFn;
}  // namespace

QDateTime localNow() {
    // Copied so that the function runs outside the lock.
    std::function<QDateTime()> fn;
    {
        std::lock_guard lock(clockMutex);
        fn = clockFn;
    }
    return fn ? fn() : QDateTime::currentDateTime();
}

void setLocalClock(std::function<QDateTime()> clock) {
    std::lock_guard lock(clockMutex);
    clockFn = std::move(clock);
}

void pinLocalTimeZone() {
    if (qEnvironmentVariableIsSet("TZ")) return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

}  // namespace orvex
