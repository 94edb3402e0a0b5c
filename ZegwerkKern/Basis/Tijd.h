// Points in time and durations.
#pragma once

#include <compare>
#include <cstdint>

namespace zegwerk {

// A point in time as milliseconds since 1970-01-01 00:00 UTC; the fraction is kept, as in stored JSON.
struct Datum {
    double ms = 0;

    static Datum nu();
    static Datum vanSeconden(double s) { return Datum{s * 1000.0}; }
    double seconden() const { return ms / 1000.0; }
    Datum plus(double seconden) const { return Datum{ms + seconden * 1000.0}; }
    // Seconds from `eerder` to this point.
    double secondenSinds(Datum eerder) const { return (ms - eerder.ms) / 1000.0; }

    friend bool operator==(Datum, Datum) = default;
    friend auto operator<=>(Datum, Datum) = default;
};

// A monotonic clock that keeps counting while the machine sleeps, for measured durations.
namespace klok {
double seconden();
} // namespace klok

} // namespace zegwerk
