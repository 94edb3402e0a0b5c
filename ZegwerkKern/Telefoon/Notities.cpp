/*
 * Groups notes by day, picks calendar dots, lays out month grids and searches notes without regard
 * to case or accents. Dates are computed with ICU in the time zone a `Kalender` names: each public
 * function builds its own calendar with `maakKalender` and buckets times by local start of day.
 * Search runs through `Zoeker`, which first tries a cheap character fold from the shared
 * `Vouwtabel` and otherwise uses ICU's collator-based `StringSearch`. Hits are byte ranges into
 * the UTF-8 text, which `zoekFragment` cuts around. Two small helpers decide on m4a conversion and
 * extract limit messages from errors.
 */
#include "Telefoon/Notities.h"

#include "Basis/Tekst.h"
#include "Verwerking/HerkenningsFout.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>

namespace zegwerk {

std::string_view rauw(NotitieSoort s) {
    switch (s) {
    case NotitieSoort::notitie:
        return "notitie";
    case NotitieSoort::dagboek:
        return "dagboek";
    case NotitieSoort::vergadering:
        return "vergadering";
    }
    return {};
}

template <> std::optional<NotitieSoort> uitRauw<NotitieSoort>(std::string_view r) {
    return zoekRauw(alleNotitieSoorten, r);
}

namespace NotitieLogica {

namespace {

// The Gregorian calendar adopts the zone and uses the root locale. An ICU failure throws. An
// unknown zone name gives ICU's unknown zone, which runs as UTC; `Kalender::voor` screens those
// names out.
std::unique_ptr<icu::Calendar> maakKalender(const Kalender& k) {
    UErrorCode st = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(k.tijdzone));
    auto cal = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getRoot(), st);
    if (U_FAILURE(st)) throw std::runtime_error("ICU-kalender niet beschikbaar");
    // Midnight may be skipped or repeated at a clock change: take the first moment of the day.
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return cal;
}

// Keeps the date and zeroes the time fields, giving local midnight. On an ICU error the input is
// returned unchanged.
UDate beginVanDag(icu::Calendar& cal, UDate d) {
    UErrorCode st = U_ZERO_ERROR;
    cal.setTime(d, st);
    cal.set(UCAL_HOUR_OF_DAY, 0);
    cal.set(UCAL_MINUTE, 0);
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    const UDate uit = cal.getTime(st);
    return U_FAILURE(st) ? d : uit;
}

// Newest first. Used with `stable_sort`, so notes with equal times keep their input order.
bool nieuwerEerst(const NotitieGegeven& a, const NotitieGegeven& b) {
    return a.gemaakt > b.gemaakt;
}

// Calls `f(c, begin)` for each code point of UTF-8 text with its byte offset; a broken sequence gives
// a negative `c`.
template <class F> void langsCodepunten(std::string_view tekst, F f) {
    // `U8_NEXT` advances `i` past the sequence; the walk stops as soon as `f` returns false.
    const auto* p = reinterpret_cast<const uint8_t*>(tekst.data());
    const auto lengte = static_cast<int32_t>(tekst.size());
    for (int32_t i = 0; i < lengte;) {
        const int32_t begin = i;
        UChar32 c;
        U8_NEXT(p, i, lengte, c);
        if (!f(c, static_cast<std::size_t>(begin))) return;
    }
}

// For the common case, texts of plain and accented Latin letters, a character-for-character fold gives
// the same hits as the collator at a fraction of the cost. Each character here has a primary weight of
// its own (no ignorables, no expansions, no contractions, no carriage return that would join a line
// feed), so a match is the same run of characters either way.
class Vouwtabel {
  public:
    // Built once. Printable ASCII, tab and newline map to themselves with capitals lowered, while
    // carriage return stays unmapped. From 0x80 up, a character maps only if NFD gives an ASCII
    // letter followed only by non-spacing marks: U+00C9 becomes "E" + U+0301 and maps to 'e'.
    // Characters that do not decompose, such as U+00DF, stay 0 and force the collator path.
    Vouwtabel() {
        UErrorCode st = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(st);
        for (UChar32 c = 0; c < grens; ++c) {
            if (c < 0x80) {
                if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n')
                    tabel_[static_cast<std::size_t>(c)] =
                        static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                continue;
            }
            // If the NFD instance could not be had, every non-ASCII character stays unmapped.
            if (U_FAILURE(st)) continue;
            // A base letter with only non-spacing marks: the marks weigh less than case does.
            const icu::UnicodeString d = nfd->normalize(icu::UnicodeString(c), st);
            if (U_FAILURE(st) || d.isBogus() || d.length() < 2) continue;
            const UChar basis = d.charAt(0);
            const bool letter = (basis >= 'a' && basis <= 'z') || (basis >= 'A' && basis <= 'Z');
            bool alleenTekens = letter;
            for (int32_t i = 1; i < d.length() && alleenTekens; ++i)
                alleenTekens = u_charType(d.charAt(i)) == U_NON_SPACING_MARK;
            if (alleenTekens)
                tabel_[static_cast<std::size_t>(c)] =
                    static_cast<char>(basis <= 'Z' ? basis - 'A' + 'a' : basis);
        }
    }

