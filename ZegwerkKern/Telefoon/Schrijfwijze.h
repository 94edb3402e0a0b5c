// Puts word-list terms with a capital inside them ("iPhone", "NASA") back into their own writing
// wherever a text holds them in another case. Plainly capitalised terms are left alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::Schrijfwijze {

// `aantalAanpassingen` is set to the number of stretches whose writing changed.
std::string hersteld(std::string_view tekst, const std::vector<std::string>& woorden,
                     int64_t& aantalAanpassingen);
std::string hersteld(std::string_view tekst, const std::vector<std::string>& woorden);

} // namespace zegwerk::Schrijfwijze
