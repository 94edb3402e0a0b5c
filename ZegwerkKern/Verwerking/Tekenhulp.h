// Character-level tests for the text rules of dictation processing. A "character" is a user-perceived
// character (grapheme cluster); its letter, number and case properties are those of its first scalar.
// Every function keeps a fast path for ASCII, since most dictated text is plain.
#pragma once

#include "Basis/Tekst.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zegwerk::tekenhulp {

bool isAscii(std::string_view s);

// The first and the last character of s as views into s; empty for an empty s.
std::string_view eersteTeken(std::string_view s);
std::string_view laatsteTeken(std::string_view s);

// All characters of s, each a view into s.
std::vector<std::string_view> tekenReeks(std::string_view s);
// The first character of s for which `stop` holds, as a view into s, without splitting all of s.
std::optional<std::string_view> eersteTekenWaarvoor(std::string_view s,
                                                    const std::function<bool(std::string_view)>& stop);

// Unicode Numeric_Type other than none: digits of any script, fractions, Roman numerals and the like.
bool isNumeriek(char32_t c);

bool isLetterTeken(std::string_view teken);
bool isGetalTeken(std::string_view teken);
bool isCijferTeken(std::string_view teken); // decimal digit
bool isWitTeken(std::string_view teken);

// Number of UTF-8 bytes of a scalar.
std::size_t utf8Lengte(char32_t c);

// Removes scalars for which `hoort` holds from both ends.
template <class Pred> std::string_view trimScalars(std::string_view s, Pred hoort);

// A set of fixed words, compared by canonical equivalence (the words themselves are stored in NFC).
class WoordSet {
  public:
    WoordSet(std::initializer_list<std::string_view> woorden) : woorden_(woorden) {}
    bool bevat(std::string_view w) const;
    std::size_t grootte() const { return woorden_.size(); }

  private:
    std::unordered_set<std::string_view> woorden_;
};

template <class Pred> std::string_view trimScalars(std::string_view s, Pred hoort) {
    std::size_t b = 0, e = s.size();
    while (b < e) {
        char32_t c = *tekst::eersteScalar(s.substr(b, e - b));
        // `hoort` never accepts U+FFFD, so an accepted scalar came from valid UTF-8 and its length is known.
        if (!hoort(c)) break;
        b += utf8Lengte(c);
    }
    while (e > b) {
        char32_t c = *tekst::laatsteScalar(s.substr(b, e - b));
        if (!hoort(c)) break;
        e -= utf8Lengte(c);
    }
    return s.substr(b, e - b);
}

} // namespace zegwerk::tekenhulp
