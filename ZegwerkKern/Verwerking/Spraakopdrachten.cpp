/*
 * Recognises spoken formatting commands in a transcript and rewrites it. `pasToe` first scans
 * cheaply for any word that can start a command phrase and returns the transcript unchanged if
 * there is none. Otherwise it walks the tokens through a sliding window and tries the phrase table
 * wherever a start word occurs. It then checks the surrounding words with `isOpdracht` and feeds
 * either the command or the plain word to the Bouwer. Meanwhile it tracks whether the position
 * follows a mark and whether a sentence is starting. `maakTokens` and `zoekOpdracht` run the same
 * search over a complete token vector.
 */
#include "Verwerking/Spraakopdrachten.h"

#include "Basis/Tekst.h"
#include "Verwerking/SpraakopdrachtBouwer.h"
#include "Verwerking/Tekenhulp.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace zegwerk {

bool isKernTeken(char32_t c) {
    // These are the characters trimmed from both ends of a word to give its kern.
    return std::find(kernTekens.begin(), kernTekens.end(), c) != kernTekens.end();
}

std::string_view zonderKernTekens(std::string_view woord) {
    return tekenhulp::trimScalars(woord, isKernTeken);
}

namespace Spraakopdrachten {

namespace {

using tekenhulp::WoordSet;

// After one of these words a new-line or colon phrase stays as text, as in "de nieuwe regel".
const WoordSet& lidwoorden() {
    static const WoordSet set{"de", "een", "die",  "deze", "elke", "iedere", "geen", "welke", "mijn", "jouw",
                              "je", "uw",  "zijn", "haar", "onze", "hun",    "zo'n", "the",   "a"};
    return set;
}

// Before words like these, "punt" and "opsomming" are nouns, as in "het punt" or "een opsomming".
const WoordSet& voorNaamwoord() {
    static const WoordSet set{"een",    "het",    "de",     "dit",    "dat",        "die",         "deze",
                              "elk",    "elke",   "ieder",  "iedere", "geen",       "welk",        "welke",
                              "mijn",   "jouw",   "je",     "uw",     "zijn",       "haar",        "ons",
                              "onze",   "hun",    "goed",   "goede",  "belangrijk", "belangrijke", "ander",
                              "andere", "eerste", "tweede", "derde",  "laatste",    "volgende",    "vorige",
                              "zwak",   "zwakke", "sterk",  "sterke", "dikke",      "groot",       "grote",
                              "nieuw",  "nieuwe", "op",     "zo'n",   "zulk",       "zulke",       "dubbele"};
    return set;
}

// A number word on both sides makes "komma" and "punt" part of a number, as in "drie komma vijf".
const WoordSet& getalwoorden() {
    static const WoordSet set{"nul",    "één",     "twee",    "drie",    "vier",   "vijf",   "zes",
                              "zeven",  "acht",    "negen",   "tien",    "elf",    "twaalf", "twintig",
                              "dertig", "veertig", "vijftig", "honderd", "duizend"};
    return set;
}

// After these, "vraagteken" and "uitroepteken" are read as words, as in "een vraagteken".
const WoordSet& tekenAlsWoord() {
    static const WoordSet set{"een", "geen", "dikke", "groot", "grote"};
    return set;
}

// When "opsomming" is followed by one of these, it is used as a noun: "opsomming van".
const WoordSet& opsommingAlsWoord() {
    static const WoordSet set{"van", "is", "was", "met", "voor"};
    return set;
}

bool inSet(const WoordSet& set, const std::optional<std::string>& w) {
    return w && set.bevat(*w);
}

bool eindigtOpLeesteken(std::string_view w) {
    // Only the very last scalar counts, so a word ending in a mark followed by a closing quote
    // does not match.
    auto c = tekst::laatsteScalar(w);
    return c && (*c == U'.' || *c == U',' || *c == U';' || *c == U':' || *c == U'!' || *c == U'?');
}

} // namespace

const std::vector<Frase>& frasen() {
    using S = Bewerking::Soort;
    // Order matters, because the search takes the first phrase that matches and passes its check.
    // The longer "dubbele punt" must therefore come before "punt".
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
    // The distinct first words of the phrases, in table order; only these can start a command.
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
    // A non-ASCII kern is put in NFC before the lookup.
    if (tekenhulp::isAscii(kern)) return set.contains(kern);
    std::string n = tekst::nfc(kern);
    return set.contains(n);
}

} // namespace

bool isActief(bool instelling, Stijl stijl) {
    // Commands are off when the setting is off or the style is letterlijk.
    return instelling && stijl != Stijl::letterlijk;
}

namespace {

// Walks the words and line breaks of a transcript in order. Every line feed is a line break; words are the
// runs between white-space scalars (a carriage return is white space).
class Woordloper {
  public:
    explicit Woordloper(std::string_view t) : t_(t) {}

