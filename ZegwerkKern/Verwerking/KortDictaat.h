// Short dictations are tidied by fixed rules instead of the model: filler words out, spacing and stray
// commas mended, and a capital at the start (or, for `letterlijk`, the final full stop removed).
#pragma once

#include "Opslag/Stijlen.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zegwerk {

namespace KortDictaat {

// A dictation of fewer words than this is short.
inline constexpr int grens = 8;

// Pieces between white space that hold at least one letter or number.
std::size_t woorden(std::string_view tekst);
bool isKort(std::string_view tekst, int grens);
std::string netjes(std::string_view tekst, Stijl stijl);

} // namespace KortDictaat

namespace LangDictaat {
using KortDictaat::woorden;
} // namespace LangDictaat

} // namespace zegwerk
