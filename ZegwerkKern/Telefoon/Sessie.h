// The phone's dictation session: its states and the events that move them, the limits that close it,
// the app's heartbeat, and what the keyboard's dictation button does. Pure decisions; the current time
// is always handed in.
#pragma once

#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/Berichten.h"
#include "Opslag/Constanten.h"
#include "Opslag/TelefoonWaarden.h"

#include <optional>
#include <string>

namespace zegwerk {

namespace toestand {
std::string omschrijving(Toestand t);
}

// One event of a session; the dictation events carry the dictation's id.
struct Gebeurtenis {
    enum class Soort { zegwerkStart, zegwerkStop, resultaatKlaar, sessieGestart, sessieGestopt };
    Soort soort = Soort::sessieGestart;
    std::optional<Uuid> zegwerkId;

    static Gebeurtenis zegwerkStart(Uuid id) { return {Soort::zegwerkStart, id}; }
    static Gebeurtenis zegwerkStop(Uuid id) { return {Soort::zegwerkStop, id}; }
    static Gebeurtenis resultaatKlaar(Uuid id) { return {Soort::resultaatKlaar, id}; }
    static Gebeurtenis sessieGestart() { return {Soort::sessieGestart, std::nullopt}; }
    static Gebeurtenis sessieGestopt() { return {Soort::sessieGestopt, std::nullopt}; }
    friend bool operator==(const Gebeurtenis&, const Gebeurtenis&) = default;
};

struct SessieMachine {
    Toestand toestand = Toestand::geenSessie;
    std::optional<Uuid> actiefZegwerkId;

    // False, and no change, for an event that does not fit the state; a stop or result of another
    // dictation than the active one is refused, so a late event cannot move the session.
    bool verwerk(const Gebeurtenis& g);
    friend bool operator==(const SessieMachine&, const SessieMachine&) = default;
};

struct SessieTimeout {
    // The grace a session without an idle limit gets before its first dictation.
    static constexpr double startGratie = 60;

    double limiet = 0;
    double opnameLimiet = 600;

    explicit SessieTimeout(MicrofoonKlaar klaar) : limiet(microfoonKlaar::seconden(klaar)) {}

    bool stoptNaResultaat() const { return limiet <= 0; }
    double klaarLimiet(bool heeftGedicteerd) const;
    bool isVerlopen(Toestand t, Datum laatsteActiviteit, Datum nu, bool heeftGedicteerd) const;
    // Always the idle limit, also while recording; never negative.
    double resterend(Datum laatsteActiviteit, Datum nu, bool heeftGedicteerd) const;
    Datum sluitOm(Datum laatsteActiviteit, bool heeftGedicteerd) const;

    // "m:ss" with the seconds rounded up; anything below zero, or not finite, reads "0:00".
    static std::string klok(double seconden);
};

namespace Hartslag {
// Fresh from 1 s in the future up to `maxLeeftijd` old, both inclusive: the two processes' clocks may
// differ slightly.
bool isVers(std::optional<Datum> hartslag, Datum nu,
            double maxLeeftijd = ZegwerkConstanten::hartslagMaxLeeftijd);
} // namespace Hartslag

// A start the keyboard asked for that the app has not confirmed yet.
struct OnbevestigdeStart {
    static constexpr double normaal = 1.5;
    static constexpr double naOpenen = 10;

    Uuid zegwerkId;
    Datum tot;

    static OnbevestigdeStart maak(Uuid zegwerkId, Datum nu, double duur) {
        return {zegwerkId, nu.plus(duur)};
    }
    bool isBevestigd(const SessieStatus& status) const;
    bool isOpen(const SessieStatus& status, Datum nu) const;
    friend bool operator==(const OnbevestigdeStart&, const OnbevestigdeStart&) = default;
};

// What a press of the keyboard's dictation button does.
struct KnopActie {
    enum class Soort { stopKlaarzetten, openApp, startDicteren, stopDicteren, wachten };
    Soort soort = Soort::openApp;
    std::optional<Uuid> zegwerkId; // only with stopKlaarzetten

    static KnopActie stopKlaarzetten(Uuid id) { return {Soort::stopKlaarzetten, id}; }
    static KnopActie van(Soort s) { return {s, std::nullopt}; }

    static KnopActie bepaal(const SessieStatus& status, std::optional<Datum> hartslag, Datum nu,
                            const std::optional<OnbevestigdeStart>& onbevestigd);
    // The status's state while the app is alive; a status left behind by a stopped app shows no session.
    static Toestand zichtbareToestand(const SessieStatus& status, std::optional<Datum> hartslag, Datum nu);
    friend bool operator==(const KnopActie&, const KnopActie&) = default;
};

} // namespace zegwerk