    // The folded text with the byte offset of every character and of the end; none when a character
    // falls outside the table.
    bool vouw(std::string_view tekst, std::string& uit, std::vector<std::size_t>* posities) const {
        // Each character yields one byte of `uit`, so index i in `uit` is the character whose byte
        // offset is `posities[i]`. The final end offset lets a hit ending at the last character
        // map too.
        uit.clear();
        if (posities) posities->clear();
        bool gelukt = true;
        langsCodepunten(tekst, [&](UChar32 c, std::size_t begin) {
            // Assigning false both records the failure and stops the walk.
            if (c < 0 || c >= grens || tabel_[static_cast<std::size_t>(c)] == 0) return gelukt = false;
            uit += tabel_[static_cast<std::size_t>(c)];
            if (posities) posities->push_back(begin);
            return true;
        });
        if (gelukt && posities) posities->push_back(tekst.size());
        return gelukt;
    }

    // One table for the whole process, built on first use.
    static const Vouwtabel& gedeeld() {
        static const Vouwtabel t;
        return t;
    }

  private:
    static constexpr UChar32 grens = 0x250; // through Latin Extended-B
    std::array<char, grens> tabel_{};
};

// One search term against many texts: the Dutch collator at primary strength ignores case and accents.
class Zoeker {
  public:
    // The nl-NL collator is set to primary strength. Ownership moves from the generic pointer to
    // the rule-based one only after the cast is checked. The term gets a fast path only when every
    // character folds and the result is non-empty.
    explicit Zoeker(std::string_view term) : patroon_(icu::UnicodeString::fromUTF8(term)) {
        UErrorCode st = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("nl", "NL"), st));
        auto* rb = dynamic_cast<icu::RuleBasedCollator*>(c.get());
        if (U_FAILURE(st) || !rb) throw std::runtime_error("ICU-collatie niet beschikbaar");
        c.release();
        collator_.reset(rb);
        collator_->setStrength(icu::Collator::PRIMARY);
        std::string gevouwen;
        if (Vouwtabel::gedeeld().vouw(term, gevouwen, nullptr) && !gevouwen.empty())
            gevouwenTerm_ = std::move(gevouwen);
    }

    // The fast path finds non-overlapping hits in the folded text and maps them to bytes. For
    // example, term "cafe" in "Café ok" folds to "cafe ok", hits at 0 and maps to bytes [0, 5),
    // because é takes two bytes.
    std::vector<Bereik> treffers(std::string_view tekst) {
        std::vector<Bereik> uit;
        if (tekst.empty() || patroon_.isEmpty()) return uit;
        // The fast path needs both the term and the text to fold; otherwise the collator search
        // runs.
        if (gevouwenTerm_ && Vouwtabel::gedeeld().vouw(tekst, gevouwen_, &posities_)) {
            const std::size_t n = gevouwenTerm_->size();
            for (std::size_t i = gevouwen_.find(*gevouwenTerm_); i != std::string::npos;
                 i = gevouwen_.find(*gevouwenTerm_, i + n))
                uit.push_back({posities_[i], posities_[i + n]});
            return uit;
        }
        // UTF-16 for ICU, with the UTF-8 offset of every code unit to map hits back.
        icu::UnicodeString u;
        std::vector<std::size_t> bytes;
        // Reserves room for the UTF-16 text while keeping it empty.
        u.getBuffer(static_cast<int32_t>(tekst.size()));
        u.releaseBuffer(0);
        bytes.reserve(tekst.size() + 1);
        langsCodepunten(tekst, [&](UChar32 c, std::size_t begin) {
            // An ill-formed sequence becomes U+FFFD, so every source position still yields one
            // code point.
            if (c < 0) c = 0xFFFD;
            u.append(c);
            bytes.push_back(begin);
            // A code point above U+FFFF takes two UTF-16 units; both map to the same start byte so
            // every index in `u` has an entry.
            if (c > 0xFFFF) bytes.push_back(begin);
            return true;
        });
        // The end offset lets a match ending at the last unit map to the text's byte length.
        bytes.push_back(tekst.size());

        UErrorCode st = U_ZERO_ERROR;
        // The `StringSearch` is made on the first collator search and then reused with `setText`,
        // as `zoek` does across many notes.
        if (!zoeker_) {
            zoeker_ = std::make_unique<icu::StringSearch>(patroon_, u, collator_.get(), nullptr, st);
        } else {
            zoeker_->setText(u, st);
        }
        if (U_FAILURE(st)) return uit;
        for (int32_t pos = zoeker_->first(st); U_SUCCESS(st) && pos != USEARCH_DONE;
             pos = zoeker_->next(st)) {
            const int32_t l = zoeker_->getMatchedLength();
            // Maps the UTF-16 start and end of the match back to UTF-8 byte offsets through
            // `bytes`.
            uit.push_back({bytes[static_cast<std::size_t>(pos)], bytes[static_cast<std::size_t>(pos + l)]});
        }
        return uit;
    }

  private:
    icu::UnicodeString patroon_;
    std::optional<std::string> gevouwenTerm_;
    std::string gevouwen_;
    std::vector<std::size_t> posities_;
    std::unique_ptr<icu::RuleBasedCollator> collator_;
    std::unique_ptr<icu::StringSearch> zoeker_;
};

} // namespace

