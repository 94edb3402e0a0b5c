/*
 * BekendeWoorden turns the word list and lexicon into lower-cased, composed keys once, for lookups
 * of known words, shortcuts and completions. Autocorrector acts when a separator is typed. A
 * double space becomes a full stop, a shortcut applies on a space, and otherwise correctie asks
 * the spell checker for candidates and takes one only within a small edit distance. Each
 * replacement is remembered with a tail of the text. The next backspace restores the original,
 * while controleerUndo or any other key forgets it. Restored words go into a per-instance
 * exception set so they are not corrected again.
 */
#include "Telefoon/Autocorrector.h"

#include "Basis/Tekst.h"
#include "Telefoon/Toetstekens.h"

#include <algorithm>

namespace zegwerk {

namespace tt = toetstekens;

// ---- BekendeWoorden ----

BekendeWoorden::BekendeWoorden(std::vector<std::string> woordenlijst, std::vector<LexiconItem> lexicon)
    : woordenlijst_(std::move(woordenlijst)), lexicon_(std::move(lexicon)) {
    lijstSleutels_.reserve(woordenlijst_.size());
    for (const auto& w : woordenlijst_) {
        // lijstSleutels_ stays index-aligned with woordenlijst_, which aanvullingen relies on.
        lijstSleutels_.push_back(tt::sleutel(w));
        bekend_.insert(lijstSleutels_.back());
    }
    for (const auto& item : lexicon_) {
        // Both the list terms and each lexicon item's text count as known words.
        auto tekst = tt::sleutel(item.tekst);
        bekend_.insert(tekst);
        auto invoer = tt::sleutel(item.invoer);
        // The first item with an input wins; an input that only differs in case is no shortcut.
        if (!invoer.empty() && invoer != tekst && !snelkoppelingen_.contains(invoer))
            snelkoppelingen_.emplace(std::move(invoer), item.tekst);
    }
}

bool BekendeWoorden::bevat(std::string_view woord) const {
    return bekend_.contains(tt::sleutel(woord));
}

std::optional<std::string> BekendeWoorden::snelkoppeling(std::string_view woord) const {
    auto it = snelkoppelingen_.find(tt::sleutel(woord));
    if (it == snelkoppelingen_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> BekendeWoorden::aanvullingen(std::string_view woord) const {
    std::vector<std::string> uit;
    auto w = tt::sleutel(woord);
    // The length of `woord` is counted only once some term matches. Only terms strictly longer in
    // characters qualify, so the typed word itself is never offered back.
    std::size_t lengte = 0;
    bool lengteBekend = false;
    for (std::size_t i = 0; i < woordenlijst_.size(); ++i) {
        const auto& k = lijstSleutels_[i];
        // Composed lower-case forms: a byte prefix is a cheap first sieve before the character test.
        if (!k.starts_with(w) || !tt::begintMet(k, w)) continue;
        // An empty `woord` matches every key, so then every non-empty term is returned.
        if (!lengteBekend) {
            lengte = tt::aantal(woord);
            lengteBekend = true;
        }
        if (tt::aantal(woordenlijst_[i]) > lengte) uit.push_back(woordenlijst_[i]);
    }
    return uit;
}

// ---- Autocorrector ----

const std::vector<std::string>& Autocorrector::talen() {
    static const std::vector<std::string> t{"nl_NL", "en_US"};
    return t;
}

const std::array<std::string_view, 8>& Autocorrector::scheidingstekens() {
    // All are single ASCII characters. isScheiding compares the whole `teken`, so a longer string
    // never counts as a separator.
    static constexpr std::array<std::string_view, 8> s{" ", ".", ",", "!", "?", ";", ":", "\n"};
    return s;
}

bool Autocorrector::isScheiding(std::string_view teken) {
    const auto& s = scheidingstekens();
    return std::find(s.begin(), s.end(), teken) != s.end();
}

Autocorrector::Autocorrector(BekendeWoorden b, std::vector<std::string> t)
    : bekend(std::move(b)), spellingTalen_(t.empty() ? talen() : std::move(t)) {}

std::string Autocorrector::huidigWoord(std::string_view tekst) {
    std::size_t begin = tekst.size();
    {
        // Walks back over word characters and moves `begin` to the start of each one, so text
        // ending in a non-word character gives an empty word.
        tt::Achteruit a(tekst);
        for (;;) {
            auto t = a.vorige();
            if (t.empty() || !tt::isWoordteken(t)) break;
            begin = a.positie();
        }
    }
    std::string_view woord = tekst.substr(begin);
    // A leading apostrophe or hyphen is no part of the word; a trailing one is.
    while (!woord.empty()) {
        auto t = tt::eersteTeken(woord);
        if (!tt::isApostrofOfStreep(t)) break;
        woord.remove_prefix(t.size());
    }
    return std::string(woord);
}

int64_t Autocorrector::afstand(std::string_view a, std::string_view b) {
    auto tokens = [](std::string_view s) {
        std::vector<std::string> uit;
        // Single-byte characters are used as they are. Longer ones are composed, so a decomposed
        // and a precomposed letter count as the same character.
        for (auto t : tt::tekens(s))
            uit.push_back(t.size() == 1 ? std::string(t) : tekst::nfc(t));
        return uit;
    };
    auto x = tokens(a);
    auto y = tokens(b);
    const std::size_t m = x.size(), n = y.size();
    if (m == 0) return static_cast<int64_t>(n);
    if (n == 0) return static_cast<int64_t>(m);
    // Three rows suffice: the swap looks two rows back.
    std::vector<int64_t> r2(n + 1), r1(n + 1), r0(n + 1);
    // r1 holds the previous row, r2 the one before it and r0 the row being filled. The two swaps
    // rotate them so r1 ends with the last row. Example: "ab" against "ba" is 1 through the
    // transposition; against "" it is 2.
    for (std::size_t j = 0; j <= n; ++j)
        r1[j] = static_cast<int64_t>(j);
    for (std::size_t i = 1; i <= m; ++i) {
        r0[0] = static_cast<int64_t>(i);
        for (std::size_t j = 1; j <= n; ++j) {
            int64_t kosten = x[i - 1] == y[j - 1] ? 0 : 1;
            // Deletion, insertion and substitution; the transposition below can only lower this.
            int64_t d = std::min({r1[j] + 1, r0[j - 1] + 1, r1[j - 1] + kosten});
            if (i >= 2 && j >= 2 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                d = std::min(d, r2[j - 2] + 1);
            r0[j] = d;
        }
        std::swap(r2, r1);
        std::swap(r1, r0);
    }
    return r1[n];
}

std::optional<std::string> Autocorrector::correctie(std::string_view woord, const BekendeWoorden& bekend,
                                                    SpellingControle& controle,
                                                    const std::set<std::string>& uitgezonderd,
                                                    const std::vector<std::string>& talen) {
    // The checks without the checker first: most words stop here.
    auto ts = tt::tekens(woord);
    // Single characters, words with a non-letter and words with a capital after the first
    // character are left alone.
    if (ts.size() < 2) return std::nullopt;
    for (auto t : ts)
        if (!tt::isLetter(t)) return std::nullopt;
    for (std::size_t i = 1; i < ts.size(); ++i)
        if (tt::isHoofdletter(ts[i])) return std::nullopt;
    auto sleutel = tt::sleutel(woord);
    // Known words and earlier undone corrections are compared by key, so case does not matter.
    if (bekend.bevat(woord) || uitgezonderd.contains(sleutel)) return std::nullopt;

    const std::string w(woord);
    // Being accepted as correct by any one language is enough.
    for (const auto& taal : talen)
        if (controle.isGoedGespeld(w, taal)) return std::nullopt;

    std::vector<std::string> kandidaten;
    // Candidates are pooled in language order, so the first language's best candidate sits at
    // index 0.
    for (const auto& taal : talen) {
        auto c = controle.correcties(w, taal);
        kandidaten.insert(kandidaten.end(), std::make_move_iterator(c.begin()),
                          std::make_move_iterator(c.end()));
    }

    struct Kandidaat {
        std::string tekst;
        std::string sleutel;
    };
    std::vector<Kandidaat> gefilterd;
    for (auto& k : kandidaten) {
        // Dropped: candidates with a space, candidates that only change case, and later candidates
        // with the same key as an earlier one.
        if (k.find(' ') != std::string::npos) continue;
        auto ks = tt::sleutel(k);
        if (ks == sleutel) continue;
        if (std::any_of(gefilterd.begin(), gefilterd.end(),
                        [&](const Kandidaat& g) { return g.sleutel == ks; }))
            continue;
        gefilterd.push_back({std::move(k), std::move(ks)});
    }

    // Words of five or more characters may be two edits away, shorter ones only one. Distances are
    // measured between lower-cased keys.
    const int64_t grens = ts.size() >= 5 ? 2 : 1;
    struct Binnen {
        std::size_t plaats;
        int64_t afstand;
    };
    std::vector<Binnen> binnen;
    for (std::size_t i = 0; i < gefilterd.size(); ++i) {
        auto d = afstand(sleutel, gefilterd[i].sleutel);
        if (d <= grens) binnen.push_back({i, d});
    }
    if (binnen.empty()) return std::nullopt;
    // `binnen` keeps candidate order, so the first candidate must itself be in reach and strictly
    // closer than the rest. Example: "teh" with "the" and "ten", both at distance 1, gives none.
    if (binnen.size() > 1) {
        // Several within reach: only the checker's own first choice, strictly closest, is trusted.
        if (binnen.front().plaats != 0) return std::nullopt;
        for (std::size_t i = 1; i < binnen.size(); ++i)
            if (binnen[i].afstand <= binnen.front().afstand) return std::nullopt;
    }
    std::string uit = gefilterd[binnen.front().plaats].tekst;

    auto eersteUit = tt::eersteTeken(uit);
    // A capitalised typed word keeps its capital: only the first character of the candidate is
    // upper-cased.
    if (tt::isHoofdletter(ts.front()) && tt::isKleineLetter(eersteUit))
        uit = tekst::hoofdletters(eersteUit) + uit.substr(eersteUit.size());
    return uit;
}

ToetsActie Autocorrector::tikTeken(std::string_view teken, Context contextVoor, std::optional<Uuid> veld,
                                   SpellingControle& controle) {
    // Any key clears the pending undo, so a correction can only be undone by the backspace that
    // directly follows it.
    laatste_.reset();
    if (!isScheiding(teken)) return ToetsActie::voegIn(std::string(teken));
    const std::string_view context = contextVoor.value_or(std::string_view{});

    // Example: "hallo " followed by a space replaces the last space with ". ", giving "hallo. ".
    // At the start of the text, or after an apostrophe, hyphen or other non-letter, a plain space
    // is inserted.
    if (teken == " " && tt::laatsteTeken(context) == " ") {
        auto zonder = context.substr(0, context.size() - 1);
        if (zonder.empty()) return ToetsActie::voegIn(" ");
        auto ervoor = tt::laatsteTeken(zonder);
        if ((tt::isLetter(ervoor) || tt::isGetal(ervoor)) && !tt::isApostrofOfStreep(ervoor))
            return ToetsActie::vervang(1, ". ");
        return ToetsActie::voegIn(" ");
    }

    const std::string woord = huidigWoord(context);
    if (woord.empty()) return ToetsActie::voegIn(std::string(teken));

    std::optional<std::string> vervanging;
    // Shortcuts apply only on a space; other separators go straight to the spell check.
    if (teken == " ") vervanging = bekend.snelkoppeling(woord);
    if (!vervanging) vervanging = correctie(woord, bekend, controle, uitgezonderd_, spellingTalen_);
    // A replacement equal to the word by tekst::gelijk changes nothing, so the separator is
    // inserted and no undo is recorded.
    if (!vervanging || tekst::gelijk(*vervanging, woord)) return ToetsActie::voegIn(std::string(teken));

    const auto n = tt::aantal(woord);
    const auto ervoor = context.substr(0, context.size() - woord.size());
    // Holds at most 64 characters before the word, plus the replacement and separator, then cut
    // again to its last 64 characters. controleerUndo compares the host's text against it.
    std::string staart(ervoor.substr(tt::beginVanLaatste(ervoor, 64)));
    staart += *vervanging;
    staart += teken;
    laatsteContext_ = staart.substr(tt::beginVanLaatste(staart, 64));
    laatsteVeld_ = veld;
    laatste_ = Correctie{woord, *vervanging, std::string(teken)};
    // Deletes the word by its character count and inserts the replacement followed by the
    // separator.
    return ToetsActie::vervang(static_cast<int64_t>(n), *vervanging + std::string(teken));
}

ToetsActie Autocorrector::tikWis(Context contextVoor, std::optional<Uuid> veld) {
    controleerUndo(contextVoor, veld, false);
    if (!laatste_) return ToetsActie::wis();
    // The correction is taken out before the check, so a backspace that finds the text changed
    // still ends the undo chance.
    const Correctie l = std::move(*laatste_);
    laatste_.reset();
    if (!tt::eindigtOp(contextVoor.value_or(std::string_view{}), l.vervanging + l.scheiding))
        return ToetsActie::wis();
    // The original's key is excluded from later corrections by this instance. Example: "teh"
    // corrected to "the " is restored by deleting 4 characters and inserting "teh ".
    uitgezonderd_.insert(tt::sleutel(l.origineel));
    return ToetsActie::vervang(static_cast<int64_t>(tt::aantal(l.vervanging) + tt::aantal(l.scheiding)),
                               l.origineel + l.scheiding);
}

void Autocorrector::controleerUndo(Context contextVoor, std::optional<Uuid> veld, bool heeftSelectie) {
    if (!laatste_) return;
    const std::string_view context = contextVoor.value_or(std::string_view{});
    // The host may report less text than was remembered; then the correction itself must still show.
    const bool opZijnPlaats = tt::eindigtOp(context, laatsteContext_) ||
                              (tt::eindigtOp(laatsteContext_, context) &&
                               tt::eindigtOp(context, laatste_->vervanging + laatste_->scheiding));
    // The undo survives only with no selection, in the same field, and with the correction still
    // in place; anything else forgets it.
    if (!heeftSelectie && veld == laatsteVeld_ && opZijnPlaats) return;
    vergeetUndo();
}

void Autocorrector::vergeetUndo() {
    laatste_.reset();
    laatsteVeld_.reset();
    laatsteContext_.clear();
}

} // namespace zegwerk
