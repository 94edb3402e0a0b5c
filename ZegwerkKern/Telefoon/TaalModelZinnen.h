// Carrier sentences that put the user's word-list terms in natural Dutch context for the phone's own
// speech model, and a fingerprint that tells a stored model apart from an outdated one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::TaalModelZinnen {

// Raised whenever the sentence templates change, so older fingerprints no longer match.
inline constexpr int versie = 1;

// Trimmed, blank entries and later case variants dropped (first spelling wins), at most 100.
std::vector<std::string> opgeschoond(const std::vector<std::string>& termen);

// Three or four sentences for one term by its shape; none for a blank term.
std::vector<std::string> zinnen(std::string_view term);

// SHA-256 over the template version and the cleaned terms, as 64 lower-case hex digits.
std::string sleutel(const std::vector<std::string>& termen);

} // namespace zegwerk::TaalModelZinnen
