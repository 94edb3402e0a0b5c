/*
 * Implements the session's pure decisions, with the current time always handed in. SessieMachine
 * moves between geenSessie, klaar, neemtOp and verwerken only on events that fit the current state
 * and the active dictation id. SessieTimeout derives the idle and recording limits. Hartslag and
 * OnbevestigdeStart judge whether the app is alive and whether a keyboard start still awaits
 * confirmation. KnopActie::bepaal checks these in that order to choose the button's action.
 */
#include "Telefoon/Sessie.h"

#include "Basis/Lokalisatie.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zegwerk {

// Each state maps to its localised label; the trailing empty string only covers a value outside
// the enum.
std::string toestand::omschrijving(Toestand t) {
    switch (t) {
    case Toestand::geenSessie:
        return gelokaliseerd("Geen sessie");
    case Toestand::klaar:
        return gelokaliseerd("Klaar");
    case Toestand::neemtOp:
        return gelokaliseerd("Neemt op");
    case Toestand::verwerken:
        return gelokaliseerd("Verwerken");
    }
    return {};
}

// Each case checks before it assigns, so a refused event returns false with nothing changed; a
// start without an id is refused, and stop and result must carry the id the start stored.
bool SessieMachine::verwerk(const Gebeurtenis& g) {
    using S = Gebeurtenis::Soort;
    switch (g.soort) {
    case S::sessieGestart:
        if (toestand != Toestand::geenSessie) return false;
        toestand = Toestand::klaar;
        return true;
    case S::zegwerkStart:
        if (toestand != Toestand::klaar || !g.zegwerkId) return false;
        toestand = Toestand::neemtOp;
        actiefZegwerkId = g.zegwerkId;
        return true;
    case S::zegwerkStop:
        if (toestand != Toestand::neemtOp || !actiefZegwerkId || actiefZegwerkId != g.zegwerkId) return false;
        toestand = Toestand::verwerken;
        return true;
    case S::resultaatKlaar:
        if (toestand != Toestand::verwerken || !actiefZegwerkId || actiefZegwerkId != g.zegwerkId)
            return false;
        toestand = Toestand::klaar;
        actiefZegwerkId.reset();
        return true;
    // Stopping always ends the session and clears the id, whatever the state; the result only
    // tells whether a session was open, so a repeated stop yields false.
    case S::sessieGestopt: {
        bool wasOpen = toestand != Toestand::geenSessie;
        toestand = Toestand::geenSessie;
        actiefZegwerkId.reset();
        return wasOpen;
    }
    }
    return false;
}

// A positive limit wins; otherwise, where stoptNaResultaat holds, the idle state closes at once
// after a dictation and after startGratie before one: limiet 0 gives 0 s once dictated and 60 s
// before.
double SessieTimeout::klaarLimiet(bool heeftGedicteerd) const {
    if (limiet > 0) return limiet;
    return heeftGedicteerd ? 0 : startGratie;
}

// Processing and no session never expire, and recording uses opnameLimiet whatever heeftGedicteerd
// says; the test is >=, so an idle limit of 0 expires at once.
bool SessieTimeout::isVerlopen(Toestand t, Datum laatsteActiviteit, Datum nu, bool heeftGedicteerd) const {
    double verstreken = nu.secondenSinds(laatsteActiviteit);
    switch (t) {
    case Toestand::geenSessie:
    case Toestand::verwerken:
        return false;
    case Toestand::klaar:
        return verstreken >= klaarLimiet(heeftGedicteerd);
    case Toestand::neemtOp:
        return verstreken >= opnameLimiet;
    }
    return false;
}

double SessieTimeout::resterend(Datum laatsteActiviteit, Datum nu, bool heeftGedicteerd) const {
    // Example: idle limit 30 and 12 s since the last activity leave 18; after 40 s the result is
    // clamped to 0.
    double rest = klaarLimiet(heeftGedicteerd) - nu.secondenSinds(laatsteActiviteit);
    return rest > 0 ? rest : 0;
}

Datum SessieTimeout::sluitOm(Datum laatsteActiviteit, bool heeftGedicteerd) const {
    return laatsteActiviteit.plus(klaarLimiet(heeftGedicteerd));
}

// Example: 61.2 rounds up to 62 and prints "1:02"; NaN fails the > 0 test and becomes 0, and the
// cap keeps the cast to int64_t in range.
std::string SessieTimeout::klok(double seconden) {
    double omhoog = std::ceil(seconden);
    // Out of range values cannot reach here from a caller; they read as the nearest sensible clock.
    if (!(omhoog > 0)) omhoog = 0;
    if (omhoog > 9.2e18) omhoog = 9.2e18;
    auto heel = static_cast<int64_t>(omhoog);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(heel / 60),
                  static_cast<long long>(heel % 60));
    return buf;
}

// Example with maxLeeftijd 10: a heartbeat 0.5 s in the future (leeftijd -0.5) is fresh, one 2 s
// ahead or 11 s old is not.
bool Hartslag::isVers(std::optional<Datum> hartslag, Datum nu, double maxLeeftijd) {
    if (!hartslag) return false;
    double leeftijd = nu.secondenSinds(*hartslag);
    return leeftijd >= -1 && leeftijd <= maxLeeftijd;
}

// Confirmed only when the status carries this same id and has moved on to recording or processing;
// klaar with the id does not count.
bool OnbevestigdeStart::isBevestigd(const SessieStatus& status) const {
    return status.zegwerkId && *status.zegwerkId == zegwerkId &&
           (status.toestand == Toestand::neemtOp || status.toestand == Toestand::verwerken);
}

// Open strictly before `tot`; from `tot` on, or once confirmed, the start no longer decides the
// button.
bool OnbevestigdeStart::isOpen(const SessieStatus& status, Datum nu) const {
    return nu < tot && !isBevestigd(status);
}

// An open unconfirmed start wins even over a stale heartbeat, so the button cancels it; after
// that, a stale heartbeat means opening the app whatever the stored state says.
KnopActie KnopActie::bepaal(const SessieStatus& status, std::optional<Datum> hartslag, Datum nu,
                            const std::optional<OnbevestigdeStart>& onbevestigd) {
    if (onbevestigd && onbevestigd->isOpen(status, nu)) return stopKlaarzetten(onbevestigd->zegwerkId);
    if (!Hartslag::isVers(hartslag, nu)) return van(Soort::openApp);
    switch (status.toestand) {
    case Toestand::geenSessie:
        return van(Soort::openApp);
    case Toestand::klaar:
        return van(Soort::startDicteren);
    case Toestand::neemtOp:
        return van(Soort::stopDicteren);
    case Toestand::verwerken:
        return van(Soort::wachten);
    }
    return van(Soort::openApp);
}

Toestand KnopActie::zichtbareToestand(const SessieStatus& status, std::optional<Datum> hartslag, Datum nu) {
    return Hartslag::isVers(hartslag, nu) ? status.toestand : Toestand::geenSessie;
}

} // namespace zegwerk
