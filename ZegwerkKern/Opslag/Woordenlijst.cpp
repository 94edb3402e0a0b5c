/*
 * Keeps the word list as plain strings. Page text is split into one term per line, and duplicates
 * are found by comparing lower-cased, canonically composed keys. The list is reshaped for the two
 * service formats, and both pass through zonderDubbelen, so at most `maximum` terms go out.
 * Additions and renames build a new vector and return none when refused, which leaves the caller's
 * list untouched. ZegwerkInstellingen::onthoud and hernoemWoord install such a vector through
 * zetWoorden, then bring the term-keyed vervangingen, herkomst and toepassingen tables in line
 * with it.
 */
#include "Opslag/Woordenlijst.h"

#include "Basis/Tekst.h"
#include "Opslag/Instellingen.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <set>

namespace zegwerk {

namespace {

// Two terms are duplicates when their lower-cased forms are canonically equal.
std::string dubbelSleutel(std::string_view s) {
    // Lower-casing before composing gives "Café" written with a combining accent and "café"
    // written precomposed the same key.
    return tekst::nfc(tekst::kleineLetters(s));
}

bool isDubbel(std::string_view a, std::string_view b) {
    return dubbelSleutel(a) == dubbelSleutel(b);
}

// Calls `stuk` with every piece of `s` between scalars for which `scheidt` holds (empty pieces too);
// true when some scalar did.
template <class Scheidt, class Stuk> bool splitsOp(std::string_view s, Scheidt scheidt, Stuk stuk) {
    bool gescheiden = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto lengte = static_cast<int32_t>(s.size());
    int32_t begin = 0;
    // Advances `i` one UTF-8 scalar at a time. A malformed sequence decodes to a negative value
    // and never separates, so its bytes stay inside the current piece.
    for (int32_t i = 0; i < lengte;) {
        const int32_t hier = i;
        UChar32 c;
        U8_NEXT(bytes, i, lengte, c);
        if (c >= 0 && scheidt(static_cast<char32_t>(c))) {
            stuk(s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(hier - begin)));
            begin = i;
            gescheiden = true;
        }
    }
    // The rest after the last separator is always passed on. So "a\nb\n" yields "a", "b" and an
    // empty piece, and text without separators yields itself once.
    stuk(s.substr(static_cast<std::size_t>(begin)));
    return gescheiden;
}

bool heeftRegeleinde(std::string_view s) {
    // Only the return value matters; the pieces are discarded.
    return splitsOp(s, tekst::isRegeleinde, [](std::string_view) {});
}

// The trimmed term, or none when it may not be stored.
std::optional<std::string> bruikbareTerm(std::string_view s) {
    std::string t = tekst::trimWitEnRegels(s);
    // Any line break, not only a line feed: the page text would split such a term in two.
    if (t.empty() || heeftRegeleinde(t)) return std::nullopt;
    return t;
}

} // namespace

