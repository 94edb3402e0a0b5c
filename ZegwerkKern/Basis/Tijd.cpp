/*
 * Reads the wall clock as a Datum in milliseconds since 1970 and a boot-time clock as seconds for
 * measuring durations.
 */
#include "Basis/Tijd.h"

#include <chrono>
#include <ctime>

namespace zegwerk {

Datum Datum::nu() {
    auto t = std::chrono::system_clock::now().time_since_epoch();
    return Datum{std::chrono::duration<double, std::milli>(t).count()};
}

double klok::seconden() {
    timespec ts{};
    // CLOCK_BOOTTIME includes suspend, unlike CLOCK_MONOTONIC.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // Example: tv_sec 12 and tv_nsec 500000000 give 12.5.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace zegwerk
