#include "Verwerking/Opschoner.h"

#include "Basis/Tekst.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace zegwerk {

namespace {

const std::vector<std::string>& getalwoorden() {
    static const std::vector<std::string> w{
        "een",       "twee",     "drie",      "vier",    "vijf",    "zes",      "zeven",    "acht",
        "negen",     "tien",     "elf",       "twaalf",  "dertien", "veertien", "vijftien", "zestien",
        "zeventien", "achttien", "negentien", "twintig", "dertig",  "veertig",  "vijftig",  "zestig",
        "zeventig",  "tachtig",  "negentig",  "honderd", "duizend", "miljoen"};
    return w;
}

struct TekstHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using WoordSet = std::unordered_set<std::string, TekstHash, std::equal_to<>>;

// All entries are ASCII, so byte equality is canonical equality here.
const WoordSet& eenheidswoorden() {
    static const WoordSet w{"uur",      "uren",    "minuut",  "minuten",    "seconde",  "seconden",
                            "kwartier", "dag",     "dagen",   "week",       "weken",    "maand",
                            "maanden",  "jaar",    "procent", "euro",       "cent",     "later",
                            "eerder",   "vroeger", "morgen",  "overmorgen", "gisteren", "vandaag"};
    return w;
}

bool isEenheidswoord(std::string_view w) {
    return eenheidswoorden().contains(w);
}

bool isBreukwoord(std::string_view w) {
    return w == "half" || w == "anderhalf" || w == "kwart";
}

const tekst::Patroon& tokenPatroon() {
    static const tekst::Patroon p(R"([\p{L}\p{N}]+(?:[.,:][\p{N}]+)*)");
    return p;
}

// One number word followed by more, each optionally joined by "en": "vijfhonderd", "eenentwintig".
// A regular expression for this backtracks through every way of splitting a long run ("zeventien"
// can be "zeven" + "tien"), which took seconds for a few hundred bytes. This walks the token once,
// keeping the positions where a number word can end; the number words are ASCII and the token is
// lower case without accents, so bytes compare as characters.
bool isGetalwoordReeks(std::string_view t) {
    if (t.empty()) return false;
    // eind[i]: a run of number words (with optional "en" between) can end at byte i.
    std::vector<char> eind(t.size() + 1, 0);
    auto markeer = [&](std::size_t van) {
        for (const std::string& w : getalwoorden())
            if (t.compare(van, w.size(), w) == 0) eind[van + w.size()] = 1;
    };
    markeer(0);
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (!eind[i]) continue;
        markeer(i);
        if (t.compare(i, 2, "en") == 0 && i + 2 < t.size()) markeer(i + 2);
    }
    return eind[t.size()] != 0;
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Any scalar with a numeric value: digits of every script, fraction signs and the like.
bool heeftGetalteken(std::string_view s) {
    if (isAscii(s)) {
        for (char c : s)
            if (c >= '0' && c <= '9') return true;
        return false;
    }
    for (char32_t c : tekst::scalars(s))
        if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE) return true;
    return false;
}

// "tweeëntwintig" becomes "tweeentwintig", "één" becomes "een".
std::string zonderAccenten(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    std::vector<char32_t> uit;
    for (char32_t c : tekst::scalars(tekst::nfd(s)))
        if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) uit.push_back(c);
    return tekst::nfc(tekst::utf8(uit));
}

std::size_t acceptatieGrens(std::string_view ruw) {
    return static_cast<std::size_t>(static_cast<double>(tekst::aantalTekens(ruw)) * 1.3) + 30;
}

} // namespace

bool Opschoning::isVeilig(std::string_view ruw, std::string_view schoon) {
    if (schoon.empty()) return false;
    const auto grens = acceptatieGrens(ruw);
    // A text never has more characters than bytes, so most answers need no second count.
    return schoon.size() <= grens || tekst::aantalTekens(schoon) <= grens;
}

bool Opschoning::verliestGetallen(std::string_view ruw, std::string_view schoon) {
    return getallenTelling(schoon) < getallenTelling(ruw);
}

int64_t Opschoning::maximumTokens(std::string_view tekst) {
    return 2 * static_cast<int64_t>(acceptatieGrens(tekst));
}

std::string Opschoning::ontdaan(std::string_view tekst) {
    static const tekst::Patroon tags("<transcriptie>|</transcriptie>");
    return tekst::trimWitEnRegels(tags.vervangLetterlijk(tekst, ""));
}

std::size_t Opschoning::getallenTelling(std::string_view tekst) {
    // NFC first, so a decomposed accent does not split a word into two tokens.
    const auto klein = tekst::nfc(tekst::kleineLetters(tekst));
    const auto treffers = tokenPatroon().alle(klein);
    std::vector<std::string_view> tokens;
    tokens.reserve(treffers.size());
    for (const auto& t : treffers)
        tokens.push_back(t.tekst(klein));
    std::size_t n = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (isGetal(i, tokens)) ++n;
    return n;
}

bool Opschoning::isGetal(std::size_t i, const std::vector<std::string_view>& tokens) {
    if (i >= tokens.size()) return false;
    const auto t = tokens[i];
    if (heeftGetalteken(t)) return true;
    if (isEenheidswoord(t)) return true;
    // "een" is the article unless a unit follows: "een uur", "een euro".
    if (t == "een") return i + 1 < tokens.size() && isEenheidswoord(tokens[i + 1]);
    const auto gevouwen = zonderAccenten(t);
    if (isBreukwoord(gevouwen)) return true;
    // Most words start with no number word at all; they need not go through the pattern.
    const bool kanGetalwoordZijn = std::ranges::any_of(
        getalwoorden(), [&](const std::string& w) { return std::string_view(gevouwen).starts_with(w); });
    return kanGetalwoordZijn && isGetalwoordReeks(gevouwen);
}

} // namespace zegwerk