namespace Woordenlijst {

std::vector<std::string> uitTekst(std::string_view paginaTekst) {
    std::vector<std::string> uit;
    std::set<std::string> gezien;
    // Each line is trimmed and blank ones are skipped. Of case duplicates, the first spelling in
    // the page text is kept. No cap at `maximum` is applied here.
    splitsOp(paginaTekst, tekst::isRegeleinde, [&](std::string_view regel) {
        std::string term = tekst::trimSpaties(regel);
        if (term.empty()) return;
        if (gezien.insert(dubbelSleutel(term)).second) uit.push_back(std::move(term));
    });
    return uit;
}

std::string alsTekst(const std::vector<std::string>& termen) {
    return tekst::voegSamen(termen, "\n");
}

std::vector<std::string> zonderDubbelen(const std::vector<std::string>& termen) {
    std::vector<std::string> uit;
    std::set<std::string> gezien;
    for (const auto& t : termen) {
        // The cap is checked before a term is added, so the result holds at most `maximum` entries
        // and later terms are not looked at.
        if (uit.size() == maximum) break;
        if (t.empty()) continue;
        if (gezien.insert(dubbelSleutel(t)).second) uit.push_back(t);
    }
    return uit;
}

std::vector<std::string> openAITrefwoorden(const std::vector<std::string>& termen) {
    std::vector<std::string> schoon;
    schoon.reserve(termen.size());
    for (const auto& t : termen) {
        std::string s;
        // Filtering single bytes works because these four characters are ASCII and never occur
        // inside a multi-byte UTF-8 sequence.
        for (char c : t)
            if (c != '<' && c != '>' && c != '\r' && c != '\n') s += c;
        // Trimming after the removal catches blanks that a stripped line break had kept apart. A
        // term left empty is dropped by zonderDubbelen.
        schoon.push_back(tekst::trimSpaties(s));
    }
    return zonderDubbelen(schoon);
}

std::vector<std::string> mistralContextBias(const std::vector<std::string>& termen) {
    std::vector<std::string> tokens;
    tokens.reserve(termen.size());
    for (const auto& t : termen) {
        std::string zonderKomma;
        for (char c : t)
            if (c != ',') zonderKomma += c;
        std::string token;
        // Runs of blanks collapse because empty pieces are skipped, so "New  York" becomes
        // "New_York". A term made only of blanks or commas ends up empty and is dropped later.
        splitsOp(zonderKomma, tekst::isWit, [&](std::string_view stuk) {
            if (stuk.empty()) return;
            if (!token.empty()) token += '_';
            token += stuk;
        });
        tokens.push_back(std::move(token));
    }
    return zonderDubbelen(tokens);
}

std::optional<std::vector<std::string>> metToegevoegd(std::string_view nieuw,
                                                      const std::vector<std::string>& lijst) {
    auto term = bruikbareTerm(nieuw);
    if (!term) return std::nullopt;
    for (const auto& t : lijst)
        if (isDubbel(t, *term)) return std::nullopt;
    // A list already holding `technischMaximum` entries refuses every addition, so a returned list
    // never exceeds that size.
    if (lijst.size() >= technischMaximum) return std::nullopt;
    auto uit = lijst;
    uit.push_back(std::move(*term));
    return uit;
}

std::optional<std::vector<std::string>> metVervangen(std::string_view oud, std::string_view nieuw,
                                                     const std::vector<std::string>& lijst) {
    std::size_t plek = 0;
    // `oud` is matched with tekst::gelijk, and only the first matching entry is replaced.
    while (plek < lijst.size() && !tekst::gelijk(lijst[plek], oud))
        ++plek;
    if (plek == lijst.size()) return std::nullopt;
    auto term = bruikbareTerm(nieuw);
    if (!term) return std::nullopt;
    // The replaced entry itself is skipped in the duplicate check, so a rename that only changes
    // case, such as "iphone" to "iPhone", is accepted.
    for (std::size_t i = 0; i < lijst.size(); ++i)
        if (i != plek && isDubbel(lijst[i], *term)) return std::nullopt;
    auto uit = lijst;
    uit[plek] = std::move(*term);
    return uit;
}

} // namespace Woordenlijst

