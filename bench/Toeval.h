// A fixed pseudo-random generator (xorshift64), so every run of a benchmark measures the same text.
#pragma once

#include <cstddef>
#include <cstdint>

struct Toeval {
    uint64_t s;
    explicit Toeval(uint64_t zaad) : s(zaad) {}
    uint64_t volgende() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    std::size_t onder(std::size_t n) { return static_cast<std::size_t>(volgende() % n); }
};
