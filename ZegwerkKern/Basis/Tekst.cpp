/*
 * Unicode text handling over UTF-8 strings, built on ICU: grapheme segmentation, trimming,
 * normalisation, case mapping, scalar properties, UTF-8 encoding and checking, and a regex
 * wrapper. Segmentation runs a per-thread character BreakIterator over a UText that reads the
 * UTF-8 bytes directly, so boundaries come out as byte offsets; each user detaches the text
 * afterwards. Many functions take an ASCII shortcut where ICU's result would equal the plain
 * bytes. A Patroon is compiled once, and each search builds its own Zoeker, so searching keeps no
 * state in the shared pattern.
 */
#include "Basis/Tekst.h"

#include "Basis/Grafemen.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <stdexcept>

namespace zegwerk::tekst {

// Uses the root locale's character rules and throws rather than returning null, so callers may
// dereference the result.
std::unique_ptr<icu::BreakIterator> maakGrafeemIterator() {
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> b(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
    if (U_FAILURE(st)) throw std::runtime_error("ICU grafeemgrenzen niet beschikbaar");
    return b;
}

namespace {

icu::UnicodeString naarIcu(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string vanIcu(const icu::UnicodeString& u) {
    std::string uit;
    u.toUTF8String(uit);
    return uit;
}

// Decodes one scalar at byte offset i; an invalid sequence yields U+FFFD and advances one byte.
char32_t volgende(std::string_view s, std::size_t& i) {
    UChar32 c;
    int32_t j = static_cast<int32_t>(i);
    // U8_NEXT moves j past the sequence, or past one byte when it is invalid, and sets c negative
    // on error.
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), j, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(j);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

char32_t vorige(std::string_view s, std::size_t& i) {
    UChar32 c;
    int32_t j = static_cast<int32_t>(i);
    // Walks back from i to the start of the previous sequence, stopping no lower than offset 0.
    U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, j, c);
    i = static_cast<std::size_t>(j);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool isSpatie(char32_t c) {
    // Tab plus the Zs category; line breaks are not Zs, so trimSpaties keeps them.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Trims the front by scalars, then the back, never past the front mark. For example, "  a " gives
// b=2 and e=3, so the result is "a". An all-matching string gives b == size, and the result is
// empty.
template <class Pred> std::string trim(std::string_view s, Pred hoort) {
    std::size_t b = 0;
    while (b < s.size()) {
        std::size_t j = b;
        if (!hoort(volgende(s, j))) break;
        b = j;
    }
    std::size_t e = s.size();
    while (e > b) {
        std::size_t j = e;
        if (!hoort(vorige(s, j))) break;
        e = j;
    }
    return std::string(s.substr(b, e - b));
}

const icu::Normalizer2& nfcNormalizer() {
    UErrorCode st = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(st);
    if (U_FAILURE(st)) throw std::runtime_error("ICU NFC niet beschikbaar");
    return *n;
}

const icu::Normalizer2& nfdNormalizer() {
    UErrorCode st = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(st);
    if (U_FAILURE(st)) throw std::runtime_error("ICU NFD niet beschikbaar");
    return *n;
}

bool alleenAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Closes the UText when the scope ends, on every return path.
struct UTextGesloten {
    UText* ut = nullptr;
    ~UTextGesloten() {
        if (ut) utext_close(ut);
    }
};

// Passing nullptr makes ICU allocate a new UText; it reads s in place, so s must outlive it.
UText* openUtf8(UText* hergebruik, std::string_view s, UErrorCode& st) {
    return utext_openUTF8(hergebruik, s.data(), static_cast<int64_t>(s.size()), &st);
}

icu::BreakIterator& grafemen() {
    // Thread-local because a BreakIterator keeps its position and text, and would race if shared.
    thread_local std::unique_ptr<icu::BreakIterator> bi = maakGrafeemIterator();
    return *bi;
}

std::vector<std::size_t> grafeemGrenzen(std::string_view s) {
    std::vector<std::size_t> grenzen;
    // An empty string has the single boundary 0, which keeps size()-1 equal to zero characters for
    // callers.
    if (s.empty()) {
        grenzen.push_back(0);
        return grenzen;
    }
    UErrorCode st = U_ZERO_ERROR;
    UTextGesloten t;
    t.ut = openUtf8(nullptr, s, st);
    auto& bi = grafemen();
    bi.setText(t.ut, st);
    // Starts at 0 and ends at s.size(), so n characters give n+1 boundaries.
    for (int32_t p = bi.first(); p != icu::BreakIterator::DONE; p = bi.next())
        grenzen.push_back(static_cast<std::size_t>(p));
    // Leave no dangling text in the thread's iterator.
    bi.setText(icu::UnicodeString());
    return grenzen;
}

} // namespace

std::string trimSpaties(std::string_view s) {
    return trim(s, isSpatie);
}

std::string trimWitEnRegels(std::string_view s) {
    return trim(s, [](char32_t c) { return isSpatie(c) || isRegeleinde(c); });
}

std::size_t aantalTekens(std::string_view s) {
    // For ASCII, each byte is its own grapheme, except CR LF, which forms one cluster; this skips
    // ICU. For example, "a\r\nb" is 4 bytes and 3 characters.
    if (alleenAscii(s)) {
        // CR LF is one character; every other ASCII byte is one.
        std::size_t n = s.size();
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == '\r' && s[i + 1] == '\n') --n;
        return n;
    }
    return grafeemGrenzen(s).size() - 1;
}

std::string eersteTekens(std::string_view s, std::size_t n) {
    auto g = grafeemGrenzen(s);
    // Asking for as many characters as there are, or more, returns the whole string. For example,
    // with "abc" the boundaries are {0,1,2,3}, so n=2 cuts at g[2]=2 and gives "ab".
    if (n + 1 >= g.size()) return std::string(s);
    return std::string(s.substr(0, g[n]));
}

std::string laatsteTekens(std::string_view s, std::size_t n) {
    auto g = grafeemGrenzen(s);
    if (n + 1 >= g.size()) return std::string(s);
    // Counts boundaries from the end. With "abc" and n=1, g[3-1]=2, which gives "c".
    return std::string(s.substr(g[g.size() - 1 - n]));
}

std::vector<std::size_t> tekenGrenzen(std::string_view s) {
    return grafeemGrenzen(s);
}

std::optional<std::string_view> zoekTeken(std::string_view s,
                                          const std::function<bool(std::string_view)>& stop) {
    if (s.empty()) return std::nullopt;
    // An iterator of its own, so a caller in the middle of grafeemGrenzen on this thread is not disturbed.
    thread_local std::unique_ptr<icu::BreakIterator> bi(grafemen().clone());
    UErrorCode st = U_ZERO_ERROR;
    UTextGesloten t;
    t.ut = openUtf8(nullptr, s, st);
    bi->setText(t.ut, st);
    // Detaches the text on every exit, including when stop throws, so the iterator never keeps a
    // view of s.
    struct Loslaten {
        icu::BreakIterator& b;
        ~Loslaten() { b.setText(icu::UnicodeString()); }
    } loslaten{*bi};
    int32_t begin = bi->first();
    // Each step takes the bytes between two neighbouring boundaries as one character.
    for (int32_t p = bi->next(); p != icu::BreakIterator::DONE; p = bi->next()) {
        auto b = static_cast<std::size_t>(begin);
        auto teken = s.substr(b, static_cast<std::size_t>(p) - b);
        if (stop(teken)) return teken;
        begin = p;
    }
    return std::nullopt;
}

std::vector<std::string> tekens(std::string_view s) {
    std::vector<std::string> uit;
    auto g = grafeemGrenzen(s);
    for (std::size_t i = 0; i + 1 < g.size(); ++i)
        uit.emplace_back(s.substr(g[i], g[i + 1] - g[i]));
    return uit;
}

std::size_t aantalScalars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        volgende(s, i);
        ++n;
    }
    return n;
}

std::string nfc(std::string_view s) {
    if (alleenAscii(s)) return std::string(s);
    UErrorCode st = U_ZERO_ERROR;
    auto u = naarIcu(s);
    const auto& n = nfcNormalizer();
    // Already-normalised text is returned as is, skipping the conversion back; the status is reset
    // before normalize reuses it.
    if (n.isNormalized(u, st) && U_SUCCESS(st)) return std::string(s);
    st = U_ZERO_ERROR;
    return vanIcu(n.normalize(u, st));
}

std::string nfd(std::string_view s) {
    if (alleenAscii(s)) return std::string(s);
    UErrorCode st = U_ZERO_ERROR;
    return vanIcu(nfdNormalizer().normalize(naarIcu(s), st));
}

bool gelijk(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII is its own NFC form, so two unequal ASCII strings can never be equivalent.
    if (alleenAscii(a) && alleenAscii(b)) return false;
    return nfc(a) == nfc(b);
}

bool gelijk(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!gelijk(a[i], b[i])) return false;
    return true;
}

