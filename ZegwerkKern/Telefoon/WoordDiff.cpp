/*
 * Splits two texts into words at white space and gives each word a number by its comparison key.
 * Words with the same number then count as the same word. `Sleutelboek` hands out these numbers,
 * so both texts must be numbered by one instance. The span overload aligns the two number
 * sequences with a longest-common-subsequence table and walks it to emit equal, removed and added
 * words in text order. Empty inputs, or more word pairs than `maximumParen`, skip the table and
 * list all removed words before all added ones.
 */
#include "Telefoon/WoordDiff.h"

#include "Basis/Tekst.h"
#include "Verwerking/Tekenhulp.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zegwerk::WoordDiff {

namespace {

// ASCII white space: the space character and tab through carriage return (0x09–0x0D).
bool isWitByte(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Lower-cased, only letters, marks and numbers kept; a word of punctuation alone keys as itself.
std::string sleutel(const std::string& woord) {
    std::string klein = tekst::kleineLetters(woord);
    std::string uit;
    uit.reserve(klein.size());
    // ASCII fast path, keeping only letters and digits. For example, "Hallo," and "hallo" both key
    // as "hallo".
    if (tekenhulp::isAscii(klein)) {
        for (char c : klein)
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) uit += c;
    } else {
        // Outside ASCII, Unicode letters, marks and numbers are kept. NFC then makes composed and
        // decomposed spellings give the same key.
        constexpr uint32_t houden = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
        for (char32_t c : tekst::scalars(klein))
            if (U_GET_GC_MASK(static_cast<UChar32>(c)) & houden) uit += tekst::utf8(c);
        uit = tekst::nfc(uit);
    }
    // A word with nothing kept, such as "," or "—", keys as itself. So "," and "." still differ.
    if (uit.empty()) return tekenhulp::isAscii(woord) ? woord : tekst::nfc(woord);
    return uit;
}

} // namespace

// Walks the bytes: ASCII bytes one at a time, and any other lead byte decoded with U8_NEXT, which
// moves past the whole sequence. A malformed sequence gives a negative scalar, is treated as not
// white and stays inside the word.
std::vector<std::string> woorden(std::string_view s) {
    std::vector<std::string> uit;
    std::size_t i = 0, begin = 0;
    bool inWoord = false;
    while (i < s.size()) {
        std::size_t j = i;
        bool wit;
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            wit = isWitByte(c);
            j = i + 1;
        } else {
            UChar32 scalar;
            int32_t k = static_cast<int32_t>(i);
            U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), k, static_cast<int32_t>(s.size()), scalar);
            wit = scalar >= 0 && tekst::isWit(static_cast<char32_t>(scalar));
            j = static_cast<std::size_t>(k);
        }
        if (wit) {
            if (inWoord) uit.emplace_back(s.substr(begin, i - begin));
            inWoord = false;
        } else if (!inWoord) {
            inWoord = true;
            begin = i;
        }
        i = j;
    }
    // The last word has no white space after it, so it is added here.
    if (inWoord) uit.emplace_back(s.substr(begin));
    return uit;
}

// A new key gets the current map size as its number, so numbers run densely from 0. A key already
// seen, even in an earlier call, keeps its number.
std::vector<int32_t> Sleutelboek::nummers(const std::vector<std::string>& woorden) {
    std::vector<int32_t> uit;
    uit.reserve(woorden.size());
    for (const auto& w : woorden) {
        auto [it, nieuw] = nummers_.emplace(sleutel(w), static_cast<int32_t>(nummers_.size()));
        uit.push_back(it->second);
    }
    return uit;
}

std::vector<Deel> vergelijk(std::string_view ruw, std::string_view schoon) {
    const auto a = woorden(ruw);
    const auto b = woorden(schoon);
    const std::size_t n = a.size(), m = b.size();
    // Keys are made only when the alignment runs.
    if (n == 0 || m == 0 || static_cast<int64_t>(n) * static_cast<int64_t>(m) > maximumParen)
        return vergelijk(a, {}, b, {});
    Sleutelboek boek;
    const auto ka = boek.nummers(a);
    const auto kb = boek.nummers(b);
    return vergelijk(a, ka, b, kb);
}

std::vector<Deel> vergelijk(std::span<const std::string> a, std::span<const int32_t> ka,
                            std::span<const std::string> b, std::span<const int32_t> kb) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<Deel> uit;
    if (n == 0 && m == 0) return uit;
    uit.reserve(n + m);
    if (n == 0 || m == 0 || static_cast<int64_t>(n) * static_cast<int64_t>(m) > maximumParen) {
        for (const auto& w : a)
            uit.emplace_back(w, Soort::verwijderd);
        for (const auto& w : b)
            uit.emplace_back(w, Soort::toegevoegd);
        return uit;
    }

    // L(i, j) is the length of the longest common subsequence of a[i..] and b[j..]. Row n and
    // column m stay 0. The pair limit keeps the table at about 4 million int32 cells at most.
    const std::size_t breedte = m + 1;
    std::vector<int32_t> L((n + 1) * breedte, 0);
    auto at = [&](std::size_t i, std::size_t j) -> int32_t& { return L[i * breedte + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = ka[i] == kb[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));

    // Equal keys are emitted as `gelijk` with the later text's word. Otherwise the walk steps the
    // side that keeps the longer common subsequence; a tie removes first. Example: "de kat"
    // against "de hond" gives de gelijk, kat verwijderd, hond toegevoegd.
    std::size_t i = 0, j = 0;
    while (i < n) {
        if (j < m && ka[i] == kb[j]) {
            uit.emplace_back(b[j], Soort::gelijk);
            ++i;
            ++j;
        } else if (j < m && at(i + 1, j) < at(i, j + 1)) {
            uit.emplace_back(b[j], Soort::toegevoegd);
            ++j;
        } else {
            uit.emplace_back(a[i], Soort::verwijderd);
            ++i;
        }
    }
    // Words of the later text left over once the first text is used up are all additions.
    for (; j < m; ++j)
        uit.emplace_back(b[j], Soort::toegevoegd);
    return uit;
}

// An empty list has no changes.
bool heeftWijzigingen(const std::vector<Deel>& delen) {
    for (const auto& d : delen)
        if (d.soort != Soort::gelijk) return true;
    return false;
}

} // namespace zegwerk::WoordDiff
