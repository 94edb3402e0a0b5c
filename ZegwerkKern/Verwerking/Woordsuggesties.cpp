/*
 * Picks names and terms out of dictated text to offer for the word list. tokens splits text into
 * lines and whitespace-separated words, drops a leading list hyphen, trims punctuation, quotes and
 * hyphens and marks whether each word starts a sentence; kandidaten keeps words that look like
 * names and pass the length, number and stopword filters. verwerk offers first the terms the
 * cleanup added to the raw transcript, then terms seen in enough texts, counted in tellingen
 * across calls, skipping words already in the list or passed to negeer.
 */
#include "Verwerking/Woordsuggesties.h"

#include "Verwerking/Spraakopdrachten.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <utility>

namespace zegwerk {

namespace {

// The spoken-command trim set, plus the hyphen.
bool isRandTeken(char32_t c) {
    return c == U'-' || isKernTeken(c);
}

bool isNumeriek(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// A character's properties are those of its first scalar.
char32_t kop(const std::string& teken) {
    // An empty character gives 0, which none of the letter, number or capital tests below accepts.
    return tekst::eersteScalar(teken).value_or(0);
}

std::string trimRand(const std::vector<char32_t>& w) {
    std::size_t b = 0, e = w.size();
    while (b < e && isRandTeken(w[b]))
        ++b;
    while (e > b && isRandTeken(w[e - 1]))
        --e;
    // Example: "(eBike)," trims to "eBike"; a word made only of edge marks trims to empty.
    return tekst::utf8(std::vector<char32_t>(w.begin() + static_cast<std::ptrdiff_t>(b),
                                             w.begin() + static_cast<std::ptrdiff_t>(e)));
}

std::vector<std::vector<char32_t>> woordenVan(const std::string& regel) {
    std::vector<std::vector<char32_t>> uit;
    std::vector<char32_t> huidig;
    for (char32_t c : tekst::scalars(regel)) {
        // Runs of whitespace produce no empty words.
        if (tekst::isWit(c)) {
            if (!huidig.empty()) uit.push_back(std::move(huidig));
            huidig.clear();
        } else {
            huidig.push_back(c);
        }
    }
    if (!huidig.empty()) uit.push_back(std::move(huidig));
    return uit;
}

bool isKandidaat(const WoordSuggesties::Woord& w) {
    auto tekens = tekst::tekens(w.woord);
    if (tekens.empty()) return false;
    std::size_t letters = 0;
    bool numeriek = false;
    bool hoofdletterNaEerste = false;
    for (std::size_t i = 0; i < tekens.size(); ++i) {
        char32_t c = kop(tekens[i]);
        if (tekst::isLetter(c)) ++letters;
        if (isNumeriek(c)) numeriek = true;
        if (i > 0 && tekst::isHoofdletter(c)) hoofdletterNaEerste = true;
    }
    // Example: "MKB" has three letters with capitals after the first, so it qualifies even at a
    // sentence start; "Anna" qualifies only in mid-sentence.
    if (letters >= 2 && (numeriek || hoofdletterNaEerste)) return true; // B2B, eBike, MKB
    return tekst::isHoofdletter(kop(tekens.front())) && !w.zinBegin;
}

bool blijft(const std::string& term) {
    auto tekens = tekst::tekens(term);
    // Fewer than three characters is too short, so "AI" is dropped while "MKB" stays.
    if (tekens.size() < 3) return false;
    if (std::all_of(tekens.begin(), tekens.end(), [](const std::string& t) { return isNumeriek(kop(t)); }))
        return false;
    // Stopwords are stored lower-case, so the term is lowered before the canonical comparison.
    return !WoordSuggesties::stopwoorden().contains(tekst::kleineLetters(term));
}

std::vector<std::string> kandidaten(const std::vector<WoordSuggesties::Woord>& woorden) {
    std::vector<std::string> uit;
    for (const auto& w : woorden)
        if (isKandidaat(w) && blijft(w.woord)) uit.push_back(w.woord);
    return uit;
}

} // namespace

const std::set<std::string, tekst::CanoniekeVolgorde>& WoordSuggesties::stopwoorden() {
    static const std::set<std::string, tekst::CanoniekeVolgorde> woorden{
        "ik",       "jij",       "hij",      "zij",       "wij",        "het",      "de",
        "een",      "oké",       "ok",       "ja",        "nee",        "maandag",  "dinsdag",
        "woensdag", "donderdag", "vrijdag",  "zaterdag",  "zondag",     "januari",  "februari",
        "maart",    "april",     "mei",      "juni",      "juli",       "augustus", "september",
        "oktober",  "november",  "december", "nederland", "nederlands", "engels"};
    return woorden;
}

std::vector<WoordSuggesties::Woord> WoordSuggesties::tokens(const std::string& tekst) {
    std::vector<Woord> uit;
    for (const auto& regel : tekst::splits(tekst, "\n")) {
        auto woorden = woordenVan(regel);
        std::size_t begin = 0;
        // Only a lone "-" as the first word is a bullet; "-foo" is a word whose hyphen trimRand
        // removes.
        if (!woorden.empty() && woorden.front() == std::vector<char32_t>{U'-'}) begin = 1; // a list bullet
        bool zinBegin = true;
        for (std::size_t i = begin; i < woorden.size(); ++i) {
            const auto& w = woorden[i];
            std::string t = trimRand(w);
            bool leeg = t.empty();
            if (!leeg) uit.push_back({std::move(t), zinBegin});
            std::string laatste = tekst::laatsteTekens(tekst::utf8(w), 1);
            // The last character of the untrimmed word decides: after "Klaar." the next word
            // starts a sentence, and in Klaar. " Anna the empty quote keeps that state, so the
            // name still starts one.
            if (laatste == "." || laatste == "?" || laatste == "!" || laatste == ":")
                zinBegin = true;
            else
                zinBegin = leeg && zinBegin; // a lone mark or quote does not end a sentence start
        }
    }
    return uit;
}

std::vector<std::string> WoordSuggesties::namen(const std::string& tekst) {
    return kandidaten(tokens(tekst));
}

std::vector<std::string> WoordSuggesties::veranderdeTermen(const std::string& ruw,
                                                           const std::string& schoon) {
    std::set<std::string, tekst::CanoniekeVolgorde> gezegd;
    for (auto& w : tokens(ruw))
        gezegd.insert(std::move(w.woord));
    std::vector<Woord> nieuw;
    for (auto& w : tokens(schoon))
        if (!gezegd.contains(w.woord)) nieuw.push_back(std::move(w));
    return kandidaten(nieuw);
}

std::vector<std::string> WoordSuggesties::verwerk(const std::string& ruw, const std::string& schoon,
                                                  const std::vector<std::string>& woorden) {
    // The exclusion set holds lower-cased terms: the ignored ones and every word already in the
    // list.
    std::set<std::string, tekst::CanoniekeVolgorde> uitgesloten = genegeerd;
    for (const auto& w : woorden)
        uitgesloten.insert(tekst::kleineLetters(w));

    std::set<std::string, tekst::CanoniekeVolgorde> geteld;
    // geteld makes each distinct term count once per text, so a name said twice in one dictation
    // adds only 1 to tellingen.
    for (auto& term : namen(schoon))
        if (geteld.insert(term).second) ++tellingen[term];

    std::vector<std::string> aanbod = veranderdeTermen(ruw, schoon);

    std::vector<std::pair<std::string, int64_t>> vaak;
    for (const auto& [term, n] : tellingen)
        if (n >= drempel) vaak.emplace_back(term, n);
    std::stable_sort(vaak.begin(), vaak.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return tekst::nfc(a.first) < tekst::nfc(b.first); // UTF-8 byte order is code-point order
    });
    for (auto& [term, n] : vaak)
        aanbod.push_back(std::move(term));

    std::vector<std::string> uit;
    std::set<std::string, tekst::CanoniekeVolgorde> genomen;
    // Changed terms come before frequent ones; the first spelling of a term wins, later case
    // variants are skipped, and the loop stops at maximum results.
    for (auto& term : aanbod) {
        if (uit.size() == maximum) break;
        std::string klein = tekst::kleineLetters(term);
        if (uitgesloten.contains(klein) || genomen.contains(klein)) continue;
        genomen.insert(std::move(klein));
        uit.push_back(std::move(term));
    }
    return uit;
}

void WoordSuggesties::negeer(const std::string& term) {
    // Stored lower-cased, so every case variant of the term is excluded from later verwerk calls.
    genegeerd.insert(tekst::kleineLetters(term));
}

} // namespace zegwerk
