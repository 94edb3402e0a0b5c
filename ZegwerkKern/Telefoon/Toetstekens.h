// Character tests for keyboard text: a character is a user-perceived character (grapheme cluster),
// classified by its first scalar. The walk from the end never segments more of a long field than it
// needs, since the host may hand over the whole text before the cursor on every key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::toetstekens {

bool isLetter(std::string_view teken);     // Alphabetic
bool isGetal(std::string_view teken);      // any numeric type
bool isWoordteken(std::string_view teken); // letter, number, ' ’ or -
bool isApostrofOfStreep(std::string_view teken);
bool isHoofdletter(std::string_view teken);
bool isKleineLetter(std::string_view teken);
bool isWit(std::string_view teken);
bool isRegeleinde(std::string_view teken);

// Walks the characters of a text from its end. Uses one iterator per thread: keep one walk at a time.
class Achteruit {
  public:
    explicit Achteruit(std::string_view s);
    ~Achteruit();
    Achteruit(const Achteruit&) = delete;
    Achteruit& operator=(const Achteruit&) = delete;

    // The character before the current position, moving past it; empty at the start.
    std::string_view vorige();
    // Byte offset of the current position.
    std::size_t positie() const { return pos_; }

  private:
    std::string_view s_;
    std::size_t pos_;
    bool icu_ = false;
};

std::string_view laatsteTeken(std::string_view s);
std::string_view eersteTeken(std::string_view s);
// Byte offset at which the last n characters begin (0 when there are fewer).
std::size_t beginVanLaatste(std::string_view s, std::size_t n);
std::vector<std::string_view> tekens(std::string_view s);
std::size_t aantal(std::string_view s);

// Lower-cased without a locale and in composed form: a key for sets and comparisons.
std::string sleutel(std::string_view s);
// Ends with `achter` under canonical equivalence, character by character.
bool eindigtOp(std::string_view s, std::string_view achter);
// Starts with `voor` under canonical equivalence, character by character.
bool begintMet(std::string_view s, std::string_view voor);

} // namespace zegwerk::toetstekens
