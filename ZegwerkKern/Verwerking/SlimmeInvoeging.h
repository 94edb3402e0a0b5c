// Makes dictated text fit where it is inserted: a space before it unless the text before the cursor ends in
// white space or an opening bracket or quote, a space after it when a word follows, and a capital at a
// sentence start but a small letter elsewhere, except for words that keep their capitals.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::SlimmeInvoeging {

std::string pas(std::string_view tekst, const std::optional<std::string>& voor,
                const std::optional<std::string>& na, const std::vector<std::string>& woorden,
                bool hoofdletters);

// Whether text inserted after `voor` starts a sentence.
bool isZinsbegin(std::string_view voor);

// The first run of letters, digits, apostrophes and hyphens; empty when there is no letter or digit.
std::string eersteWoord(std::string_view tekst);

// The user's terms, "I", and words with a capital after their first character keep their capitals.
bool behoudtHoofdletter(std::string_view woord, const std::vector<std::string>& woorden);

} // namespace zegwerk::SlimmeInvoeging
