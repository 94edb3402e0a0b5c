// Replaces the spoken variants of the word list's terms in a transcript by the terms themselves.
#pragma once

#include "Opslag/Instellingen.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::Vervangingen {

// Every whole-word occurrence of a variant (any case, any run of blanks or tabs between its words)
// becomes its term; the longest variant wins. Adds one per replacement to the term's count.
std::string toegepast(std::string_view invoer, const TekstMap<std::vector<std::string>>& vervangingen,
                      TekstMap<int64_t>& perTerm);
// The same, adding the total number of replacements to `aantal`.
std::string toegepast(std::string_view invoer, const TekstMap<std::vector<std::string>>& vervangingen,
                      int64_t& aantal);

} // namespace zegwerk::Vervangingen
