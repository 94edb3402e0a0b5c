#include "Verwerking/Spraakopdrachten.h"

#include "Basis/Tekst.h"
#include "Verwerking/SpraakopdrachtBouwer.h"
#include "Verwerking/Tekenhulp.h"

#include <algorithm>

namespace zegwerk {

bool isKernTeken(char32_t c) { return std::find(kernTekens.begin(), kernTekens.end(), c) != kernTekens.end(); }

std::string_view zonderKernTekens(std::string_view woord) { return tekenhulp::trimScalars(woord, isKernTeken); }

namespace Spraakopdrachten {

namespace {

using tekenhulp::WoordSet;

const WoordSet& lidwoorden() {
    static const WoordSet set{"de",   "een", "die", "deze", "elke", "iedere", "geen", "welke", "mijn", "jouw",
                              "je",   "uw",  "zijn", "haar", "onze", "hun",   "zo'n", "the",   "a"};
    return set;
}

const WoordSet& voorNaamwoord() {
    static const WoordSet set{"een",       "het",        "de",      "dit",     "dat",     "die",      "deze",
                              "elk",       "elke",       "ieder",   "iedere",  "geen",    "welk",     "welke",
                              "mijn",      "jouw",       "je",      "uw",      "zijn",    "haar",     "ons",
                              "onze",      "hun",        "goed",    "goede",   "belangrijk", "belangrijke", "ander",
                              "andere",    "eerste",     "tweede",  "derde",   "laatste", "volgende", "vorige",
                              "zwak",      "zwakke",     "sterk",   "sterke",  "dikke",   "groot",    "grote",
                              "nieuw",     "nieuwe",     "op",      "zo'n",    "zulk",    "zulke",    "dubbele"};
    return set;
}

const WoordSet& getalwoorden() {
    static const WoordSet set{"nul",   "één",  "twee",    "drie",   "vier",    "vijf",    "zes",
                              "zeven", "acht", "negen",   "tien",   "elf",     "twaalf",  "twintig",
                              "dertig", "veertig", "vijftig", "honderd", "duizend"};
    return set;
}

const WoordSet& tekenAlsWoord() {
    static const WoordSet set{"een", "geen", "dikke", "groot", "grote"};
    return set;
}

const WoordSet& opsommingAlsWoord() {
    static const WoordSet set{"van", "is", "was", "met", "voor"};
    return set;
}

bool inSet(const WoordSet& set, const std::optional<std::string>& w) { return w && set.bevat(*w); }

bool eindigtOpLeesteken(std::string_view w) {
    auto c = tekst::laatsteScalar(w);
    return c && (*c == U'.' || *c == U',' || *c == U';' || *c == U':' || *c == U'!' || *c == U'?');
}

} // namespace

const std::vector<Frase>& frasen() {
    using S = Bewerking::Soort;
    static const std::vector<Frase> tabel{
        {{"nieuwe", "alinea"}, {S::alinea, {}}},
        {{"nieuwe", "regel"}, {S::regel, {}}},
        {{"dubbele", "punt"}, Bewerking::leesteken(":")},
        {{"aanhalingstekens", "openen"}, {S::aanhalingOpen, {}}},
        {{"aanhalingsteken", "openen"}, {S::aanhalingOpen, {}}},
        {{"open", "aanhalingstekens"}, {S::aanhalingOpen, {}}},
        {{"aanhalingstekens", "sluiten"}, {S::aanhalingSluit, {}}},
        {{"aanhalingsteken", "sluiten"}, {S::aanhalingSluit, {}}},
        {{"sluit", "aanhalingstekens"}, {S::aanhalingSluit, {}}},
        {{"einde", "opsomming"}, {S::eindeOpsomming, {}}},
        {{"laatste", "zin", "weg"}, {S::schrapZin, {}}},
        {{"schrap", "dat"}, {S::schrapZin, {}}},
        {{"opsomming"}, {S::opsomming, {}}},
        {{"vraagteken"}, Bewerking::leesteken("?")},
        {{"uitroepteken"}, Bewerking::leesteken("!")},
        {{"komma"}, Bewerking::leesteken(",")},
        {{"punt"}, Bewerking::leesteken(".")},
    };
    return tabel;
}

namespace {

const std::vector<std::string_view>& beginwoordLijst() {
    static const std::vector<std::string_view> lijst = [] {
        std::vector<std::string_view> l;
        for (const auto& f : frasen())
            if (std::find(l.begin(), l.end(), f.woorden.front()) == l.end()) l.push_back(f.woorden.front());
        return l;
    }();
    return lijst;
}

bool isBeginwoord(std::string_view kern) {
    static const std::unordered_set<std::string_view> set(beginwoordLijst().begin(), beginwoordLijst().end());
    if (tekenhulp::isAscii(kern)) return set.contains(kern);
    std::string n = tekst::nfc(kern);
    return set.contains(n);
}

} // namespace

bool isActief(bool instelling, Stijl stijl) { return instelling && stijl != Stijl::letterlijk; }

std::vector<Token> maakTokens(std::string_view transcript) {
    std::vector<Token> tokens;
    std::size_t regelBegin = 0;
    for (bool eerste = true;; eerste = false) {
        std::size_t regelEinde = transcript.find('\n', regelBegin);
        std::string_view regel =
            transcript.substr(regelBegin, regelEinde == std::string_view::npos ? std::string_view::npos
                                                                                : regelEinde - regelBegin);
        if (!eerste) tokens.push_back({"\n", {}, true});
        // Words are the runs between white-space scalars (a carriage return included).
        std::size_t i = 0, woordBegin = std::string_view::npos;
        while (i < regel.size()) {
            std::size_t j = i;
            unsigned char b = static_cast<unsigned char>(regel[i]);
            bool wit;
            if (b < 0x80) {
                wit = b == ' ' || (b >= 0x09 && b <= 0x0D);
                ++j;
            } else {
                char32_t c = *tekst::eersteScalar(regel.substr(i));
                wit = tekst::isWit(c);
                // A broken sequence decodes as U+FFFD; step over it one byte at a time.
                j += c == U'\uFFFD' ? 1 : tekenhulp::utf8Lengte(c);
            }
            if (wit) {
                if (woordBegin != std::string_view::npos) {
                    auto w = regel.substr(woordBegin, i - woordBegin);
                    tokens.push_back({std::string(w), kernVan(w), false});
                    woordBegin = std::string_view::npos;
                }
            } else if (woordBegin == std::string_view::npos) {
                woordBegin = i;
            }
            i = j;
        }
        if (woordBegin != std::string_view::npos) {
            auto w = regel.substr(woordBegin);
            tokens.push_back({std::string(w), kernVan(w), false});
        }
        if (regelEinde == std::string_view::npos) break;
        regelBegin = regelEinde + 1;
    }
    return tokens;
}

bool isGetalwoord(const std::optional<std::string_view>& s) {
    if (!s || s->empty()) return false;
    if (getalwoorden().bevat(*s)) return true;
    if (tekenhulp::isAscii(*s))
        return std::all_of(s->begin(), s->end(), [](char c) { return c >= '0' && c <= '9'; });
    for (auto teken : tekenhulp::tekenReeks(*s))
        if (!tekenhulp::isGetalTeken(teken)) return false;
    return true;
}

bool begintMetHoofdletter(std::string_view s) {
    auto c = tekst::eersteScalar(s);
    return c && tekst::isHoofdletter(*c);
}

bool isOpdracht(const Bewerking& b, std::string_view laatste, const Token* volgend,
                const std::optional<std::string>& vorigWoord, const Omgeving& o) {
    using S = Bewerking::Soort;
    const bool volgendRegel = volgend && volgend->isRegeleinde;
    switch (b.soort) {
    case S::regel:
    case S::alinea:
        if (inSet(lidwoorden(), vorigWoord)) return false;
        if (o.inLijst) return true;
        return !volgend || eindigtOpLeesteken(laatste) || volgendRegel || begintMetHoofdletter(volgend->origineel) ||
               (o.naLeesteken && !o.eersteToken);
    case S::aanhalingOpen:
    case S::aanhalingSluit:
    case S::eindeOpsomming:
        return true;
    case S::schrapZin:
        return (o.zinsbegin || (o.inLijst && o.naLeesteken)) && (!volgend || isZinseinde(laatste) || volgendRegel);
    case S::opsomming:
        return volgend && !volgendRegel && !inSet(voorNaamwoord(), vorigWoord) &&
               !opsommingAlsWoord().bevat(volgend->kern);
    case S::leesteken: {
        const std::string& m = b.teken;
        auto getallen = [&] {
            return isGetalwoord(vorigWoord ? std::optional<std::string_view>(*vorigWoord) : std::nullopt) &&
                   volgend && isGetalwoord(std::string_view(volgend->kern));
        };
        if (m == ":") return !inSet(lidwoorden(), vorigWoord);
        if (m == "?" || m == "!") return !inSet(tekenAlsWoord(), vorigWoord);
        if (m == ".") return !inSet(voorNaamwoord(), vorigWoord) && !getallen();
        if (m == ",") return !getallen();
        return true;
    }
    }
    return false;
}

std::optional<Opdracht> zoekOpdracht(const std::vector<Token>& tokens, std::size_t i,
                                     const std::optional<std::string>& vorigWoord, const Omgeving& omgeving) {
    for (const auto& frase : frasen()) {
        std::size_t n = frase.woorden.size();
        if (i + n > tokens.size()) continue;
        bool past = true;
        for (std::size_t k = 0; k < n && past; ++k) {
            const Token& t = tokens[i + k];
            past = !t.isRegeleinde && tekst::gelijk(frase.woorden[k], t.kern);
        }
        if (!past) continue;
        const Token* volgend = i + n < tokens.size() ? &tokens[i + n] : nullptr;
        if (isOpdracht(frase.bewerking, tokens[i + n - 1].origineel, volgend, vorigWoord, omgeving))
            return Opdracht{frase.bewerking, n};
    }
    return std::nullopt;
}

std::string pasToe(std::string_view transcript) {
    auto tokens = maakTokens(transcript);
    if (std::none_of(tokens.begin(), tokens.end(), [](const Token& t) { return isBeginwoord(t.kern); }))
        return std::string(transcript);

    using S = Bewerking::Soort;
    Bouwer bouwer;
    bool naLeesteken = true, zinsbegin = true;
    for (std::size_t i = 0; i < tokens.size();) {
        auto vorige = bouwer.vorigWoord();
        Omgeving o{naLeesteken, zinsbegin, i == 0, vorige.inLijst};
        if (auto opdracht = zoekOpdracht(tokens, i, vorige.woord, o)) {
            const auto& b = opdracht->bewerking;
            bouwer.voerUit(b);
            i += opdracht->lengte;
            naLeesteken = true;
            switch (b.soort) {
            case S::regel:
            case S::alinea:
            case S::schrapZin:
            case S::eindeOpsomming:
                zinsbegin = true;
                break;
            case S::aanhalingOpen:
            case S::aanhalingSluit:
                break;
            case S::opsomming:
                zinsbegin = false;
                break;
            case S::leesteken:
                zinsbegin = b.teken == "." || b.teken == "?" || b.teken == "!";
                break;
            }
            continue;
        }
        const Token& t = tokens[i++];
        bouwer.voegToe(t.origineel, t.isRegeleinde);
        if (t.isRegeleinde) {
            naLeesteken = zinsbegin = true;
        } else {
            naLeesteken = eindigtOpLeesteken(t.origineel);
            if (isZinseinde(t.origineel)) {
                zinsbegin = true;
            } else if (!isTussenwerpsel(t.kern)) {
                zinsbegin = false;
            }
        }
    }
    return bouwer.bouwTekst();
}

} // namespace Spraakopdrachten
} // namespace zegwerk
