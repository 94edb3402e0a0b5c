// A hash of text from outside that nobody can make collide on purpose. std::hash has no secret: keys can
// be built that all share one value, and a hash table then scans all of them at every lookup. SipHash
// under a key drawn at random once per process cannot be steered that way without the key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zegwerk::sleutelhash {

// SipHash-2-4 of `data` under a 128-bit key.
uint64_t sipHash(const std::array<uint64_t, 2>& sleutel, std::string_view data);

// SipHash-2-4 under this process's own random key.
std::size_t hash(std::string_view data);

} // namespace zegwerk::sleutelhash
