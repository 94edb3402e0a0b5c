/*
 * Cleans a word list, picks carrier sentence templates by a term's shape and fingerprints the
 * cleaned list. zinnen and sleutel both go through opgeschoond, so sentences and fingerprint see
 * the same trimmed, deduplicated terms, capped at maximumTermen.
 */
#include "Telefoon/TaalModelZinnen.h"

#include "Basis/Tekst.h"

#include <openssl/evp.h>
#include <unicode/uchar.h>

#include <set>
#include <stdexcept>

namespace zegwerk::TaalModelZinnen {

namespace {

constexpr std::size_t maximumTermen = 100;

// Decimal digits, letter numbers such as Roman numerals and other numbers such as superscripts all
// count.
bool isGetal(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

enum class Vorm { naam, werkwoord, anders };

// Checked in this order: any capital, number or full stop makes a name (e.g. "v2.0"); otherwise
// any white space makes it other; a single all-lower-case word ending in "en", such as "bellen",
// is taken for a verb.
Vorm vormVan(const std::string& t) {
    const std::vector<char32_t> cs = tekst::scalars(t);
    for (char32_t c : cs)
        if (tekst::isHoofdletter(c) || isGetal(c) || c == U'.') return Vorm::naam;
    for (char32_t c : cs)
        if (tekst::isWit(c)) return Vorm::anders;
    if (t == tekst::kleineLetters(t) && t.size() >= 2 && t.ends_with("en")) return Vorm::werkwoord;
    return Vorm::anders;
}

std::string sha256Hex(std::string_view invoer) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int lengte = 0;
    // Fails with an exception rather than returning a partial digest.
    if (EVP_Digest(invoer.data(), invoer.size(), digest, &lengte, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 niet beschikbaar");
    static constexpr char hex[] = "0123456789abcdef";
    std::string uit;
    uit.reserve(lengte * 2);
    // Each byte becomes two hex digits, high nibble first, so SHA-256's 32 bytes give 64 digits.
    for (unsigned int i = 0; i < lengte; ++i) {
        uit += hex[digest[i] >> 4];
        uit += hex[digest[i] & 0x0f];
    }
    return uit;
}

} // namespace

std::vector<std::string> opgeschoond(const std::vector<std::string>& termen) {
    std::vector<std::string> uit;
    std::set<std::string> gezien;
    for (const std::string& ruw : termen) {
        std::string t = tekst::trimWitEnRegels(ruw);
        if (t.empty()) continue;
        // Canonically equivalent spellings are one term.
        if (!gezien.insert(tekst::nfc(tekst::kleineLetters(t))).second) continue;
        uit.push_back(std::move(t));
        // Stops after the hundredth kept term; later entries are not looked at.
        if (uit.size() == maximumTermen) break;
    }
    return uit;
}

std::vector<std::string> zinnen(std::string_view term) {
    // A term that is blank after trimming gives no sentences.
    const std::vector<std::string> schoon = opgeschoond({std::string(term)});
    if (schoon.empty()) return {};
    const std::string& t = schoon.front();
    switch (vormVan(t)) {
    case Vorm::naam:
        return {"Ik werk met " + t, "Dit gaat via " + t, "Het bericht van " + t, "Ik heb " + t + " gebeld"};
    case Vorm::werkwoord:
        return {"Kun je dit " + t, "Ik wil vandaag nog " + t, "We moeten dat nog " + t};
    case Vorm::anders:
        break;
    }
    return {"Het staat op de " + t, "Kun je de " + t + " even nakijken", "We bespreken de " + t,
            "Open een " + t};
}

std::string sleutel(const std::vector<std::string>& termen) {
    // Each term is prefixed by its byte length and a colon, so boundaries are unambiguous:
    // "ab","c" and "a","bc" give different input; changing versie changes every fingerprint.
    std::string invoer = "sjablonen:" + std::to_string(versie);
    for (const std::string& t : opgeschoond(termen)) {
        invoer += '\n';
        invoer += std::to_string(t.size());
        invoer += ':';
        invoer += t;
    }
    return sha256Hex(invoer);
}

} // namespace zegwerk::TaalModelZinnen
