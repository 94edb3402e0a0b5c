/*
 * Converts bytes to and from padded Base64, three bytes to four characters of six bits each.
 */
#include "Basis/Base64.h"

#include <cstdint>

namespace zegwerk::base64 {

namespace {
constexpr std::string_view base64Tekens = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

std::string codeer(std::string_view in) {
    std::string uit;
    // Every started group of three bytes gives four characters: 4 bytes reserve (4+2)/3*4 = 8.
    uit.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto b = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(in[k])); };
    for (; i + 3 <= in.size(); i += 3) {
        uint32_t n = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        for (int s = 18; s >= 0; s -= 6)
            uit += base64Tekens[(n >> s) & 63];
    }
    // One or two leftover bytes sit at the top of a 24-bit group; one byte gives two characters
    // and two '=', two bytes give three characters and one '='.
    if (std::size_t rest = in.size() - i; rest > 0) {
        uint32_t n = b(i) << 16;
        if (rest == 2) n |= b(i + 1) << 8;
        uit += base64Tekens[(n >> 18) & 63];
        uit += base64Tekens[(n >> 12) & 63];
        uit += rest == 2 ? base64Tekens[(n >> 6) & 63] : '=';
        uit += '=';
    }
    return uit;
}

std::optional<std::string> decodeer(std::string_view in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::string uit;
    uit.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        uint32_t n = 0;
        int vulling = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = in[i + k];
            // Each position shifts by 6 even for '=', so the decoded bytes keep their place in n.
            n <<= 6;
            if (c == '=') {
                // Padding only at the very end, at most two.
                if (i + 4 != in.size() || k < 2) return std::nullopt;
                ++vulling;
                continue;
            }
            if (vulling) return std::nullopt;
            auto p = base64Tekens.find(c);
            if (p == std::string_view::npos) return std::nullopt;
            n |= static_cast<uint32_t>(p);
        }
        uit += static_cast<char>((n >> 16) & 0xFF);
        // Each '=' drops one byte from the end of the group: two padding characters leave one
        // byte.
        if (vulling < 2) uit += static_cast<char>((n >> 8) & 0xFF);
        if (vulling < 1) uit += static_cast<char>(n & 0xFF);
    }
    return uit;
}

} // namespace zegwerk::base64
