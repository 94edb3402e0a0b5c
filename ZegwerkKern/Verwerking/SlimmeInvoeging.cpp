/*
 * Adjusts dictated text to the text around the cursor in three steps. `pas` first decides on a
 * leading space from the last character before the cursor and the first character of the text. It
 * then optionally fixes the case of the first letter, using `isZinsbegin`, `eersteWoord` and
 * `behoudtHoofdletter`. Last, it adds a trailing space when a letter or digit follows. Characters
 * are handled as whole strings from tekenhulp, so a multi-byte quote mark matches as one unit.
 */
#include "Verwerking/SlimmeInvoeging.h"

#include "Basis/Tekst.h"
#include "Verwerking/Tekenhulp.h"

#include <algorithm>
#include <array>

namespace zegwerk::SlimmeInvoeging {

namespace {

using namespace std::string_view_literals;

// Straight and typographic opening brackets and quotes; directly after one of these no space is
// inserted.
bool isGeenSpatieNa(std::string_view teken) {
    static constexpr std::array<std::string_view, 9> set{"("sv,      "["sv,      "{"sv,      "\""sv,    "'"sv,
                                                         "\u201C"sv, "\u2018"sv, "\u201E"sv, "\u00AB"sv};
    return std::find(set.begin(), set.end(), teken) != set.end();
}

// Closing punctuation that attaches to the word before it, so no space is inserted ahead of it.
bool isGeenSpatieVoor(std::string_view teken) {
    static constexpr std::array<std::string_view, 9> set{"."sv, ","sv, ";"sv, ":"sv, "!"sv,
                                                         "?"sv, ")"sv, "]"sv, "}"sv};
    return std::find(set.begin(), set.end(), teken) != set.end();
}

bool isLetterOfCijfer(std::string_view teken) {
    return tekenhulp::isLetterTeken(teken) || tekenhulp::isCijferTeken(teken);
}

} // namespace

std::string pas(std::string_view tekst, const std::optional<std::string>& voor,
                const std::optional<std::string>& na, const std::vector<std::string>& woorden,
                bool hoofdletters) {
    // Empty text comes back unchanged, so no spaces are added around nothing.
    if (tekst.empty()) return std::string(tekst);
    // A missing `voor` is handled as empty text: no leading space, and it counts as a sentence
    // start.
    std::string_view ervoor = voor ? std::string_view(*voor) : std::string_view();

    std::string uit;
    auto laatste = tekenhulp::laatsteTeken(ervoor);
    auto eerste = tekenhulp::eersteTeken(tekst);
    // Example: after "Hallo", "wereld" becomes " wereld"; after "(" it stays "wereld"; ", ok"
    // after "Hallo" gets no space.
    if (!laatste.empty() && !tekenhulp::isWitTeken(laatste) && !isGeenSpatieNa(laatste) &&
        !tekenhulp::isWitTeken(eerste) && !isGeenSpatieVoor(eerste))
        uit.push_back(' ');
    uit += tekst;

    // Only the first letter or digit is looked at. If that is a digit the case is left alone. The
    // sentence-start test uses `ervoor`, not `uit`, so the space added above does not affect it.
    if (hoofdletters) {
        std::size_t pos = 0;
        for (auto teken : tekenhulp::tekenReeks(uit)) {
            if (!isLetterOfCijfer(teken)) {
                pos += teken.size();
                continue;
            }
            if (tekenhulp::isCijferTeken(teken)) break;
            std::string vervanging;
            if (isZinsbegin(ervoor)) {
                vervanging = zegwerk::tekst::hoofdletters(teken);
            } else if (!behoudtHoofdletter(eersteWoord(uit), woorden)) {
                vervanging = zegwerk::tekst::kleineLetters(teken);
            } else {
                break;
            }
            // `pos` is the byte offset of the character within `uit`, leading space included, so
            // the splice replaces exactly that character even when the case change alters its byte
            // length.
            uit = uit.substr(0, pos) + vervanging + uit.substr(pos + teken.size());
            break;
        }
    }

    // A trailing space is added only when the following text starts with a letter or digit and the
    // result does not already end in white space; punctuation after the cursor gets none.
    if (na) {
        auto volgend = tekenhulp::eersteTeken(*na);
        if (!volgend.empty() && isLetterOfCijfer(volgend) &&
            !tekenhulp::isWitTeken(tekenhulp::laatsteTeken(uit)))
            uit += ' ';
    }
    return uit;
}

// Walks back over spaces, tabs and opening brackets or quotes, then looks at what is left.
// Example: "Klaar. (" is stripped to "Klaar." and counts as a sentence start; empty text or a
// trailing line break also counts.
bool isZinsbegin(std::string_view voor) {
    std::string_view rest = voor;
    for (;;) {
        auto laatste = tekenhulp::laatsteTeken(rest);
        if (laatste.empty() || !(laatste == " " || laatste == "\t" || isGeenSpatieNa(laatste))) break;
        rest.remove_suffix(laatste.size());
    }
    if (rest.empty()) return true;
    auto laatste = tekenhulp::laatsteTeken(rest);
    if (zegwerk::tekst::isRegeleinde(*zegwerk::tekst::eersteScalar(laatste))) return true;
    return laatste == "." || laatste == "?" || laatste == "!";
}

// Leading non-word characters are skipped first. Example: "  'o-ja, zeg" gives "o-ja", because the
// apostrophe comes before the first letter and the comma ends the run.
std::string eersteWoord(std::string_view tekst) {
    auto tekens = tekenhulp::tekenReeks(tekst);
    auto it = std::find_if(tekens.begin(), tekens.end(), isLetterOfCijfer);
    std::string uit;
    for (; it != tekens.end(); ++it) {
        if (!(isLetterOfCijfer(*it) || *it == "'" || *it == "-")) break;
        uit += *it;
    }
    return uit;
}

// An empty word returns true, so its case is left as it is. User terms match without regard to
// case. A capital anywhere after the first character keeps the word as written, as in "DNA".
bool behoudtHoofdletter(std::string_view woord, const std::vector<std::string>& woorden) {
    if (woord.empty()) return true;
    for (const auto& term : woorden)
        if (zegwerk::tekst::gelijkZonderHoofdletters(woord, term)) return true;
    if (woord == "I") return true;
    auto eerste = tekenhulp::eersteTeken(woord);
    for (char32_t c : zegwerk::tekst::scalars(woord.substr(eerste.size())))
        if (zegwerk::tekst::isHoofdletter(c)) return true;
    return false;
}

} // namespace zegwerk::SlimmeInvoeging
