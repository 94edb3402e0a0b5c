/*
 * Decides whether a recent insertion of dictated text was corrected by the user, and if so which
 * word-list pair to propose. ToetsenbordLeren::maak records the insertion with its field and time.
 * Later, beoordeel takes the text before and after the cursor and slides windows of words across
 * the cursor. It keeps the window whose word diff against the insertion has the fewest changes and
 * hands it to Verbeteringen::gevonden. The corrections found then pass a row of checks, each
 * failing one named by an Uitkomst; only the first correction returns with kaart.
 */
#include "Telefoon/ToetsenbordLeren.h"

#include "Basis/Tekst.h"
#include "Telefoon/Toetstekens.h"
#include "Telefoon/WoordDiff.h"
#include "Verwerking/Tekenhulp.h"
#include "Verwerking/Woordsuggesties.h"

#include <algorithm>
#include <span>

namespace zegwerk {

namespace tt = toetstekens;

namespace {

// Joins `aantal` words from index `van` with single spaces; the caller must keep van + aantal
// within the vector.
std::string voegSamen(const std::vector<std::string>& woorden, std::size_t van, std::size_t aantal) {
    std::string uit;
    for (std::size_t i = van; i < van + aantal; ++i) {
        if (i > van) uit += ' ';
        uit += woorden[i];
    }
    return uit;
}

std::size_t aantalWoorden(std::string_view s) {
    return WoordDiff::woorden(s).size();
}

// Pieces between spaces, empty ones not counted.
std::size_t aantalStukken(std::string_view s) {
    std::size_t n = 0;
    for (const auto& stuk : tekst::splits(s, " "))
        if (!stuk.empty()) ++n;
    return n;
}

// Per word: lower-cased, only letters and numbers; a word that keeps nothing still takes its place.
std::string vergelijkVorm(std::string_view s) {
    std::string uit;
    bool eerste = true;
    for (const auto& w : WoordDiff::woorden(s)) {
        if (!eerste) uit += ' ';
        eerste = false;
        const std::string klein = tekst::kleineLetters(w);
        for (auto t : tt::tekens(klein))
            if (tt::isLetter(t) || tt::isGetal(t)) uit += tekst::nfc(t);
    }
    return uit;
}

// Trims punctuation scalars off the word with tekenhulp::trimScalars, so an edge period or comma
// does not enter a correction's text.
std::string zonderLeestekens(const std::string& woord) {
    return std::string(tekenhulp::trimScalars(woord, [](char32_t c) { return tekst::isLeesteken(c); }));
}

// Any of these five characters anywhere in the word counts as a sentence end.
bool heeftZinseinde(const std::string& woord) {
    return woord.find_first_of(".!?;:") != std::string::npos;
}

// Lower-cased letters only, one entry per character, capped at 96, which bounds levenshtein at 96
// by 96 cells.
std::vector<std::string> letters(std::string_view s) {
    std::vector<std::string> uit;
    const std::string klein = tekst::kleineLetters(s);
    for (auto t : tt::tekens(klein)) {
        if (uit.size() == 96) break;
        if (tt::isLetter(t)) uit.push_back(tekst::nfc(t));
    }
    return uit;
}

// Edit distance over characters, keeping two rows of the table. vorig holds row i-1 and rij row i;
// they are swapped after each row, so the result ends in vorig. Example: k-a-t against k-a-d gives
// 1.
std::size_t levenshtein(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::size_t> vorig(b.size() + 1), rij(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        vorig[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        rij[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            rij[j] = std::min({vorig[j] + 1, rij[j - 1] + 1, vorig[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(vorig, rij);
    }
    return vorig[b.size()];
}

// Cuts to at most 2048 characters from one end; a text that short in bytes needs no count.
std::string_view staartVan(std::string_view s) {
    // Every character takes at least one byte, so a text of at most 2048 bytes has at most 2048
    // characters and is kept whole.
    if (s.size() <= ToetsenbordLeren::maximumTekens) return s;
    return s.substr(tt::beginVanLaatste(s, ToetsenbordLeren::maximumTekens));
}

// Word limit for one context side: the inserted word count plus 5, with a negative count taken as
// 0, capped at 85. Example: 3 gives 8, 100 gives 85.
std::size_t woordenGrens(int64_t k) {
    return static_cast<std::size_t>(std::min<int64_t>(std::max<int64_t>(k, 0) + 5, 85));
}

} // namespace

std::vector<Verbetering> Verbeteringen::gevonden(std::string_view voor, std::string_view na,
                                                 const std::vector<std::string>& woorden) {
    // Keys of the user's word list, later matched against the key of a corrected text.
    std::set<std::string> termen;
    for (const auto& w : woorden)
        termen.insert(tt::sleutel(w));

    std::vector<Verbetering> uit;
    std::vector<std::string> weg, bij;
    // Closes the current run of removed and added words. The run becomes a correction only with 1
    // to 3 removed and 1 to 2 added words and no sentence end before a run's last word. Both texts
    // must also be non-empty after stripping punctuation and differ beyond case and punctuation.
    // Finally, the corrected text must be in the word list or yield names. Both runs are emptied
    // whatever the outcome.
    auto sluit = [&] {
        const bool past = weg.size() >= 1 && weg.size() <= 3 && bij.size() >= 1 && bij.size() <= 2;
        auto zinseindeBinnenin = [](const std::vector<std::string>& ws) {
            for (std::size_t i = 0; i + 1 < ws.size(); ++i)
                if (heeftZinseinde(ws[i])) return true;
            return false;
        };
        auto tekstVan = [](const std::vector<std::string>& ws) {
            std::vector<std::string> delen;
            for (const auto& w : ws)
                delen.push_back(zonderLeestekens(w));
            return tekst::voegSamen(delen, " ");
        };
        if (past && !zinseindeBinnenin(weg) && !zinseindeBinnenin(bij)) {
            auto fout = tekstVan(weg);
            auto goed = tekstVan(bij);
            if (!fout.empty() && !goed.empty() && vergelijkVorm(fout) != vergelijkVorm(goed)) {
                // "via" keeps the corrected words from reading as the start of a sentence.
                if (termen.contains(tt::sleutel(goed)) || !WoordSuggesties::namen("via " + goed).empty())
                    uit.push_back({std::move(fout), std::move(goed)});
            }
        }
        weg.clear();
        bij.clear();
    };
    // Each equal part ends a run, so a run is the changes between two unchanged words; the call
    // after the loop closes the last run.
    for (auto& deel : WoordDiff::vergelijk(voor, na)) {
        switch (deel.soort) {
        case WoordDiff::Soort::verwijderd:
            weg.push_back(std::move(deel.tekst));
            break;
        case WoordDiff::Soort::toegevoegd:
            bij.push_back(std::move(deel.tekst));
            break;
        case WoordDiff::Soort::gelijk:
            sluit();
            break;
        }
    }
    sluit();
    return uit;
}

std::optional<ToetsenbordLeren> ToetsenbordLeren::maak(std::string ingevoegd, std::optional<Uuid> veld,
                                                       Datum nu) {
    if (!veld || ingevoegd.empty()) return std::nullopt;
    // The byte size is checked first: only a text over 2048 bytes can exceed 2048 characters, so
    // the character count runs only then.
    if (ingevoegd.size() > maximumTekens && tekst::aantalTekens(ingevoegd) > maximumTekens)
        return std::nullopt;
    if (aantalWoorden(ingevoegd) > maximumWoorden) return std::nullopt;
    return ToetsenbordLeren(std::move(ingevoegd), *veld, nu);
}

bool ToetsenbordLeren::geldig(std::optional<Uuid> veld, Datum nu) const {
    // The record holds only for the same field, not before its own time, and for less than 180
    // seconds.
    return veld && *veld == veld_ && nu >= tijd_ && nu.secondenSinds(tijd_) < levensduur;
}

std::string ToetsenbordLeren::sleutel(const Verbetering& v) {
    // The newline separates the two lower-cased texts in one key, which is what the rejected set
    // is matched against.
    return tekst::kleineLetters(v.fout) + "\n" + tekst::kleineLetters(v.goed);
}

std::string ToetsenbordLeren::contextStuk(Context tekst, int64_t aantalWoorden) {
    if (!tekst) return {};
    // Only the last 2048 characters are cut into words. The last woordenGrens words of those
    // remain, or fewer if the text is shorter.
    auto ws = WoordDiff::woorden(staartVan(*tekst));
    const auto k = std::min(woordenGrens(aantalWoorden), ws.size());
    return voegSamen(ws, ws.size() - k, k);
}

std::string ToetsenbordLeren::contextBegin(Context t, int64_t aantalWoorden) {
    if (!t) return {};
    // Same byte shortcut as staartVan, here keeping the first 2048 characters.
    std::string kop = t->size() <= maximumTekens ? std::string(*t) : tekst::eersteTekens(*t, maximumTekens);
    auto ws = WoordDiff::woorden(kop);
    return voegSamen(ws, 0, std::min(woordenGrens(aantalWoorden), ws.size()));
}

bool ToetsenbordLeren::lijktOp(std::string_view a, std::string_view b) {
    const auto x = letters(a);
    const auto y = letters(b);
    if (x.empty() || y.empty()) return false;
    const std::size_t langste = std::max(x.size(), y.size());
    // Allowed distance is a third of the longer letter count, rounded down, but at least 1.
    // Example: huis and huus have 4 letters, so 1 edit is allowed and they match.
    const std::size_t t = langste < 3 ? 1 : langste / 3;
    return levenshtein(x, y) <= t;
}

ToetsenbordLeren::Beoordeling ToetsenbordLeren::beoordeel(Context contextVoor, Context contextNa,
                                                          std::optional<Uuid> veld,
                                                          const std::vector<std::string>& woorden,
                                                          const std::set<std::string>& afgewezen,
                                                          Datum nu) const {
    auto zonder = [](Uitkomst u) { return Beoordeling{std::nullopt, u}; };
    if (!geldig(veld, nu)) return zonder(Uitkomst::verlopen);

    // The character next to the cursor is the first one after it when there is text after, else
    // the last one before it. With no text on either side, the cursor counts as inside a word.
    std::string_view bijCursor;
    if (contextNa && !contextNa->empty())
        bijCursor = tt::eersteTeken(*contextNa);
    else if (!contextVoor)
        return zonder(Uitkomst::middenInWoord);
    else
        bijCursor = tt::laatsteTeken(*contextVoor);
    if (bijCursor.empty() || tt::isLetter(bijCursor) || tt::isGetal(bijCursor))
        return zonder(Uitkomst::middenInWoord);

    // n is the inserted word count; it sets how many context words are taken on each side and
    // which window lengths are tried.
    const auto n = static_cast<int64_t>(aantalWoorden(ingevoegd_));
    auto context = WoordDiff::woorden(contextStuk(contextVoor, n));
    // v counts the words before the cursor. Once the words after it are appended, a counts all of
    // them, and context[v] is the first word after the cursor.
    const auto v = static_cast<int64_t>(context.size());
    {
        auto erna = WoordDiff::woorden(contextBegin(contextNa, n));
        context.insert(context.end(), std::make_move_iterator(erna.begin()),
                       std::make_move_iterator(erna.end()));
    }
    const auto a = static_cast<int64_t>(context.size());
    if (v == 0) return zonder(Uitkomst::cursorVooraan);

    // Every window holds a word before the cursor and reaches at least up to it.
    struct Venster {
        std::string tekst;
        int64_t lengte = 0;
        int64_t wijzigingen = 0;
        int64_t gelijk = 0;
    };
    std::optional<Venster> beste;
    // Every window compares with the same inserted words: cut and number them once.
    const auto ingevoegdeWoorden = WoordDiff::woorden(ingevoegd_);
    WoordDiff::Sleutelboek boek;
    const auto ingevoegdeNummers = boek.nummers(ingevoegdeWoorden);
    const auto contextNummers = boek.nummers(context);
    const std::span<const std::string> alleWoorden(context);
    const std::span<const int32_t> alleNummers(contextNummers);
    // Window lengths run from n-4 (at least 1) to n+2, capped at 85. Example: n = 3 gives lengths
    // 1 to 5; n = 10 gives 6 to 12.
    for (int64_t L = std::max<int64_t>(n, 5) - 4; L <= std::min<int64_t>(n + 2, 85); ++L) {
        if (L > a) break;
        // Each start keeps at least one word before the cursor (s ≤ v-1) and reaches it (s+L ≥ v).
        // Example: v = 4, a = 7, L = 3 gives starts 1, 2 and 3.
        for (int64_t s = std::max<int64_t>(v - L, 0); s <= std::min(a - L, v - 1); ++s) {
            const auto van = static_cast<std::size_t>(s), lengte = static_cast<std::size_t>(L);
            Venster w;
            w.lengte = L;
            // Each diff part counts either as equal or as a change.
            for (const auto& d :
                 WoordDiff::vergelijk(ingevoegdeWoorden, ingevoegdeNummers, alleWoorden.subspan(van, lengte),
                                      alleNummers.subspan(van, lengte)))
                ++(d.soort == WoordDiff::Soort::gelijk ? w.gelijk : w.wijzigingen);
            // Fewest changes wins, then most equal parts. A tie keeps the earlier window, meaning
            // the shorter one or the one with the earlier start. The text is joined only for a new
            // best.
            if (!beste || w.wijzigingen < beste->wijzigingen ||
                (w.wijzigingen == beste->wijzigingen && w.gelijk > beste->gelijk)) {
                w.tekst = voegSamen(context, van, lengte);
                beste = std::move(w);
            }
        }
    }
    if (!beste) return zonder(Uitkomst::geenVerbetering);

    // Corrections are read from the insertion against the best window, and `woorden` decides which
    // ones count.
    const auto verbeteringen = Verbeteringen::gevonden(ingevoegd_, beste->tekst, woorden);
    const auto aantal = static_cast<int64_t>(verbeteringen.size());
    const int64_t m = beste->gelijk;
    if (aantal == 0) return zonder(Uitkomst::geenVerbetering);
    if (aantal >= 3) return zonder(Uitkomst::teVeelVerbeteringen);
    // With no equal word, only a short insertion passes: at most 3 words, one correction, and
    // texts that look alike.
    if (m == 0) {
        if (n > 3 || aantal != 1 || !lijktOp(verbeteringen[0].fout, verbeteringen[0].goed))
            return zonder(Uitkomst::teWeinigGelijk);
    } else {
        // Otherwise the equal parts must be at least 40% of the longer of insertion and window.
        // Example: n = 5, length 5 and m = 2 gives 0.4 and passes; m = 1 gives 0.2 and fails.
        // There may also be no more corrections than equal parts, and at most 10 changes.
        const double deel = static_cast<double>(m) / static_cast<double>(std::max(n, beste->lengte));
        if (deel < 0.4 || aantal > m || beste->wijzigingen > 10) return zonder(Uitkomst::teWeinigGelijk);
    }

    // Each changed diff part must be accounted for by a word of some correction; a run that
    // gevonden dropped leaves changes unexplained.
    int64_t verklaard = 0;
    for (const auto& vb : verbeteringen)
        verklaard += static_cast<int64_t>(aantalStukken(vb.fout) + aantalStukken(vb.goed));
    if (verklaard != beste->wijzigingen) return zonder(Uitkomst::onverklaard);

    // Only the first correction is checked against the rejected keys and returned, even when there
    // are two.
    if (afgewezen.contains(sleutel(verbeteringen[0]))) return zonder(Uitkomst::afgewezen);
    return {verbeteringen[0], Uitkomst::kaart};
}

std::optional<Verbetering> ToetsenbordLeren::voorstel(Context contextVoor, Context contextNa,
                                                      std::optional<Uuid> veld,
                                                      const std::vector<std::string>& woorden,
                                                      const std::set<std::string>& afgewezen,
                                                      Datum nu) const {
    return beoordeel(contextVoor, contextNa, veld, woorden, afgewezen, nu).verbetering;
}

// Name of each outcome; uitRauw looks names up among alleLeerUitkomsten through zoekRauw.
std::string_view rauw(ToetsenbordLeren::Uitkomst u) {
    using U = ToetsenbordLeren::Uitkomst;
    switch (u) {
    case U::kaart:
        return "kaart";
    case U::verlopen:
        return "verlopen";
    case U::middenInWoord:
        return "middenInWoord";
    case U::cursorVooraan:
        return "cursorVooraan";
    case U::geenVerbetering:
        return "geenVerbetering";
    case U::teVeelVerbeteringen:
        return "teVeelVerbeteringen";
    case U::teWeinigGelijk:
        return "teWeinigGelijk";
    case U::onverklaard:
        return "onverklaard";
    case U::afgewezen:
        return "afgewezen";
    }
    return {};
}

template <>
std::optional<ToetsenbordLeren::Uitkomst> uitRauw<ToetsenbordLeren::Uitkomst>(std::string_view r) {
    return zoekRauw(alleLeerUitkomsten, r);
}

} // namespace zegwerk