bool CanoniekeVolgorde::operator()(std::string_view a, std::string_view b) const {
    // Mixed or non-ASCII pairs compare by their NFC bytes, so equivalent spellings compare equal
    // under this ordering.
    if (alleenAscii(a) && alleenAscii(b)) return a < b;
    return nfc(a) < nfc(b);
}

std::string kleineLetters(std::string_view s) {
    // The ASCII shortcut only maps A–Z, which matches ICU's root lowercasing for ASCII input.
    if (alleenAscii(s)) {
        std::string uit(s);
        for (char& c : uit)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return uit;
    }
    auto u = naarIcu(s);
    // Full mapping in the root locale, so the byte length may change.
    u.toLower(icu::Locale::getRoot());
    return vanIcu(u);
}

std::string hoofdletters(std::string_view s) {
    auto u = naarIcu(s);
    u.toUpper(icu::Locale::getRoot());
    return vanIcu(u);
}

std::string vouw(std::string_view s) {
    auto u = naarIcu(s);
    u.foldCase(U_FOLD_CASE_DEFAULT);
    // Folds first and then normalises to NFC, so canonically equivalent texts of different case
    // fold to the same bytes.
    return nfc(vanIcu(u));
}

bool gelijkZonderHoofdletters(std::string_view a, std::string_view b) {
    return vouw(a) == vouw(b);
}

bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c));
}
bool isCijfer(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}
bool isHoofdletter(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}
bool isKleineLetter(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}
bool isWit(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool isRegeleinde(char32_t c) {
    // LF, VT, FF, CR, NEL and the line and paragraph separators.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
bool isLeesteken(char32_t c) {
    return u_ispunct(static_cast<UChar32>(c));
}

std::optional<char32_t> eersteScalar(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::size_t i = 0;
    return volgende(s, i);
}

std::optional<char32_t> laatsteScalar(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::size_t i = s.size();
    return vorige(s, i);
}

std::vector<char32_t> scalars(std::string_view s) {
    std::vector<char32_t> uit;
    // One scalar takes at least one byte, so s.size() is an upper bound on the count.
    uit.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        uit.push_back(volgende(s, i));
    return uit;
}

std::string utf8(char32_t c) {
    char buf[4];
    int32_t n = 0;
    UBool fout = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, static_cast<UChar32>(c), fout);
    // U8_APPEND refuses surrogates and values above U+10FFFF; these become the fixed replacement
    // sequence instead of bytes.
    if (fout) return "\xEF\xBF\xBD";
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string utf8(const std::vector<char32_t>& cs) {
    std::string uit;
    for (char32_t c : cs)
        uit += utf8(c);
    return uit;
}

bool isGeldigeUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        UChar32 c;
        int32_t j = static_cast<int32_t>(i);
        U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), j, static_cast<int32_t>(s.size()), c);
        // U8_NEXT gives a negative c for any invalid sequence, so the scan stops at the first one.
        if (c < 0) return false;
        i = static_cast<std::size_t>(j);
    }
    return true;
}

std::string repareerUtf8(std::string_view s) {
    if (isGeldigeUtf8(s)) return std::string(s);
    std::string uit;
    for (std::size_t i = 0; i < s.size();)
        uit += utf8(volgende(s, i));
    return uit;
}

std::string eersteHoofdletter(std::string_view s) {
    auto g = grafeemGrenzen(s);
    // Fewer than two boundaries means an empty string.
    if (g.size() < 2) return std::string(s);
    // Only the first cluster is upper-cased, and its length may grow: with full mapping, "ß"
    // becomes "SS".
    return hoofdletters(s.substr(0, g[1])) + std::string(s.substr(g[1]));
}

std::vector<std::string> splits(std::string_view s, std::string_view scheiding) {
    std::vector<std::string> uit;
    // An empty separator would match everywhere, so the whole string is returned as one piece.
    if (scheiding.empty()) {
        uit.emplace_back(s);
        return uit;
    }
    std::size_t b = 0;
    for (;;) {
        // Pieces keep empty parts: splitting "a,,b" on "," gives {"a","","b"}, and an empty s
        // gives {""}.
        auto p = s.find(scheiding, b);
        if (p == std::string_view::npos) {
            uit.emplace_back(s.substr(b));
            return uit;
        }
        uit.emplace_back(s.substr(b, p - b));
        b = p + scheiding.size();
    }
}

std::string voegSamen(const std::vector<std::string>& delen, std::string_view scheiding) {
    std::string uit;
    for (std::size_t i = 0; i < delen.size(); ++i) {
        if (i) uit += scheiding;
        uit += delen[i];
    }
    return uit;
}

// ---------------------------------------------------------------------------------------------
// Patroon

struct Patroon::Impl {
    std::unique_ptr<icu::RegexPattern> patroon;
};

std::optional<std::string_view> Patroon::Treffer::groep(std::string_view bron, std::size_t n) const {
    if (n == 0) return tekst(bron);
    // Group n is stored at n-1; a number past the pattern's groups, or a group that took no part
    // in the match, gives none.
    if (n > groepen.size() || !groepen[n - 1]) return std::nullopt;
    auto [b, e] = *groepen[n - 1];
    return bron.substr(b, e - b);
}