// Gives none for a name ICU does not recognise.
std::optional<Kalender> Kalender::voor(std::string_view tijdzone) {
    Kalender k{std::string(tijdzone)};
    if (!k.tijdzoneBekend()) return std::nullopt;
    return k;
}

bool Kalender::tijdzoneBekend() const {
    // ICU answers an unknown name with its "Etc/Unknown" zone, which runs as UTC.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(tijdzone.data(), static_cast<int32_t>(tijdzone.size())))));
    if (!zone) return false;
    icu::UnicodeString id;
    // ICU answers an unknown name with the "Etc/Unknown" zone rather than an error, so a name
    // counts as known only when the zone ICU returns has a different ID.
    return zone->getID(id) != icu::UnicodeString(u"Etc/Unknown");
}

// Each call builds its own calendar, so calls do not share calendar state.
Datum Kalender::beginVanDag(Datum d) const {
    auto cal = maakKalender(*this);
    return Datum{NotitieLogica::beginVanDag(*cal, d.ms)};
}

bool Kalender::zelfdeDag(Datum a, Datum b) const {
    auto cal = maakKalender(*this);
    return NotitieLogica::beginVanDag(*cal, a.ms) == NotitieLogica::beginVanDag(*cal, b.ms);
}

// Conversion to m4a is needed only when online, without a route of the caller's own, and not
// on-device.
bool moetOmzettenNaarM4a(bool heeftEigenRoute, bool online, const ZegwerkInstellingen& instellingen) {
    return online && !heeftEigenRoute && !instellingen.opToestel;
}

