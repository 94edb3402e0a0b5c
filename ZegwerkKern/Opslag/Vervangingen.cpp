#include "Opslag/Vervangingen.h"

#include "Basis/Tekst.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

// One case-insensitive alternation pattern over all variants, run by the regular-expression engine,
// costs about 100 ms on a ten-minute transcript with a few hundred variants: the engine tries every
// alternative at every word start. The variants therefore go into a trie of case-folded scalars and
// the text is walked once, with the same outcome as that pattern: a match starts where no letter,
// mark or number precedes and ends where none follows, one or more blanks or tabs stand between the
// words of a variant (never a line break), every other character is compared literally after full
// case folding, matches do not overlap, and among the variants that match at one position the first
// in order (longest, then by variant, then by term) wins.

namespace zegwerk::Vervangingen {

namespace {

struct Paar {
    std::string term;
    std::string variant; // words joined by one space
    std::size_t tekens = 0;
    std::string variantVolgorde; // NFC forms, for the ordering
    std::string termVolgorde;
};

// Decodes the scalar at byte offset i and moves i past it; an invalid sequence reads as U+FFFD.
inline char32_t volgende(std::string_view s, std::size_t& i) {
    if (static_cast<unsigned char>(s[i]) < 0x80) return static_cast<char32_t>(s[i++]);
    UChar32 c;
    auto j = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), j, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(j);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// The words of a variant, split at any white space.
std::vector<std::string_view> woordenVan(std::string_view s) {
    std::vector<std::string_view> woorden;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t hier = i;
        const char32_t c = volgende(s, i);
        if (c < 0x80 ? (c == U' ' || (c >= U'\t' && c <= U'\r')) : tekst::isWit(c)) {
            if (hier > begin) woorden.push_back(s.substr(begin, hier - begin));
            begin = i;
        }
    }
    if (s.size() > begin) woorden.push_back(s.substr(begin));
    return woorden;
}

// The words of a variant joined by one space.
std::string normaal(std::string_view variant) {
    std::string uit;
    for (auto woord : woordenVan(variant)) {
        if (!uit.empty()) uit += ' ';
        uit += woord;
    }
    return uit;
}

// Full case folding of one scalar, at most three scalars.
int vouw(char32_t c, char32_t (&uit)[3]) {
    if (c < 0x80) {
        uit[0] = (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
        return 1;
    }
    UChar in[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(in, n, static_cast<UChar32>(c));
    UChar gevouwen[8];
    UErrorCode st = U_ZERO_ERROR;
    const int32_t m = u_strFoldCase(gevouwen, 8, in, n, U_FOLD_CASE_DEFAULT, &st);
    if (U_FAILURE(st)) {
        uit[0] = c;
        return 1;
    }
    int aantal = 0;
    for (int32_t i = 0; i < m && aantal < 3;) {
        UChar32 d;
        U16_NEXT(gevouwen, i, m, d);
        uit[aantal++] = static_cast<char32_t>(d);
    }
    return aantal;
}

bool isBlank(char32_t c) {
    if (c < 0x80) return c == U' ' || c == U'\t';
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWoorddeel(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The edge for a run of blanks between two words of a variant.
constexpr char32_t blanken = 0xFFFFFFFF;

// A trie of the folded variants, its edges stored per node in order of the scalar they follow.
class Boom {
  public:
    static constexpr uint32_t wortel = 0;
    static constexpr uint32_t geen = UINT32_MAX;

    explicit Boom(const std::vector<Paar>& paren);

    uint32_t kind(uint32_t knoop, char32_t c) const {
        if (knoop == wortel && c < 0x80) return ascii_[c];
        const auto* b = randen_.data() + eersteRand_[knoop];
        const auto* e = randen_.data() + eersteRand_[knoop + 1];
        const auto* r = std::lower_bound(b, e, c, [](const Rand& x, char32_t t) { return x.teken < t; });
        return r != e && r->teken == c ? r->naar : geen;
    }
    // The first pair in order that ends at this node, or -1.
    int32_t paar(uint32_t knoop) const { return paar_[knoop]; }

  private:
    struct Rand {
        char32_t teken;
        uint32_t naar;
    };
    std::vector<Rand> randen_;
    std::vector<uint32_t> eersteRand_; // per node, and one past the last
    std::vector<int32_t> paar_;
    std::array<uint32_t, 0x80> ascii_{};
};

Boom::Boom(const std::vector<Paar>& paren) {
    // Folded keys of all pairs in one buffer.
    std::vector<char32_t> sleutels;
    std::vector<std::size_t> begin{0};
    std::size_t grootte = 0;
    for (const auto& p : paren)
        grootte += p.variant.size();
    sleutels.reserve(grootte);
    begin.reserve(paren.size() + 1);
    for (const auto& p : paren) {
        bool eerste = true;
        for (auto woord : woordenVan(p.variant)) {
            if (!eerste) sleutels.push_back(blanken);
            eerste = false;
            for (std::size_t j = 0; j < woord.size();) {
                char32_t g[3];
                const int n = vouw(volgende(woord, j), g);
                sleutels.insert(sleutels.end(), g, g + n);
            }
        }
        begin.push_back(sleutels.size());
    }
    auto sleutel = [&](std::size_t i) {
        return std::basic_string_view<char32_t>(sleutels.data() + begin[i], begin[i + 1] - begin[i]);
    };

    // In sorted order each key shares a prefix with the one before, so its nodes are that key's path
    // up to the shared length plus new nodes for the rest.
    std::vector<std::size_t> volgorde(paren.size());
    for (std::size_t i = 0; i < volgorde.size(); ++i)
        volgorde[i] = i;
    std::sort(volgorde.begin(), volgorde.end(), [&](std::size_t a, std::size_t b) {
        auto x = sleutel(a), y = sleutel(b);
        return x != y ? x < y : a < b;
    });
    struct NieuweRand {
        uint32_t van;
        char32_t teken;
    };
    std::vector<NieuweRand> gemaakt; // the edge into node k + 1
    gemaakt.reserve(sleutels.size());
    paar_.reserve(sleutels.size() + 1);
    paar_.assign(1, -1);
    std::vector<uint32_t> pad{wortel};
    std::basic_string_view<char32_t> vorige;
    for (std::size_t i : volgorde) {
        auto k = sleutel(i);
        std::size_t gedeeld = 0;
        while (gedeeld < k.size() && gedeeld < vorige.size() && k[gedeeld] == vorige[gedeeld])
            ++gedeeld;
        pad.resize(gedeeld + 1);
        for (std::size_t d = gedeeld; d < k.size(); ++d) {
            gemaakt.push_back({pad.back(), k[d]});
            pad.push_back(static_cast<uint32_t>(paar_.size()));
            paar_.push_back(-1);
        }
        auto& p = paar_[pad.back()];
        if (p < 0 || static_cast<int32_t>(i) < p) p = static_cast<int32_t>(i);
        vorige = k;
    }

    // Group the edges by their node; created in sorted order, each group is sorted by scalar.
    const std::size_t knopen = paar_.size();
    eersteRand_.assign(knopen + 1, 0);
    for (const auto& r : gemaakt)
        ++eersteRand_[r.van + 1];
    for (std::size_t k = 0; k < knopen; ++k)
        eersteRand_[k + 1] += eersteRand_[k];
    randen_.resize(gemaakt.size());
    std::vector<uint32_t> vrij(eersteRand_.begin(), eersteRand_.end() - 1);
    for (std::size_t e = 0; e < gemaakt.size(); ++e)
        randen_[vrij[gemaakt[e].van]++] = {gemaakt[e].teken, static_cast<uint32_t>(e + 1)};
    ascii_.fill(geen);
    for (uint32_t r = eersteRand_[wortel]; r < eersteRand_[wortel + 1]; ++r)
        if (randen_[r].teken < 0x80) ascii_[randen_[r].teken] = randen_[r].naar;
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char kleinAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive equality, without the Unicode machinery for the usual all-ASCII variant.
bool zelfdeZonderHoofdletters(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b))
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](char x, char y) { return kleinAscii(x) == kleinAscii(y); });
    return tekst::gelijkZonderHoofdletters(a, b);
}

// The pairs (term, variant) in the order in which they win: longest variant first, then by variant,
// then by term.
std::vector<Paar> verzamel(const TekstMap<std::vector<std::string>>& vervangingen) {
    std::vector<Paar> paren;
    std::size_t aantal = 0;
    for (const auto& [term, varianten] : vervangingen)
        aantal += varianten.size();
    paren.reserve(aantal);
    for (const auto& [term, varianten] : vervangingen) {
        for (const auto& v : varianten) {
            std::string variant = normaal(v);
            if (variant.empty() || zelfdeZonderHoofdletters(variant, term)) continue;
            Paar p;
            p.term = term;
            p.tekens = tekst::aantalTekens(variant);
            p.variantVolgorde = tekst::nfc(variant);
            p.termVolgorde = tekst::nfc(term);
            p.variant = std::move(variant);
            paren.push_back(std::move(p));
        }
    }
    std::sort(paren.begin(), paren.end(), [](const Paar& a, const Paar& b) {
        if (a.tekens != b.tekens) return a.tekens > b.tekens;
        if (a.variantVolgorde != b.variantVolgorde) return a.variantVolgorde < b.variantVolgorde;
        return a.termVolgorde < b.termVolgorde;
    });
    return paren;
}

} // namespace

std::string toegepast(std::string_view invoer, const TekstMap<std::vector<std::string>>& vervangingen,
                      TekstMap<int64_t>& perTerm) {
    const auto paren = verzamel(vervangingen);
    if (paren.empty()) return std::string(invoer);
    const Boom boom(paren);
    const std::size_t lengte = invoer.size();

    std::string uit;
    uit.reserve(lengte);
    std::size_t gekopieerd = 0; // bytes of the input already in `uit`
    std::size_t s = 0;
    bool naWoorddeel = false; // a letter, mark or number stands just before s
    while (s < lengte) {
        int32_t beste = -1;
        std::size_t einde = s;
        bool eindeNaWoorddeel = false;
        if (!naWoorddeel) {
            uint32_t knoop = Boom::wortel;
            for (std::size_t i = s; i < lengte && knoop != Boom::geen;) {
                std::size_t j = i;
                const char32_t c = volgende(invoer, j);
                bool woorddeel = false;
                if (isBlank(c)) {
                    knoop = boom.kind(knoop, blanken);
                    for (std::size_t k = j; k < lengte && isBlank(volgende(invoer, k));)
                        j = k;
                } else {
                    char32_t g[3];
                    const int n = vouw(c, g);
                    for (int k = 0; k < n && knoop != Boom::geen; ++k)
                        knoop = boom.kind(knoop, g[k]);
                    woorddeel = isWoorddeel(c);
                }
                i = j;
                if (knoop == Boom::geen) break;
                const int32_t p = boom.paar(knoop);
                if (p < 0 || (beste >= 0 && beste < p)) continue;
                std::size_t k = i;
                if (i == lengte || !isWoorddeel(volgende(invoer, k))) {
                    beste = p;
                    einde = i;
                    eindeNaWoorddeel = woorddeel;
                }
            }
        }
        if (beste < 0) {
            naWoorddeel = isWoorddeel(volgende(invoer, s));
            continue;
        }
        const auto& term = paren[static_cast<std::size_t>(beste)].term;
        uit.append(invoer.substr(gekopieerd, s - gekopieerd));
        uit += term;
        perTerm[term] += 1;
        gekopieerd = s = einde;
        naWoorddeel = eindeNaWoorddeel;
    }
    uit.append(invoer.substr(gekopieerd));
    return uit;
}

std::string toegepast(std::string_view invoer, const TekstMap<std::vector<std::string>>& vervangingen,
                      int64_t& aantal) {
    TekstMap<int64_t> perTerm;
    auto uit = toegepast(invoer, vervangingen, perTerm);
    for (const auto& [term, n] : perTerm)
        aantal += n;
    return uit;
}

} // namespace zegwerk::Vervangingen
