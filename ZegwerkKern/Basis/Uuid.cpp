/*
 * Makes random version-4 UUIDs, parses the 8-4-4-4-12 hex form in either case and prints it in
 * upper case; both sides use the same dash positions, so tekst output reads back through vanTekst.
 */
#include "Basis/Uuid.h"

#include <random>

namespace zegwerk {

Uuid Uuid::nieuw() {
    // One generator per thread, seeded once, so threads never share its state.
    thread_local std::mt19937_64 gen{std::random_device{}()};
    Uuid u;
    // Two 64-bit draws fill the 16 bytes, lowest byte of each draw first.
    for (int i = 0; i < 16; i += 8) {
        uint64_t r = gen();
        for (int j = 0; j < 8; ++j)
            u.bytes[static_cast<std::size_t>(i + j)] = static_cast<uint8_t>(r >> (8 * j));
    }
    // Sets version nibble 4 in byte 6 and variant bits 10 in byte 8.
    u.bytes[6] = static_cast<uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

std::optional<Uuid> Uuid::vanTekst(std::string_view s) {
    if (s.size() != 36) return std::nullopt;
    Uuid u;
    std::size_t b = 0;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < 36;) {
        // Positions 8, 13, 18 and 23 must be dashes; every other pair must be hex.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int h = hex(s[i]), l = hex(s[i + 1]);
        if (h < 0 || l < 0) return std::nullopt;
        u.bytes[b++] = static_cast<uint8_t>(h * 16 + l);
        i += 2;
    }
    return u;
}

std::string Uuid::tekst() const {
    static constexpr char cijfers[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += cijfers[bytes[i] >> 4];
        s += cijfers[bytes[i] & 0xF];
    }
    return s;
}

} // namespace zegwerk