std::optional<std::string> limietMelding(const std::exception& fout) {
    const auto* h = dynamic_cast<const HerkenningsFout*>(&fout);
    // Only a `HerkenningsFout` of type `limietBereikt` that carries limit details gives a message;
    // any other exception gives none.
    if (!h || h->geval() != HerkenningsFout::Geval::limietBereikt || !h->limiet()) return std::nullopt;
    return h->limiet()->melding();
}

std::optional<std::string> limietMelding(std::exception_ptr fout) {
    if (!fout) return std::nullopt;
    try {
        // Rethrows to inspect the stored exception; one not derived from `std::exception` gives
        // none.
        std::rethrow_exception(fout);
    } catch (const std::exception& e) {
        return limietMelding(e);
    } catch (...) {
        return std::nullopt;
    }
}

// The map is keyed by local start of day and sorted ascending, so walking it in reverse puts the
// newest day first. Within a day notes are sorted newest first. Empty input returns before
// building a calendar.
std::vector<NotitieDag> groepeer(const std::vector<NotitieGegeven>& notities, const Kalender& kalender) {
    std::vector<NotitieDag> dagen;
    if (notities.empty()) return dagen;
    auto cal = maakKalender(kalender);
    std::map<double, std::vector<NotitieGegeven>> groepen;
    for (const NotitieGegeven& n : notities)
        groepen[beginVanDag(*cal, n.gemaakt.ms)].push_back(n);
    dagen.reserve(groepen.size());
    for (auto it = groepen.rbegin(); it != groepen.rend(); ++it) {
        std::stable_sort(it->second.begin(), it->second.end(), nieuwerEerst);
        dagen.push_back({Datum{it->first}, std::move(it->second)});
    }
    return dagen;
}

// Shows at most three dots, non-diary notes first. When there is a diary entry, notes get at most
// two dots so one diary dot always fits. For example, 5 notes and 0 diary entries give 3 note
// dots, 5 and 1 give 2 + 1, and 1 and 4 give 1 + 2. Meetings count as notes.
std::vector<NotitieSoort> stipjes(const std::vector<NotitieGegeven>& notities, Datum dag,
                                  const Kalender& kalender) {
    auto cal = maakKalender(kalender);
    const UDate doel = beginVanDag(*cal, dag.ms);
    std::size_t dagboek = 0;
    std::size_t overig = 0;
    for (const NotitieGegeven& n : notities) {
        if (beginVanDag(*cal, n.gemaakt.ms) != doel) continue;
        (n.soort == NotitieSoort::dagboek ? dagboek : overig) += 1;
    }
    const std::size_t notitieStippen = std::min(overig, dagboek >= 1 ? std::size_t{2} : std::size_t{3});
    const std::size_t dagboekStippen = std::min(dagboek, 3 - notitieStippen);
    std::vector<NotitieSoort> uit(notitieStippen, NotitieSoort::notitie);
    uit.insert(uit.end(), dagboekStippen, NotitieSoort::dagboek);
    return uit;
}

// The term is trimmed; an empty term or empty text gives no hits. A new `Zoeker` is built on every
// call.
std::vector<Bereik> treffers(std::string_view tekst, std::string_view zoekterm) {
    const std::string term = tekst::trimWitEnRegels(zoekterm);
    if (term.empty() || tekst.empty()) return {};
    return Zoeker(term).treffers(tekst);
}

