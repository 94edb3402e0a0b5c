#include "Telefoon/Schrijfwijze.h"

#include "Basis/Tekst.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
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

bool isWoordteken(char32_t c) {
    return tekst::isLetter(c) || tekst::isCijfer(c);
}
bool isTeken(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

const icu::Normalizer2& nfd() {
    static const icu::Normalizer2* n = [] {
        UErrorCode st = U_ZERO_ERROR;
        const icu::Normalizer2* uit = icu::Normalizer2::getNFDInstance(st);
        if (U_FAILURE(st)) throw std::runtime_error("ICU NFD niet beschikbaar");
        return uit;
    }();
    return *n;
}

// A text as a comparison key: every normalisation segment (a starter with its combining marks)
// decomposed, case-folded in full and decomposed again, so that equal keys mean equal without regard to
// case and up to canonical equivalence, as a case-insensitive search without a locale compares ("ß"
// and "SS" both give "ss"). The key remembers where each segment starts, in the key and in the text.
struct Sleutel {
    std::string sleutel;
    std::vector<int32_t>
        naarBron; // per key byte: the text's byte offset where a segment starts there, else -1

    explicit Sleutel(std::string_view s) {
        naarBron.reserve(s.size() + 1);
        const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
        const auto lengte = static_cast<int32_t>(s.size());
        int32_t i = 0;
        while (i < lengte) {
            const int32_t begin = i;
            UChar32 c;
            U8_NEXT(bytes, i, lengte, c);
            if (c >= 0 && c < 0x80 && (i >= lengte || bytes[i] < 0x80)) {
                // Plain ASCII followed by ASCII: a segment of its own, no ICU needed.
                voegToe(begin, std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c)));
                continue;
            }
            // The segment runs to the next code point that starts a new one.
            int32_t einde = i;
            while (einde < lengte) {
                int32_t j = einde;
                UChar32 d;
                U8_NEXT(bytes, j, lengte, d);
                if (d >= 0 && nfd().hasBoundaryBefore(d)) break;
                einde = j;
            }
            i = einde;
            UErrorCode st = U_ZERO_ERROR;
            auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data() + begin, einde - begin));
            auto stuk = nfd().normalize(u, st);
            stuk.foldCase(U_FOLD_CASE_DEFAULT);
            stuk = nfd().normalize(stuk, st);
            if (U_FAILURE(st)) throw std::runtime_error("ICU normaliseren mislukt");
            std::string utf8;
            stuk.toUTF8String(utf8);
            voegToe(begin, utf8);
        }
        naarBron.push_back(lengte);
    }

  private:
    void voegToe(int32_t bron, const std::string& stuk) {
        // Decomposing and folding never empty a segment; should it happen, the segment is left out.
        if (stuk.empty()) return;
        naarBron.push_back(bron);
        naarBron.insert(naarBron.end(), stuk.size() - 1, -1);
        sleutel += stuk;
    }
};

// The character before `begin`, read from its base when combining marks stand before it.
bool grensVoor(std::string_view s, int32_t begin) {
    int32_t i = begin;
    while (i > 0) {
        int32_t j = i;
        UChar32 c;
        U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, j, c);
        i = j;
        char32_t k = c < 0 ? 0xFFFD : static_cast<char32_t>(c);
        if (isTeken(k)) continue;
        return !isWoordteken(k);
    }
    return true;
}

// A mark right after the stretch would split a character; it is no boundary.
bool grensNa(std::string_view s, int32_t einde) {
    if (einde >= static_cast<int32_t>(s.size())) return true;
    int32_t j = einde;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), j, static_cast<int32_t>(s.size()), c);
    char32_t k = c < 0 ? 0xFFFD : static_cast<char32_t>(c);
    return !isWoordteken(k) && !isTeken(k);
}

struct Treffer {
    int32_t begin;
    int32_t einde;
    std::size_t term;
};

} // namespace

std::string Schrijfwijze::hersteld(std::string_view tekst, const std::vector<std::string>& woorden,
                                   int64_t& aantalAanpassingen) {
    aantalAanpassingen = 0;
    if (tekst.empty() || woorden.empty()) return std::string(tekst);

    std::vector<Treffer> treffers;
    try {
        std::optional<Sleutel> t;
        for (std::size_t i = 0; i < woorden.size(); ++i) {
            if (woorden[i].empty() || !heeftBinnenhoofdletter(woorden[i])) continue;
            if (!t) t.emplace(tekst);
            const std::string term = Sleutel(woorden[i]).sleutel;
            if (term.empty()) continue;
            std::size_t vanaf = 0;
            while (true) {
                auto pos = t->sleutel.find(term, vanaf);
                if (pos == std::string::npos) break;
                const int32_t begin = t->naarBron[pos];
                const int32_t einde = t->naarBron[pos + term.size()];
                if (begin < 0 || einde < 0) {
                    // Starts or ends inside a character: not an occurrence, so it hides nothing.
                    vanaf = pos + 1;
                    continue;
                }
                // The stretch keeps its own length, which may differ from the term's ("ß" and "SS").
                if (grensVoor(tekst, begin) && grensNa(tekst, einde)) treffers.push_back({begin, einde, i});
                vanaf = pos + term.size();
            }
        }
    } catch (...) {
        return std::string(tekst);
    }
    if (treffers.empty()) return std::string(tekst);

    std::stable_sort(treffers.begin(), treffers.end(), [](const Treffer& a, const Treffer& b) {
        if (a.begin != b.begin) return a.begin < b.begin;
        return a.einde > b.einde;
    });

    std::string uit;
    uit.reserve(tekst.size() + 16);
    int32_t cursor = 0;
    for (const auto& h : treffers) {
        if (h.begin < cursor) continue;
        uit.append(tekst.substr(cursor, h.begin - cursor));
        auto stuk = tekst.substr(h.begin, h.einde - h.begin);
        if (tekst::gelijk(stuk, woorden[h.term])) {
            uit.append(stuk);
        } else {
            uit.append(woorden[h.term]);
            ++aantalAanpassingen;
        }
        cursor = h.einde;
    }
    uit.append(tekst.substr(cursor));
    return uit;
}

std::string Schrijfwijze::hersteld(std::string_view tekst, const std::vector<std::string>& woorden) {
    int64_t aantal = 0;
    return hersteld(tekst, woorden, aantal);
}

} // namespace zegwerk
