/*
 * Reads the session's environment variables, decides between X11 and Wayland from them, and turns
 * the chosen routes into the text shown in the log and on the permissions page's paste row. Only
 * the session type and the Wayland display decide the session; the other fields are read for
 * callers. The `routeNaam` overloads build `logregel`. `plakTitel` and `plakUitleg` return nothing
 * for X11; otherwise they choose their text by paste route and, over the portal, by how the
 * desktop remembers the user's consent.
 */
#include "platform/Sessie.h"

#include <cstdlib>

namespace zegwerk::app {

namespace {

// An unset variable gives the empty string, so unset and set-but-empty look the same, and both
// count as absent in `bepaalSessie`.
std::string omgeving(const char* naam) {
    const char* waarde = std::getenv(naam);
    return waarde ? std::string(waarde) : std::string();
}

} // namespace

SessieOmgeving SessieOmgeving::uitOmgeving() {
    return {.waylandDisplay = omgeving("WAYLAND_DISPLAY"),
            .sessieType = omgeving("XDG_SESSION_TYPE"),
            .x11Display = omgeving("DISPLAY"),
            .swaySocket = omgeving("SWAYSOCK"),
            .bureaublad = omgeving("XDG_CURRENT_DESKTOP")};
}

Sessiesoort bepaalSessie(const SessieOmgeving& o) {
    // A session that calls itself X11 is one, even when a nested Wayland compositor left its display name
    // behind; otherwise a Wayland display decides.
    if (o.sessieType == "x11") return Sessiesoort::x11;
    // Examples: type "tty" with WAYLAND_DISPLAY "wayland-0" gives Wayland; type "x11" with
    // "wayland-0" was already X11 above; nothing set at all falls through to X11.
    if (o.sessieType == "wayland" || !o.waylandDisplay.empty()) return Sessiesoort::wayland;
    return Sessiesoort::x11;
}

std::string_view routeNaam(PlakRoute r) {
    switch (r) {
    case PlakRoute::xtest:
        return "XTest";
    case PlakRoute::portaal:
        return "portaal RemoteDesktop";
    case PlakRoute::virtueelToetsenbord:
        return "virtueel toetsenbord (Wayland)";
    case PlakRoute::uinput:
        return "/dev/uinput";
    case PlakRoute::geen:
        break;
    }
    // `geen`, and any value outside the enumerators, is named "geen route".
    return "geen route";
}

std::string_view routeNaam(KlembordRoute r) {
    switch (r) {
    case KlembordRoute::x11:
        return "X11";
    case KlembordRoute::dataControl:
        return "data-control (Wayland)";
    case KlembordRoute::portaal:
        return "portaal RemoteDesktop";
    }
    // A value outside the three enumerators is named X11, the same as `Routekeuze`'s default
    // clipboard route.
    return "X11";
}

std::string_view routeNaam(DoelRoute r) {
    switch (r) {
    case DoelRoute::x11:
        return "X11";
    case DoelRoute::sway:
        return "sway";
    case DoelRoute::atspi:
        return "AT-SPI";
    case DoelRoute::geen:
        break;
    }
    return "geen route";
}

std::string Routekeuze::logregel() const {
    std::string regel = sessie == Sessiesoort::wayland ? "Sessie Wayland" : "Sessie X11";
    regel += ": plakken via ";
    regel += routeNaam(plak);
    regel += ", klembord via ";
    regel += routeNaam(klembord);
    regel += ", doel via ";
    regel += routeNaam(doel);
    return regel;
}

std::string Routekeuze::plakTitel() const {
    if (sessie == Sessiesoort::x11) return {};
    switch (plak) {
    case PlakRoute::virtueelToetsenbord:
        return "Plakken via Wayland";
    case PlakRoute::portaal:
        return "Plakken via het bureaublad";
    case PlakRoute::uinput:
        return "Plakken via /dev/uinput";
    case PlakRoute::xtest:
    case PlakRoute::geen:
        break;
    }
    // Reached by `xtest` or `geen` in a Wayland session: a plain title; the explanation below
    // tells the user what to do.
    return "Plakken";
}

std::string Routekeuze::plakUitleg(PortaalGeheugen geheugen) const {
    if (sessie == Sessiesoort::x11) return {};
    const std::string doel = "Om in andere programma's te plakken: Zegwerk drukt dan zelf Ctrl+V in";
    switch (plak) {
    case PlakRoute::virtueelToetsenbord:
        return doel + ", met het virtuele toetsenbord dat je Wayland-sessie aanbiedt.";
    case PlakRoute::portaal: {
        // "Once" only where the desktop handed out a token that was kept.
        std::string uitleg = doel + ", via Extern bedienen van het bureaublad (portaal). ";
        switch (geheugen) {
        case PortaalGeheugen::onthouden:
            return uitleg + "Het bureaublad vraagt dat één keer; Zegwerk onthoudt je antwoord.";
        case PortaalGeheugen::elkeStart:
            // Some ask again (GNOME 43), others only tell that they allowed it (Plasma 5.27).
            return uitleg + "Dit bureaublad geeft geen blijvende toestemming: bij elke start van Zegwerk "
                            "vraagt of meldt het dat opnieuw.";
        case PortaalGeheugen::nietBewaard:
            return uitleg + "Zegwerk kon je antwoord niet bewaren: het bureaublad vraagt het bij de volgende "
                            "start opnieuw.";
        case PortaalGeheugen::onbekend:
            break;
        }
        // `onbekend`, before the portal's session started, gets the generic sentence without a
        // claim about remembering.
        return uitleg + "Het bureaublad vraagt je daar toestemming voor.";
    }
    case PlakRoute::uinput:
        return doel + ", met een eigen toetsenbord in /dev/uinput.";
    case PlakRoute::xtest:
    case PlakRoute::geen:
        break;
    }
    // The text for `geen` or `xtest` under Wayland: no paste route works here, so the user is told
    // to paste by hand.
    return doel + ". Deze Wayland-sessie biedt daar geen weg voor: geen virtueel toetsenbord, geen Extern "
                  "bedienen via het portaal en geen schrijfrecht op /dev/uinput. Zegwerk zet de tekst op het "
                  "klembord en jij plakt zelf.";
}

} // namespace zegwerk::app
