#include "Telefoon/Schrijfwijze.h"

#include "Basis/Tekst.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/usearch.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zegwerk {

namespace {

// Only terms with a capital after their first letter have a writing of their own to enforce.
bool heeftBinnenhoofdletter(std::string_view term) {
    bool eerste = true;
    for (char32_t c : tekst::scalars(term)) {
        if (!tekst::isLetter(c)) continue;
        if (!eerste && tekst::isHoofdletter(c)) return true;
        eerste = false;
    }
    return false;
}

bool isWoordteken(UChar32 c) {
    return tekst::isLetter(static_cast<char32_t>(c)) || tekst::isCijfer(static_cast<char32_t>(c));
}

bool isTeken(UChar32 c) {
    auto soort = U_GET_GC_MASK(c);
    return (soort & U_GC_M_MASK) != 0;
}

// The character before `begin`, read from its base when combining marks follow it.
bool grensVoor(const icu::UnicodeString& t, int32_t begin) {
    int32_t i = begin;
    while (i > 0) {
        UChar32 c = t.char32At(i - 1);
        i = t.moveIndex32(i, -1);
        if (isTeken(c)) continue;
        return !isWoordteken(c);
    }
    return true;
}

// A mark right after the stretch would split a character; it is no boundary.
bool grensNa(const icu::UnicodeString& t, int32_t einde) {
    if (einde >= t.length()) return true;
    UChar32 c = t.char32At(einde);
    return !isWoordteken(c) && !isTeken(c);
}

struct Treffer {
    int32_t begin;
    int32_t einde;
    std::size_t term;
};

// Case-insensitive and accent-sensitive without a locale, as full case folding compares: the root
// collator at primary strength finds candidates (it also matches "ß" with "ss", which the secondary
// level would not), and folding decides. One searcher serves every term.
class Zoeker {
  public:
    explicit Zoeker(const icu::UnicodeString& tekst) : tekst_(tekst) {
        UErrorCode st = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), st));
        if (U_FAILURE(st)) throw std::runtime_error("ICU collator niet beschikbaar");
        collator_->setStrength(icu::Collator::PRIMARY);
    }
    ~Zoeker() {
        if (zoeker_) usearch_close(zoeker_);
    }
    Zoeker(const Zoeker&) = delete;
    Zoeker& operator=(const Zoeker&) = delete;

    // Calls `gevonden(begin, einde)` for each occurrence in turn, never overlapping.
    template <class F>
    void zoek(const icu::UnicodeString& patroon, const std::string& gevouwen, F&& gevonden) {
        UErrorCode st = U_ZERO_ERROR;
        if (!zoeker_) {
            zoeker_ = usearch_openFromCollator(patroon.getBuffer(), patroon.length(), tekst_.getBuffer(),
                                               tekst_.length(), collator_->toUCollator(), nullptr, &st);
        } else {
            usearch_setPattern(zoeker_, patroon.getBuffer(), patroon.length(), &st);
        }
        if (U_FAILURE(st)) throw std::runtime_error("ICU zoeken niet beschikbaar");
        int32_t vanaf = 0;
        while (vanaf < tekst_.length()) {
            int32_t begin = usearch_following(zoeker_, vanaf, &st);
            if (U_FAILURE(st) || begin == USEARCH_DONE) return;
            int32_t einde = begin + usearch_getMatchedLength(zoeker_);
            std::string stuk;
            tekst_.tempSubStringBetween(begin, einde).toUTF8String(stuk);
            if (einde > begin && tekst::gelijk(tekst::vouw(stuk), gevouwen)) {
                gevonden(begin, einde);
                vanaf = einde;
            } else {
                // Not the term in another case (an accent differs): no occurrence, so it hides nothing.
                vanaf = tekst_.moveIndex32(begin, 1);
            }
        }
    }

  private:
    const icu::UnicodeString& tekst_;
    std::unique_ptr<icu::Collator> collator_;
    UStringSearch* zoeker_ = nullptr;
};

} // namespace

std::string Schrijfwijze::hersteld(std::string_view tekst, const std::vector<std::string>& woorden,
                                   int64_t& aantalAanpassingen) {
    aantalAanpassingen = 0;
    if (tekst.empty() || woorden.empty()) return std::string(tekst);

    std::vector<std::size_t> termen;
    for (std::size_t i = 0; i < woorden.size(); ++i)
        if (!woorden[i].empty() && heeftBinnenhoofdletter(woorden[i])) termen.push_back(i);
    if (termen.empty()) return std::string(tekst);

    const auto t =
        icu::UnicodeString::fromUTF8(icu::StringPiece(tekst.data(), static_cast<int32_t>(tekst.size())));
    std::vector<icu::UnicodeString> patronen(woorden.size());
    std::vector<Treffer> treffers;
    try {
        Zoeker zoeker(t);
        for (std::size_t i : termen) {
            patronen[i] = icu::UnicodeString::fromUTF8(
                icu::StringPiece(woorden[i].data(), static_cast<int32_t>(woorden[i].size())));
            // The stretch found keeps its own length, which may differ from the term's ("ß" and "SS").
            zoeker.zoek(patronen[i], tekst::vouw(woorden[i]), [&](int32_t begin, int32_t einde) {
                if (grensVoor(t, begin) && grensNa(t, einde)) treffers.push_back({begin, einde, i});
            });
        }
    } catch (...) {
        return std::string(tekst);
    }
    if (treffers.empty()) return std::string(tekst);

    std::stable_sort(treffers.begin(), treffers.end(), [](const Treffer& a, const Treffer& b) {
        if (a.begin != b.begin) return a.begin < b.begin;
        return a.einde > b.einde;
    });

    icu::UnicodeString uit;
    int32_t cursor = 0;
    for (const auto& h : treffers) {
        if (h.begin < cursor) continue;
        uit.append(t, cursor, h.begin - cursor);
        icu::UnicodeString stuk(t, h.begin, h.einde - h.begin);
        std::string stukUtf8;
        stuk.toUTF8String(stukUtf8);
        if (tekst::gelijk(stukUtf8, woorden[h.term])) {
            uit.append(stuk);
        } else {
            uit.append(patronen[h.term]);
            ++aantalAanpassingen;
        }
        cursor = h.einde;
    }
    uit.append(t, cursor, t.length() - cursor);
    std::string resultaat;
    uit.toUTF8String(resultaat);
    return resultaat;
}

std::string Schrijfwijze::hersteld(std::string_view tekst, const std::vector<std::string>& woorden) {
    int64_t aantal = 0;
    return hersteld(tekst, woorden, aantal);
}

} // namespace zegwerk
