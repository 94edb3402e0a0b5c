/*
 * Stores header fields as an ordered list whose names match without regard to ASCII case, and
 * names the URL-loading failure codes. zet is wis followed by voegToe, and waarde folds repeated
 * fields into one value.
 */
#include "Verwerking/HTTPTransport.h"

#include <algorithm>

namespace zegwerk {

namespace {

bool zelfdeNaam(std::string_view a, std::string_view b) {
    // Only ASCII A–Z is folded to lowercase. Other bytes, UTF-8 sequences included, must match
    // exactly, and names of different byte length never match.
    auto klein = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return klein(x) == klein(y); });
}

} // namespace

void Kopregels::zet(std::string_view naam, std::string_view waarde) {
    // Removing first means the new field goes to the end of the order, not to where the old one
    // stood.
    wis(naam);
    voegToe(naam, waarde);
}

void Kopregels::voegToe(std::string_view naam, std::string_view waarde) {
    velden_.emplace_back(std::string(naam), std::string(waarde));
}

void Kopregels::wis(std::string_view naam) {
    std::erase_if(velden_, [&](const auto& v) { return zelfdeNaam(v.first, naam); });
}

std::optional<std::string> Kopregels::waarde(std::string_view naam) const {
    std::optional<std::string> uit;
    for (const auto& [n, w] : velden_) {
        if (!zelfdeNaam(n, naam)) continue;
        // Repeated fields are joined in stored order: "Accept: a" then "accept: b" give "a, b". A
        // name with no match gives none.
        if (uit) {
            *uit += ", ";
            *uit += w;
        } else {
            uit = w;
        }
    }
    return uit;
}

UrlFout::UrlFout(Code code, bool bereikt) : code_(code), bereikt_(bereikt) {}

const char* UrlFout::what() const noexcept {
    // naam returns string literals, so data() is NUL-terminated and lasts for the whole program,
    // as what() requires.
    return naam(code_).data();
}

std::string_view naam(UrlFout::Code code) {
    using C = UrlFout::Code;
    switch (code) {
    case C::onbekend:
        return "unknown";
    case C::cancelled:
        return "cancelled";
    case C::badURL:
        return "badURL";
    case C::timedOut:
        return "timedOut";
    case C::unsupportedURL:
        return "unsupportedURL";
    case C::cannotFindHost:
        return "cannotFindHost";
    case C::cannotConnectToHost:
        return "cannotConnectToHost";
    case C::networkConnectionLost:
        return "networkConnectionLost";
    case C::dnsLookupFailed:
        return "dnsLookupFailed";
    case C::httpTooManyRedirects:
        return "httpTooManyRedirects";
    case C::notConnectedToInternet:
        return "notConnectedToInternet";
    case C::badServerResponse:
        return "badServerResponse";
    case C::cannotDecodeRawData:
        return "cannotDecodeRawData";
    case C::cannotDecodeContentData:
        return "cannotDecodeContentData";
    case C::cannotParseResponse:
        return "cannotParseResponse";
    case C::dataLengthExceedsMaximum:
        return "dataLengthExceedsMaximum";
    case C::secureConnectionFailed:
        return "secureConnectionFailed";
    case C::serverCertificateUntrusted:
        return "serverCertificateUntrusted";
    }
    // A value outside the enum, for example one cast from a number, also reads "unknown".
    return "unknown";
}

} // namespace zegwerk
