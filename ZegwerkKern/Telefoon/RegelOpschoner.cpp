#include "Telefoon/RegelOpschoner.h"

#include "Basis/Tekst.h"
#include "Verwerking/KortDictaat.h"
#include "Verwerking/SlimmeInvoeging.h"

#include <array>

namespace zegwerk {

namespace {

constexpr std::array<std::string_view, 8> vulwoorden{"eh", "ehm", "uh", "uhm", "hmm", "äh", "ähm", "euh"};

bool isRandteken(char32_t c) {
    return c == U',' || c == U'.' || c == U'\u2026';
}

bool isVulwoord(const std::vector<char32_t>& stuk) {
    std::size_t b = 0, e = stuk.size();
    while (b < e && isRandteken(stuk[b]))
        ++b;
    while (e > b && isRandteken(stuk[e - 1]))
        --e;
    // Fillers are at most four scalars, even with a decomposed "ä"; longer pieces need no case mapping.
    if (e - b > 8) return false;
    std::string klein =
        tekst::kleineLetters(tekst::utf8(std::vector<char32_t>(stuk.begin() + b, stuk.begin() + e)));
    for (auto v : vulwoorden)
        if (tekst::gelijk(klein, v)) return true;
    return false;
}

// Every piece between white space, stripped of ",.…" at its ends, is a filler word. Stops at the first
// piece that is not.
bool alleenVulwoorden(std::string_view t) {
    std::vector<char32_t> stuk;
    bool gezien = false;
    for (char32_t c : tekst::scalars(t)) {
        if (!tekst::isWit(c)) {
            stuk.push_back(c);
            continue;
        }
        if (stuk.empty()) continue;
        if (!isVulwoord(stuk)) return false;
        gezien = true;
        stuk.clear();
    }
    if (!stuk.empty()) {
        if (!isVulwoord(stuk)) return false;
        gezien = true;
    }
    return gezien;
}

// Combining marks count as part of a word, so a decomposed accent neither splits a word nor hides a
// different word behind an equal prefix ("cafe café" stays).
const tekst::Patroon& herhaling() {
    static const tekst::Patroon p("(?i)(?<![\\p{L}\\p{M}\\p{N}'\u2019-])([\\p{L}\\p{N}][\\p{L}\\p{M}\\p{N}]*)"
                                  "[ \\t]+\\1(?![\\p{L}\\p{M}\\p{N}'\u2019-])");
    return p;
}

const tekst::Patroon& zinsbegin() {
    static const tekst::Patroon p("[.?!]\\s+(\\p{L}[\\p{L}\\p{M}\\p{N}]*)");
    return p;
}

std::string zonderHerhalingen(std::string t) {
    while (true) {
        std::string volgende = herhaling().vervang(
            t, [&](const tekst::Patroon::Treffer& h) { return std::string(*h.groep(t, 1)); });
        if (volgende == t) return t;
        t = std::move(volgende);
    }
}

std::string metZinsbeginnen(std::string t, const std::vector<std::string>& woorden) {
    auto treffers = zinsbegin().alle(t);
    for (auto it = treffers.rbegin(); it != treffers.rend(); ++it) {
        auto [b, e] = *it->groepen[0];
        std::string woord = t.substr(b, e - b);
        if (SlimmeInvoeging::behoudtHoofdletter(woord, woorden)) continue;
        t.replace(b, e - b, tekst::eersteHoofdletter(woord));
    }
    return t;
}

bool heeftLetterOfCijfer(std::string_view t) {
    for (char32_t c : tekst::scalars(t))
        if (tekst::isLetter(c) || tekst::isCijfer(c)) return true;
    return false;
}

bool eindigtOpLeesteken(std::string_view t) {
    // The last character lies in the tail; no need to walk the whole text for it.
    std::size_t vanaf = t.size() > 64 ? t.size() - 64 : 0;
    while (vanaf > 0 && (static_cast<unsigned char>(t[vanaf]) & 0xC0) == 0x80)
        --vanaf;
    auto laatste = tekst::eersteScalar(tekst::laatsteTekens(t.substr(vanaf), 1));
    return laatste && tekst::isLeesteken(*laatste);
}

} // namespace

std::string RegelOpschoner::opschonen(std::string_view tekst, const std::vector<std::string>& woorden,
                                      Stijl stijl) {
    try {
        std::string t = KortDictaat::netjes(tekst, stijl);
        if (alleenVulwoorden(t)) return {};
        t = zonderHerhalingen(std::move(t));
        if (stijl == Stijl::letterlijk) return t;
        t = metZinsbeginnen(std::move(t), woorden);
        if (!t.empty() && !eindigtOpLeesteken(t) && heeftLetterOfCijfer(t)) t += '.';
        return t;
    } catch (...) {
        // A rule cleaner that fails leaves the text as it was.
        return std::string(tekst);
    }
}

std::string RegelOpschoner::schoonOp(const std::string& tekst, const std::vector<std::string>& woorden,
                                     Stijl stijl, bool, std::stop_token) const {
    return opschonen(tekst, woorden, stijl);
}

OpschoonAntwoord RegelOpschoner::schoonOpMetDetails(const std::string& tekst,
                                                    const std::vector<std::string>& woorden, Stijl stijl,
                                                    bool, std::stop_token) const {
    return {opschonen(tekst, woorden, stijl), std::nullopt, std::nullopt};
}

} // namespace zegwerk