bool ZegwerkInstellingen::onthoud(const Verbetering& verbetering, Datum nu, WoordHerkomst::Bron bron) {
    const std::string fout = tekst::trimWitEnRegels(verbetering.fout);
    if (fout.empty()) return false;
    const std::string goed = tekst::trimWitEnRegels(verbetering.goed);
    // A correction whose wrong and right forms differ only in case is not remembered.
    if (tekst::gelijkZonderHoofdletters(fout, goed)) return false;

    std::string term;
    // An entry equal to the right form regardless of case is reused with its stored spelling, so
    // the variant is filed under the list's own term.
    auto gevonden = std::find_if(woorden_.begin(), woorden_.end(), [&](const std::string& w) {
        return tekst::gelijkZonderHoofdletters(w, verbetering.goed);
    });
    if (gevonden != woorden_.end()) {
        term = *gevonden;
    } else {
        if (woorden_.size() >= Woordenlijst::technischMaximum) return false;
        auto lijst = Woordenlijst::metToegevoegd(verbetering.goed, woorden_);
        if (!lijst) return false;
        zetWoorden(std::move(*lijst));
        // metToegevoegd appends, so after zetWoorden the new term is the last entry of woorden_.
        term = woorden_.back();
    }

    // operator[] creates an empty variant list for a new term. A variant already present in
    // another case is not added again.
    auto& varianten = vervangingen[term];
    const bool bekend = std::any_of(varianten.begin(), varianten.end(), [&](const std::string& v) {
        return tekst::gelijkZonderHoofdletters(v, fout);
    });
    if (!bekend) varianten.push_back(fout);
    // Origin and time are overwritten on every remembered correction, also for a term that was
    // already listed.
    herkomst.insert_or_assign(term, WoordHerkomst{bron, nu});
    return true;
}

bool ZegwerkInstellingen::hernoemWoord(std::string_view oudeTerm, std::string_view nieuw) {
    // The caller's view often points into the list that the change below replaces.
    const std::string oud(oudeTerm);
    auto lijst = Woordenlijst::metVervangen(oud, nieuw, woorden_);
    if (!lijst) return false;
    std::size_t plek = 0;
    // Cannot run past the end: metVervangen succeeded, so an entry equal to `oud` exists, and this
    // loop stops at the same first match that was replaced.
    while (!tekst::gelijk(woorden_[plek], oud))
        ++plek;
    const std::string nieuweTerm = (*lijst)[plek];

    // The three table entries are copied out under the old key before the list is replaced.
    auto neem = [&](auto& tabel) {
        using Waarde = typename std::decay_t<decltype(tabel)>::mapped_type;
        std::optional<Waarde> w;
        if (auto it = tabel.find(oud); it != tabel.end()) w = it->second;
        return w;
    };
    auto varianten = neem(vervangingen);
    auto oorsprong = neem(herkomst);
    auto aantal = neem(toepassingen);

    zetWoorden(std::move(*lijst));

    // The old key is erased and its value, if any, is stored under the new term. Without a value,
    // an entry already under the new term is erased too, so the renamed term carries only what the
    // old term had.
    auto zet = [&](auto& tabel, auto& waarde) {
        if (auto it = tabel.find(oud); it != tabel.end()) tabel.erase(it);
        if (waarde) {
            tabel.insert_or_assign(nieuweTerm, std::move(*waarde));
        } else if (auto it = tabel.find(nieuweTerm); it != tabel.end()) {
            tabel.erase(it);
        }
    };
    zet(vervangingen, varianten);
    zet(herkomst, oorsprong);
    zet(toepassingen, aantal);
    return true;
}

void ZegwerkInstellingen::telToepassingen(const TekstMap<int64_t>& perTerm) {
    // No structured binding: clang 14 cannot capture one in the lambda below.
    for (const auto& paar : perTerm) {
        const std::string& term = paar.first;
        const int64_t aantal = paar.second;
        // Non-positive counts are skipped, and so are terms that are not on the list by
        // tekst::gelijk.
        if (aantal <= 0) continue;
        const bool isTerm = std::any_of(woorden_.begin(), woorden_.end(),
                                        [&](const std::string& w) { return tekst::gelijk(w, term); });
        if (!isTerm) continue;
        // Saturates: a count at its limit stays there rather than wrapping.
        int64_t& n = toepassingen[term];
        // Example: n = max − 2 and aantal = 5 gives max. The comparison subtracts from max, which
        // cannot overflow because aantal is positive.
        n = n > std::numeric_limits<int64_t>::max() - aantal ? std::numeric_limits<int64_t>::max()
                                                             : n + aantal;
    }
}

} // namespace zegwerk