    // The next word, or "\n" with `isRegeleinde` set; false at the end.
    bool volgende(std::string_view& woord, bool& isRegeleinde) {
        std::size_t lengte = 0;
        while (pos_ < t_.size()) {
            // A line feed is always its own token, even without white space around it. The "\r" of
            // "\r\n" is skipped as white space first.
            if (t_[pos_] == '\n') {
                ++pos_;
                woord = "\n";
                isRegeleinde = true;
                return true;
            }
            // White space before a word is skipped; the loop stops at the first non-white scalar.
            if (!isWitOp(pos_, lengte)) break;
            pos_ += lengte;
        }
        if (pos_ >= t_.size()) return false;
        std::size_t begin = pos_;
        while (pos_ < t_.size() && !isWitOp(pos_, lengte))
            pos_ += lengte;
        woord = t_.substr(begin, pos_ - begin);
        isRegeleinde = false;
        return true;
    }

  private:
    // Whether a white-space scalar starts at i; `lengte` gets the bytes of the scalar there.
    bool isWitOp(std::size_t i, std::size_t& lengte) const {
        unsigned char b = static_cast<unsigned char>(t_[i]);
        if (b < 0x80) {
            lengte = 1;
            return b == ' ' || (b >= 0x09 && b <= 0x0D);
        }
        char32_t c = *tekst::eersteScalar(t_.substr(i));
        // A broken sequence decodes as U+FFFD; step over it one byte at a time.
        lengte = c == U'\uFFFD' ? 1 : tekenhulp::utf8Lengte(c);
        return tekst::isWit(c);
    }

    std::string_view t_;
    std::size_t pos_ = 0;
};

// kernVan without allocating for plain ASCII words: `uit` keeps its buffer from word to word.
void kernIn(std::string_view woord, std::string& uit) {
    if (!tekenhulp::isAscii(woord)) {
        uit = kernVan(woord);
        return;
    }
    // Every byte here is below 0x80, so its value is the same as the code point compared with
    // `kernTekens`.
    auto isTeken = [](char c) { return isKernTeken(static_cast<unsigned char>(c)); };
    std::size_t b = 0, e = woord.size();
    while (b < e && isTeken(woord[b]))
        ++b;
    while (e > b && isTeken(woord[e - 1]))
        --e;
    uit.clear();
    uit.append(woord.substr(b, e - b));
    for (char& c : uit)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

} // namespace

namespace {

Token maakToken(std::string_view woord, bool isRegeleinde) {
    // A line break gets an empty kern, so it can never equal a phrase word.
    if (isRegeleinde) return {"\n", {}, true};
    Token t{std::string(woord), {}, false};
    kernIn(woord, t.kern);
    return t;
}

// The tokens of a transcript made as the walk reaches them, keeping only those the phrase search may still
// look at: a long dictation never holds all its tokens at once.
class TokenVenster {
  public:
    explicit TokenVenster(std::string_view t) : loper_(t) {}

    // The token at position i (not below the last `laatLos`), none past the end.
    const Token* op(std::size_t i) {
        // Tokens are read from the transcript only as far as index i. `basis_` is the index of
        // `buffer_.front()`.
        while (i >= basis_ + buffer_.size()) {
            std::string_view w;
            bool isRegeleinde;
            if (!loper_.volgende(w, isRegeleinde)) return nullptr;
            buffer_.push_back(maakToken(w, isRegeleinde)); // a deque keeps earlier tokens in place
        }
        return &buffer_[i - basis_];
    }

    // Tokens before `tot` are dropped. Pointers to later tokens stay valid, because popping the
    // front of a deque leaves the other elements in place.
    void laatLos(std::size_t tot) {
        for (; basis_ < tot && !buffer_.empty(); ++basis_)
            buffer_.pop_front();
    }

