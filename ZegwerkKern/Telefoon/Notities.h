// The phone app's dictated notes and diary: grouping by calendar day, the dots of a month calendar and
// its grid, and searching without regard to case and accents.
#pragma once

#include "Basis/Rauw.h"
#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/Instellingen.h"

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

enum class NotitieSoort { notitie, dagboek, vergadering };
inline constexpr std::array<NotitieSoort, 3> alleNotitieSoorten{NotitieSoort::notitie, NotitieSoort::dagboek,
                                                                NotitieSoort::vergadering};
std::string_view rauw(NotitieSoort s);
template <> std::optional<NotitieSoort> uitRauw<NotitieSoort>(std::string_view r);

struct NotitieGegeven {
    Uuid id;
    Datum gemaakt;
    std::string tekst;
    std::string ruweTekst;
    NotitieSoort soort = NotitieSoort::notitie;
    friend bool operator==(const NotitieGegeven&, const NotitieGegeven&) = default;
};

struct NotitieDag {
    Datum dag;                            // start of the day in the grouping calendar
    std::vector<NotitieGegeven> notities; // newest first
    friend bool operator==(const NotitieDag&, const NotitieDag&) = default;
};

namespace NotitieLogica {

// The Gregorian calendar in one time zone (an IANA name such as "Europe/Amsterdam"). An unknown name
// behaves as UTC; `voor` and `tijdzoneBekend` tell the caller so instead of grouping by the wrong days.
struct Kalender {
    std::string tijdzone = "UTC";

    // A calendar in the named zone; none when the name is unknown.
    static std::optional<Kalender> voor(std::string_view tijdzone);
    bool tijdzoneBekend() const;

    // The first moment of the day that holds `d`; on a day whose midnight is skipped, the first valid time.
    Datum beginVanDag(Datum d) const;
    bool zelfdeDag(Datum a, Datum b) const;
};

// A hit as UTF-8 byte offsets into the searched text.
struct Bereik {
    std::size_t begin = 0;
    std::size_t einde = 0;
    friend bool operator==(const Bereik&, const Bereik&) = default;
};

bool moetOmzettenNaarM4a(bool heeftEigenRoute, bool online, const ZegwerkInstellingen& instellingen);

// The usage limit's message when the failure was one; otherwise none.
std::optional<std::string> limietMelding(const std::exception& fout);
std::optional<std::string> limietMelding(std::exception_ptr fout);

std::vector<NotitieDag> groepeer(const std::vector<NotitieGegeven>& notities, const Kalender& kalender);
// At most three dots for the day of `dag`: note dots first, then diary dots.
std::vector<NotitieSoort> stipjes(const std::vector<NotitieGegeven>& notities, Datum dag,
                                  const Kalender& kalender);

// Non-overlapping hits of the trimmed term, in Dutch, ignoring case and accents.
std::vector<Bereik> treffers(std::string_view tekst, std::string_view zoekterm);
// The first hit with up to `context` characters either side, "…" where text was cut off; the whole
// text when there is no hit.
std::string zoekFragment(std::string_view tekst, std::string_view zoekterm, int context);
// The notes whose text or raw text holds the term (all for a blank term), newest first.
std::vector<NotitieGegeven> zoek(const std::vector<NotitieGegeven>& notities, std::string_view zoekterm);

// The cells of the month of `datum`, weeks starting on Monday; blank cells are none.
std::vector<std::optional<Datum>> maanddagen(Datum datum, const Kalender& kalender);

} // namespace NotitieLogica

} // namespace zegwerk
