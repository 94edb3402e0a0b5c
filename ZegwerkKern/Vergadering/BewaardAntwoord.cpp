/*
 * Builds the store keys for a meeting's requests and converts one HTTP answer to and from a
 * storable record. Keys combine a shared prefix, the meeting id and, for a transcription, the
 * chunk's start and length in milliseconds. A record is made from a transport's answer and its
 * body, is written as JSON with the body in Base64, and is read back strictly. `httpAntwoord`
 * rebuilds the status and headers.
 */
#include "Vergadering/BewaardAntwoord.h"

#include "Basis/Base64.h"
#include "Basis/JsonHulp.h"
#include "Basis/Tekst.h"

#include <cmath>

namespace zegwerk {

using namespace vergaderjson;

namespace {

// Rounds half away from zero, so 1.2345 s gives 1234.5 and then 1235. NaN gives 0, and values
// beyond about ±9.2e18 are clamped to the int64 limits so the conversion stays defined.
int64_t milliseconden(double seconden) {
    const double ms = std::round(seconden * 1000.0); // halves away from zero
    if (std::isnan(ms)) return 0;
    if (ms >= 9.2e18) return INT64_MAX;
    if (ms <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(ms);
}

} // namespace

std::string VergaderingVerzoekSleutel::voorvoegsel(const Uuid& vergadering) {
    return std::string(alle) + vergadering.tekst() + "-";
}

// Example: start 1.5 s and length 30 s give "vergadering-<id>-transcriptie-1500-30000".
std::string VergaderingVerzoekSleutel::transcriptie(const Uuid& vergadering,
                                                    const VergaderingTijdvak& tijdvak) {
    return voorvoegsel(vergadering) + "transcriptie-" + std::to_string(milliseconden(tijdvak.start)) + "-" +
           std::to_string(milliseconden(tijdvak.lengte));
}

std::string VergaderingVerzoekSleutel::verslag(const Uuid& vergadering) {
    return voorvoegsel(vergadering) + "verslag";
}

BewaardAntwoord::BewaardAntwoord(const HTTPAntwoord& antwoord, std::string inhoud)
    : status(antwoord.status), body(std::move(inhoud)) {
    for (const auto& [naam, waarde] : antwoord.kopregels.alle()) {
        if (!tekst::isGeldigeUtf8(naam) || !tekst::isGeldigeUtf8(waarde)) continue;
        // The map is keyed by the exact spelling, so only names written the same way are joined.
        auto [it, nieuw] = headers.emplace(naam, waarde);
        if (!nieuw) it->second += ", " + waarde;
    }
}

// Only the form of `url` is checked: an http or https scheme followed by at least one character.
// The status must lie in 100–999. The body is not part of the rebuilt answer.
std::optional<HTTPAntwoord> BewaardAntwoord::httpAntwoord(std::string_view url) const {
    const bool absoluut =
        (url.starts_with("http://") && url.size() > 7) || (url.starts_with("https://") && url.size() > 8);
    if (!absoluut || status < 100 || status > 999) return std::nullopt;
    HTTPAntwoord a;
    a.status = status;
    for (const auto& [naam, waarde] : headers)
        a.kopregels.voegToe(naam, waarde);
    return a;
}

Json BewaardAntwoord::naarJson() const {
    Json j = Json::object();
    j["status"] = status;
    Json h = Json::object();
    for (const auto& [naam, waarde] : headers)
        h[naam] = waarde;
    j["headers"] = std::move(h);
    // The body is stored as Base64 because it is raw bytes and need not be valid UTF-8.
    j["body"] = base64::codeer(body);
    return j;
}

// Each missing or mistyped field throws a `DecodeerFout` carrying its path. Keys other than the
// three are ignored. Every header value must be a string.
BewaardAntwoord BewaardAntwoord::lees(const Json& j, const Pad& pad) {
    object(j, pad);
    BewaardAntwoord a;
    a.status = geheel(verplicht(j, "status", pad), met(pad, "status"));
    const Pad hPad = met(pad, "headers");
    const Json& h = object(verplicht(j, "headers", pad), hPad);
    for (const auto& [naam, waarde] : h.items())
        a.headers[naam] = vergaderjson::tekst(waarde, met(hPad, naam));
    const Pad bPad = met(pad, "body");
    auto bytes = base64::decodeer(vergaderjson::tekst(verplicht(j, "body", pad), bPad));
    // Text that is not valid Base64 is reported as corrupted data at the body's path.
    if (!bytes)
        throw DecodeerFout(DecodeerFout::Soort::dataCorrupted, bPad, "Encountered Data is not valid Base64.");
    a.body = std::move(*bytes);
    return a;
}

// Only decoding failures become "none"; any other exception passes through.
std::optional<BewaardAntwoord> BewaardAntwoord::uitJson(const Json& j) {
    try {
        return lees(j);
    } catch (const DecodeerFout&) {
        return std::nullopt;
    }
}

} // namespace zegwerk