// Only the first hit is used, and with no hit the whole text comes back. Context is counted in
// characters, and a negative value counts as 0. For example, "abcdefgh" with hit "de" (bytes 3–5)
// and context 1 gives "…cdef…".
std::string zoekFragment(std::string_view tekst, std::string_view zoekterm, int context) {
    const std::vector<Bereik> hits = treffers(tekst, zoekterm);
    if (hits.empty()) return std::string(tekst);
    const auto c = static_cast<std::size_t>(std::max(context, 0));

    // Byte offsets of the character boundaries, the end of the text included.
    std::vector<std::size_t> grenzen{0};
    for (const std::string& t : tekst::tekens(tekst))
        grenzen.push_back(grenzen.back() + t.size());
    const std::size_t aantal = grenzen.size() - 1;
    // The character that holds the hit's first byte, and the one after the hit's last byte.
    const std::size_t eersteTeken =
        static_cast<std::size_t>(std::upper_bound(grenzen.begin(), grenzen.end(), hits[0].begin) -
                                 grenzen.begin()) -
        1;
    const std::size_t naTeken = static_cast<std::size_t>(
        std::lower_bound(grenzen.begin(), grenzen.end(), hits[0].einde) - grenzen.begin());
    const std::size_t van = eersteTeken > c ? eersteTeken - c : 0;
    const std::size_t tot = std::min(aantal, naTeken + c);

    std::string uit;
    if (van > 0) uit += "\u2026";
    uit += tekst.substr(grenzen[van], grenzen[tot] - grenzen[van]);
    if (tot < aantal) uit += "\u2026";
    return uit;
}

// An empty term returns every note. Otherwise a note matches on its edited or its raw text, with
// one `Zoeker` reused for all notes. Results are newest first.
std::vector<NotitieGegeven> zoek(const std::vector<NotitieGegeven>& notities, std::string_view zoekterm) {
    const std::string term = tekst::trimWitEnRegels(zoekterm);
    std::vector<NotitieGegeven> uit;
    if (term.empty()) {
        uit = notities;
    } else {
        Zoeker zoeker(term);
        for (const NotitieGegeven& n : notities)
            if (!zoeker.treffers(n.tekst).empty() || !zoeker.treffers(n.ruweTekst).empty()) uit.push_back(n);
    }
    std::stable_sort(uit.begin(), uit.end(), nieuwerEerst);
    return uit;
}

// Lays out a month grid with weeks starting on Monday. ICU counts Sunday as 1, so (weekdag + 5) %
// 7 blanks come first: Monday gives 0 and Sunday 6. Each day cell holds that day's local start,
// and the grid is padded to whole weeks. For example, a 31-day month starting on Wednesday has 2
// blanks, 33 cells and 35 after padding. An ICU error gives an empty grid.
std::vector<std::optional<Datum>> maanddagen(Datum datum, const Kalender& kalender) {
    std::vector<std::optional<Datum>> cellen;
    auto cal = maakKalender(kalender);
    UErrorCode st = U_ZERO_ERROR;
    cal->setTime(datum.ms, st);
    cal->set(UCAL_DATE, 1);
    // Moves to the 1st of the month and then to its local start of day.
    const UDate begin = beginVanDag(*cal, cal->getTime(st));
    if (U_FAILURE(st)) return {};
    cal->setTime(begin, st);
    const int32_t weekdag = cal->get(UCAL_DAY_OF_WEEK, st);
    const int32_t dagen = cal->getActualMaximum(UCAL_DAY_OF_MONTH, st);
    if (U_FAILURE(st) || dagen < 1) return {};

    cellen.resize(static_cast<std::size_t>((weekdag + 5) % 7));
    for (int32_t d = 1; d <= dagen; ++d) {
        UErrorCode s = U_ZERO_ERROR;
        // Each day is added to the month start as calendar days, not 24-hour steps, so cells stay
        // on local days across clock changes.
        cal->setTime(begin, s);
        cal->add(UCAL_DATE, d - 1, s);
        const UDate cel = cal->getTime(s);
        // A day whose time ICU fails to compute becomes an empty cell.
        cellen.push_back(U_SUCCESS(s) ? std::optional<Datum>(Datum{cel}) : std::nullopt);
    }
    if (cellen.size() % 7 != 0) cellen.resize(cellen.size() + 7 - cellen.size() % 7);
    return cellen;
}

} // namespace NotitieLogica

} // namespace zegwerk
