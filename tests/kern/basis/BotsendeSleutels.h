// Keys that all share one std::hash value, as a hostile document can hold them: plain UTF-8 text.
//
// libstdc++ hashes a string in 8-byte blocks: the state takes `state ^ mix(block)` and is then multiplied
// by an odd constant. Flipping the top bit of a value survives that multiplication unchanged, so two
// blocks P and Q whose mixes differ only in the top bit flip the state's top bit, and a second such swap
// flips it back. Every key of n blocks drawn from {P, Q} with an even number of Qs ends in the same
// state: 2^(n-1) keys of one hash value, whatever n is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace botsend {

namespace detail {

inline constexpr uint64_t vermenigvuldiger = (uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;

// The inverse of the multiplier modulo 2^64 (Newton's iteration; each step doubles the correct bits).
constexpr uint64_t inverse(uint64_t a) {
    uint64_t x = a;
    for (int i = 0; i < 6; ++i)
        x *= 2 - a * x;
    return x;
}

// Whether the eight bytes are whole UTF-8 characters that a JSON string holds as they are: no control
// characters, quotes or backslashes, no character cut at either end, nothing past U+FFFF.
inline bool bruikbaar(uint64_t blok) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<unsigned char>(blok >> (8 * i));
    auto vervolg = [](unsigned char c, unsigned char van = 0x80, unsigned char tot = 0xbf) {
        return c >= van && c <= tot;
    };
    for (int i = 0; i < 8;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') return false;
            i += 1;
        } else if (c >= 0xc2 && c <= 0xdf) {
            // Not the C1 control characters U+0080...U+009F either.
            if (i + 1 >= 8 || !vervolg(b[i + 1], c == 0xc2 ? 0xa0 : 0x80)) return false;
            i += 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            const unsigned char van = c == 0xe0 ? 0xa0 : 0x80, tot = c == 0xed ? 0x9f : 0xbf;
            if (i + 2 >= 8 || !vervolg(b[i + 1], van, tot) || !vervolg(b[i + 2])) return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

inline std::string alsTekst(uint64_t blok) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &blok, 8); // the hash loads blocks in the machine's byte order
    return s;
}

} // namespace detail

// The two blocks P and Q.
struct Blokken {
    std::string p, q;
};

inline Blokken blokken() {
    using namespace detail;
    // mix(x) = s(x * m) * m with s(v) = v ^ (v >> 47). The mixes differ in the top bit alone exactly
    // when s(P * m) ^ s(Q * m) is the top bit, that is when P * m ^ Q * m is the top bit and bit 16.
    constexpr uint64_t verschil = (uint64_t{1} << 63) | (uint64_t{1} << 16);
    constexpr uint64_t terug = inverse(vermenigvuldiger);
    static_assert(vermenigvuldiger * terug == 1);
    uint64_t zaad = 0x9e3779b97f4a7c15;
    for (;;) {
        zaad ^= zaad << 13;
        zaad ^= zaad >> 7;
        zaad ^= zaad << 17;
        // Q's top byte is P's, moved by the fixed difference and with its top bit flipped: never ASCII
        // when P's is. So P ends in a character of two bytes, and Q may too.
        uint64_t p = 0;
        for (int i = 0; i < 6; ++i)
            p |= uint64_t{0x21 + (zaad >> (8 * i)) % 0x5e} << (8 * i);
        p |= uint64_t{0xc2 + (zaad >> 48) % 0x1e} << 48;
        p |= uint64_t{0x80 + (zaad >> 56) % 0x40} << 56;
        const uint64_t q = ((p * vermenigvuldiger) ^ verschil) * terug;
        if (bruikbaar(p) && bruikbaar(q)) return {alsTekst(p), alsTekst(q)};
    }
}

// `aantal` distinct keys of equal length that share one std::hash value.
inline std::vector<std::string> sleutels(std::size_t aantal) {
    const Blokken b = blokken();
    std::size_t vrij = 1; // blocks chosen freely; one more block evens out the number of Qs
    while (vrij < 63 && (std::size_t{1} << vrij) < aantal)
        ++vrij;
    std::vector<std::string> uit;
    uit.reserve(aantal);
    for (std::size_t i = 0; i < aantal; ++i) {
        std::string s;
        s.reserve((vrij + 1) * 8);
        bool oneven = false;
        for (std::size_t bit = 0; bit < vrij; ++bit) {
            const bool q = (i >> bit) & 1;
            oneven ^= q;
            s += q ? b.q : b.p;
        }
        s += oneven ? b.q : b.p;
        uit.push_back(std::move(s));
    }
    return uit;
}

// A JSON object of the keys, each with the value 1.
inline std::string document(const std::vector<std::string>& sleutels) {
    std::string uit = "{";
    for (const auto& s : sleutels) {
        if (uit.size() > 1) uit += ',';
        uit += '"' + s + "\":1";
    }
    uit += '}';
    return uit;
}

} // namespace botsend