Patroon::Patroon(std::string_view icuPatroon, unsigned vlaggen) : impl_(std::make_unique<Impl>()) {
    uint32_t v = 0;
    if (vlaggen & zonderHoofdletters) v |= UREGEX_CASE_INSENSITIVE;
    if (vlaggen & punt_alles) v |= UREGEX_DOTALL;
    if (vlaggen & meerRegels) v |= UREGEX_MULTILINE;
    UErrorCode st = U_ZERO_ERROR;
    UParseError pe;
    impl_->patroon.reset(icu::RegexPattern::compile(naarIcu(icuPatroon), v, pe, st));
    // A syntax error throws with the pattern text, so a Patroon never holds a null pattern.
    if (U_FAILURE(st)) throw std::invalid_argument("ongeldig patroon: " + std::string(icuPatroon));
}

Patroon::~Patroon() = default;
Patroon::Patroon(Patroon&&) noexcept = default;
Patroon& Patroon::operator=(Patroon&&) noexcept = default;

namespace {

// A matcher over the UTF-8 bytes themselves, so that indices are byte offsets.
struct Zoeker {
    // Declared before m, so m is destroyed first while the UText it reads is still open.
    UTextGesloten tekst;
    std::unique_ptr<icu::RegexMatcher> m;
    Zoeker(const icu::RegexPattern& p, std::string_view s) {
        UErrorCode st = U_ZERO_ERROR;
        tekst.ut = openUtf8(nullptr, s, st);
        m.reset(p.matcher(st));
        if (U_FAILURE(st) || !m) throw std::runtime_error("ICU regex niet beschikbaar");
        m->reset(tekst.ut);
    }
    Patroon::Treffer treffer() const {
        UErrorCode st = U_ZERO_ERROR;
        Patroon::Treffer t;
        t.begin = static_cast<std::size_t>(m->start64(st));
        t.einde = static_cast<std::size_t>(m->end64(st));
        int32_t n = m->groupCount();
        t.groepen.reserve(static_cast<std::size_t>(n));
        for (int32_t g = 1; g <= n; ++g) {
            int64_t b = m->start64(g, st);
            // A negative start means the group took no part in this match.
            if (b < 0) {
                t.groepen.emplace_back(std::nullopt);
            } else {
                t.groepen.emplace_back(
                    std::make_pair(static_cast<std::size_t>(b), static_cast<std::size_t>(m->end64(g, st))));
            }
        }
        return t;
    }
};

} // namespace

bool Patroon::bevat(std::string_view s) const {
    return eerste(s).has_value();
}

bool Patroon::komtGeheelOvereen(std::string_view s) const {
    Zoeker z(*impl_->patroon, s);
    UErrorCode st = U_ZERO_ERROR;
    return z.m->matches(st) && U_SUCCESS(st);
}

std::optional<Patroon::Treffer> Patroon::eerste(std::string_view s, std::size_t vanaf) const {
    Zoeker z(*impl_->patroon, s);
    UErrorCode st = U_ZERO_ERROR;
    if (vanaf > 0) {
        // Moves the search start to byte offset vanaf; an offset past the end fails and gives no
        // match.
        z.m->reset(static_cast<int64_t>(vanaf), st);
        if (U_FAILURE(st)) return std::nullopt;
    }
    if (!z.m->find()) return std::nullopt;
    return z.treffer();
}

std::vector<Patroon::Treffer> Patroon::alle(std::string_view s) const {
    std::vector<Patroon::Treffer> uit;
    Zoeker z(*impl_->patroon, s);
    while (z.m->find())
        uit.push_back(z.treffer());
    return uit;
}

std::string Patroon::vervang(std::string_view s,
                             const std::function<std::string(const Treffer&)>& door) const {
    std::string uit;
    std::size_t pos = 0;
    Zoeker z(*impl_->patroon, s);
    while (z.m->find()) {
        auto t = z.treffer();
        // Copies the unmatched text between the previous match's end and this match's start.
        uit.append(s.substr(pos, t.begin - pos));
        uit += door(t);
        pos = t.einde;
    }
    // Copies the text after the last match, or the whole string when nothing matched.
    uit.append(s.substr(pos));
    return uit;
}

std::string Patroon::vervangLetterlijk(std::string_view s, std::string_view door) const {
    std::string d(door);
    return vervang(s, [&](const Treffer&) { return d; });
}

std::string Patroon::letterlijk(std::string_view s) {
    // \Q...\E breaks on a literal "\E", so escape each metacharacter instead.
    static constexpr std::string_view meta = "\\^$.|?*+()[]{}/-#&~ ";
    std::string uit;
    uit.reserve(s.size() * 2);
    for (char c : s) {
        // Prefixes each listed byte with a backslash; UTF-8 bytes above ASCII never match and are
        // copied unchanged.
        if (meta.find(c) != std::string_view::npos) uit += '\\';
        uit += c;
    }
    return uit;
}

} // namespace zegwerk::tekst
