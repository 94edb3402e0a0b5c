// Helpers for cleaning a transcript with the phone's own language model: cutting it into pieces small
// enough for the model, preferably at sentence ends and line breaks, and repairing the model's answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::ToestelOpschonen {

// Consecutive pieces of at most `maxWoorden` words (at least 1) that join back to the text exactly. A
// blank text is one piece; an empty text none.
std::vector<std::string> delen(std::string_view tekst, int maxWoorden);

// The answer without the transcript tags and without white space and quotation marks at its ends.
std::string schoonAntwoord(std::string_view antwoord);

} // namespace zegwerk::ToestelOpschonen
