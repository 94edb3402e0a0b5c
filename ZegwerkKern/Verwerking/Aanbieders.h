// The speech and chat services' own base addresses (scheme and host, no path, no trailing slash), in one
// place for the engines, the model cleaner and the key test.
#pragma once

#include "Opslag/Instellingen.h"

#include <string>
#include <string_view>

namespace zegwerk::aanbieder {

inline constexpr std::string_view openAIBasisAdres = "https://api.openai.com";
// Mistral's own end point, which is hosted in the EU.
inline constexpr std::string_view mistralBasisAdres = "https://api.mistral.ai";

inline constexpr std::string_view basisAdres(Aanbieder a) {
    return a == Aanbieder::openAI ? openAIBasisAdres : mistralBasisAdres;
}

// The base address with `pad` ("/v1/...") appended.
inline std::string adres(Aanbieder a, std::string_view pad) {
    std::string uit(basisAdres(a));
    uit += pad;
    return uit;
}

} // namespace zegwerk::aanbieder
