/*
 * Counts the words of a dictation and tidies a short one. Filler words, doubled or edge spaces and
 * stray leading or trailing commas are removed. A text of fillers alone comes back as spoken.
 * Literal style then drops a final period, and otherwise the first letter gets a capital unless a
 * digit comes first or the first word keeps its own capital.
 */
#include "Verwerking/KortDictaat.h"

#include "Basis/Tekst.h"
#include "Verwerking/SlimmeInvoeging.h"
#include "Verwerking/Tekenhulp.h"

namespace zegwerk::KortDictaat {

namespace {

bool isLetterOfGetal(std::string_view teken) {
    return tekenhulp::isLetterTeken(teken) || tekenhulp::isGetalTeken(teken);
}

bool heeftLetterOfGetal(std::string_view s) {
    return tekenhulp::eersteTekenWaarvoor(s, isLetterOfGetal).has_value();
}

} // namespace

std::size_t woorden(std::string_view tekst) {
    std::size_t n = 0;
    std::size_t begin = 0;
    auto telStuk = [&](std::size_t einde) {
        // A run between white space counts only when it holds a letter or digit, so "Hallo ,
        // wereld" gives 2 words, not 3.
        if (einde > begin && heeftLetterOfGetal(tekst.substr(begin, einde - begin))) ++n;
    };
    for (std::size_t i = 0; i < tekst.size();) {
        char32_t c = *tekst::eersteScalar(tekst.substr(i));
        // A U+FFFD result advances a single byte, so an undecodable byte moves the loop on by one.
        std::size_t lengte = c == U'\uFFFD' ? 1 : tekenhulp::utf8Lengte(c);
        if (tekst::isWit(c)) {
            telStuk(i);
            begin = i + lengte;
        }
        i += lengte;
    }
    telStuk(tekst.size());
    return n;
}

bool isKort(std::string_view tekst, int grens) {
    // Example: with a limit of 3, "ja graag" has 2 words and is short, while three words are not.
    return static_cast<long long>(woorden(tekst)) < grens;
}

std::string netjes(std::string_view invoer, Stijl stijl) {
    static const tekst::Patroon opvulling(
        "(?i)(?<![\\p{L}\\p{N}])(eh|ehm|uh|uhm|hmm|\u00E4h|\u00E4hm|euh)(?![\\p{L}\\p{N}])[,.\u2026]?");
    static const tekst::Patroon dubbeleSpaties("[ \\t]{2,}");
    static const tekst::Patroon spatiesAanEinde("[ \\t]+(?=\\n|$)");
    static const tekst::Patroon spatiesAanBegin("(?m)^[ \\t]+");

    // Fillers go first, so the spaces they leave behind are collapsed and trimmed by the later
    // steps.
    std::string t = opvulling.vervangLetterlijk(invoer, "");
    t = dubbeleSpaties.vervangLetterlijk(t, " ");
    t = spatiesAanEinde.vervangLetterlijk(t, "");
    t = spatiesAanBegin.vervangLetterlijk(t, "");
    t = tekst::trimWitEnRegels(t);
    while (!t.empty() && t.front() == ',' && tekenhulp::eersteTeken(t) == ",")
        t = tekst::trimSpaties(t.substr(1));
    while (!t.empty() && tekenhulp::laatsteTeken(t) == ",")
        t.pop_back();

    // Filler words only: give the dictation back as it was spoken.
    if (!heeftLetterOfGetal(t)) return std::string(invoer);

    if (stijl == Stijl::letterlijk) {
        // Only one final period is dropped, and a text ending in ".." such as an ellipsis keeps
        // it.
        if (tekenhulp::laatsteTeken(t) == "." && tekst::laatsteTekens(t, 2) != "..") t.pop_back();
        return t;
    }

    auto teken = tekenhulp::eersteTekenWaarvoor(t, isLetterOfGetal);
    // A dictation that begins with a number gets no capital.
    if (!teken || !tekenhulp::isLetterTeken(*teken)) return t;
    if (SlimmeInvoeging::behoudtHoofdletter(SlimmeInvoeging::eersteWoord(t), {})) return t;
    // The byte offset of the found character keeps any punctuation before it, so only that
    // character is capitalised.
    std::size_t pos = static_cast<std::size_t>(teken->data() - t.data());
    return t.substr(0, pos) + tekst::hoofdletters(*teken) + t.substr(pos + teken->size());
}

} // namespace zegwerk::KortDictaat