  private:
    Woordloper loper_;
    std::deque<Token> buffer_;
    std::size_t basis_ = 0;
};

// The phrase search over any token source: `op(i)` gives the token at i or none past the end.
template <class Op>
std::optional<Opdracht> zoekIn(Op&& op, std::size_t i, const std::optional<std::string>& vorigWoord,
                               const Omgeving& omgeving) {
    // A phrase matches when each of its words equals the kern of the next token and none of those
    // tokens is a line break. The check then gets the original text of the phrase's last word and
    // the token after the phrase, or null at the end.
    for (const auto& frase : frasen()) {
        std::size_t n = frase.woorden.size();
        bool past = true;
        for (std::size_t k = 0; k < n && past; ++k) {
            const Token* t = op(i + k);
            past = t && !t->isRegeleinde && tekst::gelijk(frase.woorden[k], t->kern);
        }
        if (!past) continue;
        if (isOpdracht(frase.bewerking, op(i + n - 1)->origineel, op(i + n), vorigWoord, omgeving))
            return Opdracht{frase.bewerking, n};
    }
    return std::nullopt;
}

} // namespace

// The eager form: every token of the transcript is built and kept.
std::vector<Token> maakTokens(std::string_view transcript) {
    std::vector<Token> tokens;
    Woordloper loper(transcript);
    std::string_view w;
    bool isRegeleinde;
    while (loper.volgende(w, isRegeleinde))
        tokens.push_back(maakToken(w, isRegeleinde));
    return tokens;
}

bool isGetalwoord(const std::optional<std::string_view>& s) {
    // Number words, ASCII digits only, or any characters that tekenhulp counts as numeric: "12" is
    // true, "12a" false.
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
    // A null `volgend` means the phrase ends the transcript.
    const bool volgendRegel = volgend && volgend->isRegeleinde;
    switch (b.soort) {
    case S::regel:
    case S::alinea:
        // A new line or paragraph is a command except after an article. Inside a list it always
        // is. Otherwise it needs a hint that the phrase stands on its own: the end of the text, a
        // mark on its last word, a line break or capital after it, or a preceding mark that is not
        // the start of the transcript.
        if (inSet(lidwoorden(), vorigWoord)) return false;
        if (o.inLijst) return true;
        return !volgend || eindigtOpLeesteken(laatste) || volgendRegel ||
               begintMetHoofdletter(volgend->origineel) || (o.naLeesteken && !o.eersteToken);
    case S::aanhalingOpen:
    case S::aanhalingSluit:
    case S::eindeOpsomming:
        return true;
    case S::schrapZin:
        // "schrap dat" acts only at a sentence start (or right after a mark inside a list) and
        // only when the phrase closes the sentence. "Schrap dat." works; "schrap dat bestand"
        // stays text.
        return (o.zinsbegin || (o.inLijst && o.naLeesteken)) &&
               (!volgend || isZinseinde(laatste) || volgendRegel);
    case S::opsomming:
        // "opsomming" needs a following word on the same line, no determiner before it, and no
        // "van", "is" and the like after it.
        return volgend && !volgendRegel && !inSet(voorNaamwoord(), vorigWoord) &&
               !opsommingAlsWoord().bevat(volgend->kern);
    case S::leesteken: {
        const std::string& m = b.teken;
        // True when the words on both sides are numbers.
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
    // An index past the end gives null, just as the window does.
    auto op = [&](std::size_t j) { return j < tokens.size() ? &tokens[j] : nullptr; };
    return zoekIn(op, i, vorigWoord, omgeving);
}

std::string pasToe(std::string_view transcript) {
    // Most dictations hold no command word: find that out before building anything.
    bool gevonden = false;
    {
        Woordloper loper(transcript);
        std::string_view w;
        bool isRegeleinde;
        std::string kern;
        while (!gevonden && loper.volgende(w, isRegeleinde)) {
            if (isRegeleinde) continue;
            kernIn(w, kern);
            gevonden = isBeginwoord(kern);
        }
    }
    if (!gevonden) return std::string(transcript);

    using S = Bewerking::Soort;
    TokenVenster venster(transcript);
    auto op = [&](std::size_t j) { return venster.op(j); };
    Bouwer bouwer;
    // The walk starts as if a sentence had just ended, so a command can be the first thing spoken.
    bool naLeesteken = true, zinsbegin = true;
    for (std::size_t i = 0; const Token* token = venster.op(i);) {
        // Tokens behind `i` are never read again: the search looks forward only, and the previous
        // word comes from the builder.
        venster.laatLos(i);
        // Only a phrase's first word can start a command; skip the search for every other token.
        std::optional<Opdracht> opdracht;
        if (isBeginwoord(token->kern)) {
            auto vorige = bouwer.vorigWoord();
            opdracht = zoekIn(op, i, vorige.woord, Omgeving{naLeesteken, zinsbegin, i == 0, vorige.inLijst});
        }
        if (opdracht) {
            const auto& b = opdracht->bewerking;
            bouwer.voerUit(b);
            // All words of the phrase are consumed.
            i += opdracht->lengte;
            naLeesteken = true;
            switch (b.soort) {
            case S::regel:
            case S::alinea:
            case S::schrapZin:
            case S::eindeOpsomming:
                zinsbegin = true;
                break;
            // Quotation marks leave the sentence-start state as it was.
            case S::aanhalingOpen:
            case S::aanhalingSluit:
                break;
            case S::opsomming:
                // List items are not sentence starts, so "schrap dat" right after the list command
                // does not act as a command.
                zinsbegin = false;
                break;
            case S::leesteken:
                zinsbegin = b.teken == "." || b.teken == "?" || b.teken == "!";
                break;
            }
            continue;
        }
        // No command here: the word or line break goes to the builder as it was transcribed.
        const Token& t = *venster.op(i++);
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
    // Any list still open is closed and the pieces are rendered.
    return bouwer.bouwTekst();
}

} // namespace Spraakopdrachten
} // namespace zegwerk
