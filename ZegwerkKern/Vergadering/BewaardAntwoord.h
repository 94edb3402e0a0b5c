// Keeping the relay server's answer to a long meeting request: a stable key per request of a meeting,
// and a storable copy of one HTTP answer that turns back into the answer it came from.
#pragma once

#include "Basis/Json.h"
#include "Basis/Uuid.h"
#include "Vergadering/Codeerfout.h"
#include "Vergadering/Opknippen.h"
#include "Verwerking/HTTPTransport.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

// Every key of a meeting starts with `voorvoegsel(id)`, every key of any meeting with `alle`, so a store
// can find or drop saved answers by prefix.
struct VergaderingVerzoekSleutel {
    static constexpr std::string_view alle = "vergadering-";
    static std::string voorvoegsel(const Uuid& vergadering);
    // The chunk's start and length in whole milliseconds, halves away from zero.
    static std::string transcriptie(const Uuid& vergadering, const VergaderingTijdvak& tijdvak);
    static std::string verslag(const Uuid& vergadering);
};

struct BewaardAntwoord {
    int64_t status = 0;
    std::map<std::string, std::string> headers; // names as the answer gave them
    std::string body;                           // bytes, unchanged

    BewaardAntwoord() = default;
    BewaardAntwoord(int64_t status, std::map<std::string, std::string> headers, std::string body)
        : status(status), headers(std::move(headers)), body(std::move(body)) {}
    // From an answer as a transport returned it. Only fields whose name and value are valid UTF-8 text
    // are kept; several values under one name are joined with ", ".
    BewaardAntwoord(const HTTPAntwoord& antwoord, std::string body);

    // 200...299.
    bool geslaagd() const { return static_cast<uint64_t>(status) - 200u < 100u; }

    // The answer again, for an absolute http(s) `url`; none when no HTTP answer can be made of it (no such
    // address, or a status that is not a three-digit number).
    std::optional<HTTPAntwoord> httpAntwoord(std::string_view url) const;

    // {"status", "headers", "body" (Base64)}.
    Json naarJson() const;
    static BewaardAntwoord lees(const Json& j, const vergaderjson::Pad& pad = {});
    static std::optional<BewaardAntwoord> uitJson(const Json& j);

    friend bool operator==(const BewaardAntwoord&, const BewaardAntwoord&) = default;
};

} // namespace zegwerk
