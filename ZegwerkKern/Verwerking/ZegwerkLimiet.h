// A usage limit that the relay server reports with status 429: which limit, and from when the service can
// be used again.
#pragma once

#include "Basis/Rauw.h"
#include "Basis/Tijd.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

struct HTTPAntwoord;

struct ZegwerkLimiet {
    enum class Soort { dag, maand, totaal, dienst, pogingen };

    Soort soort = Soort::dienst;
    std::optional<Datum> weerMogelijk;

    // The longest wait that is taken as a date: a year.
    static constexpr double maximaleWacht = 366 * 24 * 3600.0;

    // From a limit answer's body and headers at time `nu`; never fails: an unreadable body gives kind
    // `dienst`, an unreadable date none, and so does a date before `nu` or more than `maximaleWacht`
    // after it, from "weer_mogelijk" (then "Retry-After" is read instead) or from "Retry-After".
    static ZegwerkLimiet vanAntwoord(std::string_view inhoud, const HTTPAntwoord& antwoord, Datum nu);

    // The localised message; the date is shown only for `dag`, `maand` and `totaal`.
    std::string melding() const;

    friend bool operator==(const ZegwerkLimiet&, const ZegwerkLimiet&) = default;
};

inline constexpr std::array<ZegwerkLimiet::Soort, 5> alleLimietSoorten{
    ZegwerkLimiet::Soort::dag, ZegwerkLimiet::Soort::maand, ZegwerkLimiet::Soort::totaal,
    ZegwerkLimiet::Soort::dienst, ZegwerkLimiet::Soort::pogingen};
std::string_view rauw(ZegwerkLimiet::Soort s);
template <> std::optional<ZegwerkLimiet::Soort> uitRauw<ZegwerkLimiet::Soort>(std::string_view r);

namespace limiet {
// An internet date-time ("2026-05-01T06:00:00Z", "2026-05-01T06:00:00.250+02:00"), fraction optional.
std::optional<Datum> leesInternetDatum(std::string_view s);
// A whole value that reads as a finite decimal number ("120", "1.5").
std::optional<double> leesDecimaal(std::string_view s);
} // namespace limiet

} // namespace zegwerk
