/*
 * Computes SipHash-2-4 over bytes, and a process-wide hash under a 128-bit key drawn once. Staat
 * holds the four state words: neem absorbs one 64-bit message word with two rounds, and sipHash
 * ends with four rounds. Input is read in little-endian 8-byte blocks, and the last block carries
 * the leftover bytes with the length in its top byte.
 */
#include "Basis/Sleutelhash.h"

#include <chrono>
#include <random>

namespace zegwerk::sleutelhash {

namespace {

constexpr uint64_t draai(uint64_t x, int n) {
    // Every call here passes n from 13 to 32, so neither shift reaches 64.
    return (x << n) | (x >> (64 - n));
}

struct Staat {
    uint64_t v0, v1, v2, v3;

    void ronde() {
        v0 += v1;
        v1 = draai(v1, 13);
        v1 ^= v0;
        v0 = draai(v0, 32);
        v2 += v3;
        v3 = draai(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = draai(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = draai(v1, 17);
        v1 ^= v2;
        v2 = draai(v2, 32);
    }
    void neem(uint64_t m) {
        v3 ^= m;
        ronde();
        ronde();
        v0 ^= m;
    }
};

// Little-endian, whatever the machine's order.
uint64_t leesBlok(const unsigned char* p, std::size_t n) {
    uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i)
        m |= uint64_t{p[i]} << (8 * i);
    return m;
}

std::array<uint64_t, 2> procesSleutel() {
    std::array<uint64_t, 2> k{};
    try {
        std::random_device bron;
        for (auto& w : k)
            w = (uint64_t{bron()} << 32) ^ bron();
    } catch (...) {
        // No source of randomness: the moment and where this process was loaded are still unknown to
        // whoever writes a document for it.
        const auto t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // Mixes a clock reading with two addresses so the key still differs between processes.
        k = {t ^ reinterpret_cast<uintptr_t>(&k), draai(t, 29) ^ reinterpret_cast<uintptr_t>(&procesSleutel)};
    }
    return k;
}

} // namespace

uint64_t sipHash(const std::array<uint64_t, 2>& sleutel, std::string_view data) {
    const auto [k0, k1] = sleutel;
    Staat s{k0 ^ 0x736f6d6570736575, k1 ^ 0x646f72616e646f6d, k0 ^ 0x6c7967656e657261,
            k1 ^ 0x7465646279746573};
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    // Rounds the size down to a multiple of 8: for 13 bytes, one full block at offset 0, then 5
    // leftover bytes.
    const std::size_t heel = data.size() & ~std::size_t{7};
    for (std::size_t i = 0; i < heel; i += 8)
        s.neem(leesBlok(p + i, 8));
    // The leftover bytes fill the low end and the length goes in the top byte, so only the size
    // modulo 256 counts; 13 bytes gives 13 << 56 joined with 5 bytes.
    s.neem((uint64_t{data.size()} << 56) | leesBlok(p + heel, data.size() - heel));
    // Marks the start of finalisation before the four closing rounds.
    s.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i)
        s.ronde();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::size_t hash(std::string_view data) {
    // Drawn on the first call and kept for the whole process; runs differ, so these hashes must
    // not be stored or compared across processes.
    static const std::array<uint64_t, 2> sleutel = procesSleutel();
    return static_cast<std::size_t>(sipHash(sleutel, data));
}

} // namespace zegwerk::sleutelhash
