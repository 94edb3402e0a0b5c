/*
 * Classifies and walks the user-perceived characters of UTF-8 keyboard text. Single ASCII bytes
 * take quick paths, while other characters are tested by their first scalar through ICU properties
 * and the text helpers. Achteruit steps back one grapheme cluster at a time. It uses the thread's
 * single ICU break iterator only when a non-ASCII byte is involved, binding the text to it once
 * per walk. laatsteTeken, beginVanLaatste and eindigtOp build on that walk.
 */
#include "Telefoon/Toetstekens.h"

#include "Basis/Grafemen.h"
#include "Basis/Tekst.h"
#include "Verwerking/Tekenhulp.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>
#include <stdexcept>

namespace zegwerk::toetstekens {

namespace {

bool ascii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

icu::BreakIterator& iterator() {
    // Made once per thread and shared by every Achteruit on that thread.
    thread_local std::unique_ptr<icu::BreakIterator> bi = tekst::maakGrafeemIterator();
    return *bi;
}

std::optional<char32_t> eerste(std::string_view teken) {
    return tekst::eersteScalar(teken);
}

} // namespace

bool isLetter(std::string_view teken) {
    // A one-byte character is judged as ASCII only; a multi-byte one by the Alphabetic property of
    // its first scalar.
    if (teken.size() == 1) {
        char c = teken[0];
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    auto c = eerste(teken);
    return c && u_hasBinaryProperty(static_cast<UChar32>(*c), UCHAR_ALPHABETIC);
}

bool isGetal(std::string_view teken) {
    if (teken.size() == 1) return teken[0] >= '0' && teken[0] <= '9';
    auto c = eerste(teken);
    return c && tekenhulp::isNumeriek(*c);
}

bool isApostrofOfStreep(std::string_view teken) {
    return teken == "'" || teken == "-" || teken == "\xE2\x80\x99";
}

bool isWoordteken(std::string_view teken) {
    return isLetter(teken) || isGetal(teken) || isApostrofOfStreep(teken);
}

bool isHoofdletter(std::string_view teken) {
    if (teken.size() == 1) return teken[0] >= 'A' && teken[0] <= 'Z';
    if (teken.empty()) return false;
    // A single scalar uses the scalar test. A longer cluster is upper case when upper-casing
    // leaves it equal and lower-casing changes it, so a cluster without case is neither.
    if (tekst::aantalScalars(teken) == 1 && tekst::isHoofdletter(*eerste(teken))) return true;
    return tekst::gelijk(tekst::hoofdletters(teken), teken) &&
           !tekst::gelijk(tekst::kleineLetters(teken), teken);
}

bool isKleineLetter(std::string_view teken) {
    if (teken.size() == 1) return teken[0] >= 'a' && teken[0] <= 'z';
    if (teken.empty()) return false;
    if (tekst::aantalScalars(teken) == 1 && tekst::isKleineLetter(*eerste(teken))) return true;
    return tekst::gelijk(tekst::kleineLetters(teken), teken) &&
           !tekst::gelijk(tekst::hoofdletters(teken), teken);
}

bool isWit(std::string_view teken) {
    // Empty text has no first scalar and is not white space.
    auto c = eerste(teken);
    return c && tekst::isWit(*c);
}

bool isRegeleinde(std::string_view teken) {
    auto c = eerste(teken);
    return c && tekst::isRegeleinde(*c);
}

Achteruit::Achteruit(std::string_view s) : s_(s), pos_(s.size()) {}

Achteruit::~Achteruit() {
    // Leave no dangling text in the thread's iterator.
    if (icu_) iterator().setText(icu::UnicodeString());
}

std::string_view Achteruit::vorige() {
    if (pos_ == 0) return {};
    std::size_t begin;
    // An ASCII character after an ASCII one always ends a cluster, except for CR LF.
    if (ascii(s_[pos_ - 1]) && (pos_ == 1 || ascii(s_[pos_ - 2]))) {
        begin = pos_ - 1;
        if (pos_ >= 2 && s_[pos_ - 1] == '\n' && s_[pos_ - 2] == '\r') begin = pos_ - 2;
    } else {
        auto& bi = iterator();
        // The text is bound to the thread's iterator only on the first non-ASCII step, so an
        // all-ASCII tail is never segmented by ICU; the destructor then unbinds it.
        if (!icu_) {
            UErrorCode st = U_ZERO_ERROR;
            UText* ut = utext_openUTF8(nullptr, s_.data(), static_cast<int64_t>(s_.size()), &st);
            bi.setText(ut, st);
            utext_close(ut); // the iterator keeps its own clone
            icu_ = true;
        }
        // preceding gives the last boundary before pos_; DONE is taken as the start of the text.
        int32_t p = bi.preceding(static_cast<int32_t>(pos_));
        begin = p == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(p);
    }
    auto uit = s_.substr(begin, pos_ - begin);
    pos_ = begin;
    return uit;
}

std::string_view laatsteTeken(std::string_view s) {
    Achteruit a(s);
    return a.vorige();
}
std::string_view eersteTeken(std::string_view s) {
    return tekenhulp::eersteTeken(s);
}

std::size_t beginVanLaatste(std::string_view s, std::size_t n) {
    // Steps back at most n characters, stopping at the start. Example: "abc" with n = 5 gives 0;
    // with n = 1 it gives 2.
    Achteruit a(s);
    for (std::size_t i = 0; i < n && a.positie() > 0; ++i)
        a.vorige();
    return a.positie();
}

std::vector<std::string_view> tekens(std::string_view s) {
    return tekenhulp::tekenReeks(s);
}

std::size_t aantal(std::string_view s) {
    return tekst::aantalTekens(s);
}

std::string sleutel(std::string_view s) {
    // Pure ASCII needs lower-casing only, no normalization.
    if (tekenhulp::isAscii(s)) return tekst::kleineLetters(s);
    return tekst::nfc(tekst::kleineLetters(s));
}

bool eindigtOp(std::string_view s, std::string_view achter) {
    if (achter.empty()) return true;
    if (tekenhulp::isAscii(s) && tekenhulp::isAscii(achter)) return s.ends_with(achter);
    // Otherwise the last n characters of s are compared, with n counted in achter. When s has
    // fewer characters, the tail's count differs and the answer is false.
    std::size_t n = aantal(achter);
    std::size_t b = beginVanLaatste(s, n);
    std::string_view staart = s.substr(b);
    if (aantal(staart) != n) return false;
    return tekst::gelijk(staart, achter);
}

bool begintMet(std::string_view s, std::string_view voor) {
    if (voor.empty()) return true;
    if (tekenhulp::isAscii(s) && tekenhulp::isAscii(voor)) return s.starts_with(voor);
    std::size_t n = aantal(voor);
    // Mirror of eindigtOp from the front, using the first n characters.
    std::string kop = tekst::eersteTekens(s, n);
    if (aantal(kop) != n) return false;
    return tekst::gelijk(kop, voor);
}

} // namespace zegwerk::toetstekens
