// The user's consent to send audio and text to a speech service: the four destinations, the stored
// record, whether a record covers a destination, granting, and the texts of the consent dialog.
#pragma once

#include "Basis/Json.h"
#include "Basis/Rauw.h"
#include "Basis/Tijd.h"
#include "Opslag/Instellingen.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace zegwerk {

enum class ToestemmingsDoel { openAIRechtstreeks, mistralRechtstreeks, openAIViaServer, mistralViaServer };
inline constexpr std::array<ToestemmingsDoel, 4> alleToestemmingsDoelen{
    ToestemmingsDoel::openAIRechtstreeks, ToestemmingsDoel::mistralRechtstreeks,
    ToestemmingsDoel::openAIViaServer, ToestemmingsDoel::mistralViaServer};
std::string_view rauw(ToestemmingsDoel d);
template <> std::optional<ToestemmingsDoel> uitRauw<ToestemmingsDoel>(std::string_view r);

// The service behind a destination, and the destination of a service directly or through the server.
Aanbieder aanbiederVan(ToestemmingsDoel d);
ToestemmingsDoel doelVoor(Aanbieder aanbieder, bool viaServer);

// The destination of an engine alone; the relay server counts as OpenAI through the server whatever
// its service. None for the test engine.
std::optional<ToestemmingsDoel> toestemmingsDoel(Motor motor);
// The destination of the settings' engine and relay service, ignoring the on-device switch.
std::optional<ToestemmingsDoel> gekozenDoel(const ZegwerkInstellingen& instellingen);
// As gekozenDoel, but none while the phone dictates on the device.
std::optional<ToestemmingsDoel> toestemmingsDoel(const ZegwerkInstellingen& instellingen);

struct CloudToestemming {
    static constexpr int64_t huidigeVersie = 2;

    int64_t versie = huidigeVersie;
    Datum datum;
    std::set<ToestemmingsDoel> doelen;

    // An older consent text counts as no consent at all.
    bool isGeldig() const { return versie >= huidigeVersie; }
    bool dekt(ToestemmingsDoel doel) const { return isGeldig() && doelen.contains(doel); }

    // A consent of the current version holding `doel` and the destinations of a valid earlier consent.
    static CloudToestemming akkoord(ToestemmingsDoel doel, const std::optional<CloudToestemming>& bestaand,
                                    Datum datum);

    // Throws HerkenningsFout geenToestemming when the consent does not cover the destination. No
    // destination, the test engine, or settings that dictate on the device need none.
    static void controleer(const std::optional<CloudToestemming>& toestemming,
                           std::optional<ToestemmingsDoel> doel);
    static void controleer(const std::optional<CloudToestemming>& toestemming, Motor motor);
    static void controleer(const std::optional<CloudToestemming>& toestemming,
                           const ZegwerkInstellingen& instellingen);

    // Whether the consent dialog must still be shown, by the same rule.
    static bool nodig(const std::optional<CloudToestemming>& toestemming,
                      std::optional<ToestemmingsDoel> doel);
    static bool nodig(const std::optional<CloudToestemming>& toestemming, Motor motor);
    static bool nodig(const std::optional<CloudToestemming>& toestemming,
                      const ZegwerkInstellingen& instellingen);

    // The dialog's paragraph for a direct service, and for settings (the desktop's text).
    static std::string uitleg(Aanbieder aanbieder);
    static std::string uitleg(const ZegwerkInstellingen& instellingen);
    // One line saying where audio and text go.
    static std::string ontvanger(const ZegwerkInstellingen& instellingen);

    Json naarJson() const;
    static std::optional<CloudToestemming> uitJson(const Json& j);
    friend bool operator==(const CloudToestemming&, const CloudToestemming&) = default;
};

} // namespace zegwerk
