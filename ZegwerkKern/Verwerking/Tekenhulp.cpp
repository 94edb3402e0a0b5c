/*
 * Splits UTF-8 text into user-perceived characters and tests their properties, taking a byte-wise
 * route when the text or the bytes in question are ASCII and handing the rest to the grapheme
 * functions of tekst. Property tests look only at a character's first scalar, numeric type comes
 * from ICU, and WoordSet matches words after NFC normalization.
 */
#include "Verwerking/Tekenhulp.h"

#include <unicode/uchar.h>

namespace zegwerk::tekenhulp {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

static bool ascii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

std::string_view eersteTeken(std::string_view s) {
    // Empty or a single byte: the whole of s is the answer, with no segmentation.
    if (s.size() <= 1) return s;
    if (ascii(s[0])) {
        // CR LF is one character, so "\r\nx" gives "\r\n".
        if (s[0] == '\r' && s[1] == '\n') return s.substr(0, 2);
        // Only a following non-ASCII scalar (a combining mark, say) can join an ASCII one.
        if (ascii(s[1])) return s.substr(0, 1);
    }
    return s.substr(0, tekst::eersteTekens(s, 1).size());
}

std::string_view laatsteTeken(std::string_view s) {
    if (s.size() <= 1) return s;
    std::size_t n = s.size();
    if (ascii(s[n - 1])) {
        if (s[n - 2] == '\r' && s[n - 1] == '\n') return s.substr(n - 2);
        // A non-ASCII scalar before it may be a prepended mark; ASCII before ASCII always breaks.
        if (ascii(s[n - 2])) return s.substr(n - 1);
    }
    return s.substr(n - tekst::laatsteTekens(s, 1).size());
}

std::vector<std::string_view> tekenReeks(std::string_view s) {
    std::vector<std::string_view> uit;
    if (isAscii(s)) {
        uit.reserve(s.size());
        for (std::size_t i = 0; i < s.size();) {
            // CR LF stays one entry: "a\r\nb" gives "a", "\r\n", "b"; any other ASCII byte is a
            // character of its own.
            std::size_t n = (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            uit.push_back(s.substr(i, n));
            i += n;
        }
        return uit;
    }
    auto g = tekst::tekenGrenzen(s);
    uit.reserve(g.size() - 1);
    // Each pair of neighbouring boundaries spans one character: boundaries 0, 1, 3 give the views
    // [0,1) and [1,3).
    for (std::size_t i = 0; i + 1 < g.size(); ++i)
        uit.push_back(s.substr(g[i], g[i + 1] - g[i]));
    return uit;
}

std::optional<std::string_view> eersteTekenWaarvoor(std::string_view s,
                                                    const std::function<bool(std::string_view)>& stop) {
    if (isAscii(s)) {
        for (std::size_t i = 0; i < s.size();) {
            std::size_t n = (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            // Stops at the first match, so the bytes after it are never examined.
            if (stop(s.substr(i, n))) return s.substr(i, n);
            i += n;
        }
        return std::nullopt;
    }
    return tekst::zoekTeken(s, stop);
}

bool isNumeriek(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterTeken(std::string_view teken) {
    auto c = tekst::eersteScalar(teken);
    return c && tekst::isLetter(*c);
}

bool isGetalTeken(std::string_view teken) {
    auto c = tekst::eersteScalar(teken);
    return c && isNumeriek(*c);
}

bool isCijferTeken(std::string_view teken) {
    auto c = tekst::eersteScalar(teken);
    return c && tekst::isCijfer(*c);
}

bool isWitTeken(std::string_view teken) {
    auto c = tekst::eersteScalar(teken);
    return c && tekst::isWit(*c);
}

// Byte count by range: U+00E9 is below 0x800 and takes 2, U+20AC is below 0x10000 and takes 3.
std::size_t utf8Lengte(char32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    return 4;
}

bool WoordSet::bevat(std::string_view w) const {
    // ASCII is unchanged by NFC, so only other words are normalized before the lookup.
    if (isAscii(w)) return woorden_.contains(w);
    std::string n = tekst::nfc(w);
    return woorden_.contains(n);
}

} // namespace zegwerk::tekenhulp
