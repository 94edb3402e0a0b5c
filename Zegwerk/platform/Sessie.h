// What kind of desktop session runs, and the one place where the routes for pasting, the clipboard, the
// target and the hold key are chosen for it. Each task has a list of candidates in order of preference;
// the first that can be made now wins. A route that needs something the session lacks (a protocol the
// compositor does not offer, a device that cannot be written, a portal without a backend) simply makes
// nothing and the next one is tried.
#pragma once

#include "Regelaar/KlembordPlakker.h"
#include "Regelaar/PlakAkkoord.h"
#include "platform/Sneltoetsen.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zegwerk::app {

enum class Sessiesoort { x11, wayland };

// The environment that tells the session apart, read once at start.
struct SessieOmgeving {
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string sessieType;     // XDG_SESSION_TYPE
    std::string x11Display;     // DISPLAY
    std::string swaySocket;     // SWAYSOCK
    std::string bureaublad;     // XDG_CURRENT_DESKTOP

    static SessieOmgeving uitOmgeving();
};

// Wayland when the session says so or a Wayland display is named; the application's own windows may
// still run through XWayland then, but input, paste, clipboard and target go through the Wayland side.
Sessiesoort bepaalSessie(const SessieOmgeving& omgeving);

// The routes, by what they go through.
enum class PlakRoute { xtest, portaal, virtueelToetsenbord, uinput, geen };
enum class KlembordRoute { x11, dataControl, portaal };
enum class DoelRoute { x11, sway, atspi, geen };

// Whether a later start is spared the desktop portal's question: the portal gave a restore token and
// it was kept (`onthouden`), the portal gives none, as some desktops do, which then ask or tell at every
// start (`elkeStart`), or it could not be kept (`nietBewaard`). Unknown until the portal's session started.
enum class PortaalGeheugen { onbekend, onthouden, elkeStart, nietBewaard };

// The route's name in log lines.
std::string_view routeNaam(PlakRoute r);
std::string_view routeNaam(KlembordRoute r);
std::string_view routeNaam(DoelRoute r);

// Sends the paste chord to whatever has the keyboard focus. Keys it makes must not reach our own
// hold-key recogniser.
class Toetsenzender {
  public:
    virtual ~Toetsenzender() = default;
    // False when the chord could not be sent (the connection is gone).
    virtual bool stuur(PlakAkkoord akkoord) = 0;
};

// Who has the focus: the application (process id, and its application id or window class) and, where
// the route knows it, a number for the window. Quick: a bounded question to a local service at most.
class Doelbron {
  public:
    virtual ~Doelbron() = default;
    // None when nothing has focus or the source cannot tell (not: "ask the next source").
    virtual std::optional<DesktopPlakDoel> huidig() = 0;
};

// One candidate route: its name and how to make it; the maker answers null when the route is not
// possible here.
template <class Route, class T> struct Kandidaat {
    Route route;
    std::function<std::unique_ptr<T>()> maak;
};

template <class Route, class T> struct Gekozen {
    Route route;
    std::unique_ptr<T> uitvoering; // null when no candidate could be made
};

template <class Route, class T>
Gekozen<Route, T> kiesEerste(const std::vector<Kandidaat<Route, T>>& kandidaten, Route zonder) {
    for (const auto& k : kandidaten)
        if (k.maak)
            if (auto u = k.maak()) return {k.route, std::move(u)};
    return {zonder, nullptr};
}

// The candidates for a session, in order of preference. Whoever adds a route adds an entry here (see
// `standaardKandidaten`); tests build their own lists.
struct Routekandidaten {
    std::vector<Kandidaat<PlakRoute, Toetsenzender>> plak;
    std::vector<Kandidaat<KlembordRoute, PlakKlembord>> klembord;
    std::vector<Kandidaat<DoelRoute, Doelbron>> doel;
    // The hold key's second route beside evdev, and the toggle shortcut's registration. On X11 these are
    // the X server's raw keys and key grabs; under Wayland whatever the desktop offers (the X11 ones see
    // only XWayland windows there, so they come last).
    std::function<std::unique_ptr<Toetsluisteraar>()> maakMonitor;
    std::function<std::unique_ptr<WisselRegistratie>()> maakWissel;
    // The desktop's global shortcuts for the hold key (Wayland); empty where the session has none.
    std::function<std::unique_ptr<Toetsluisteraar>(zegwerk::HoudToets)> maakPortaal;
};

// What the chosen routes are, for the log and the permissions page.
struct Routekeuze {
    Sessiesoort sessie = Sessiesoort::x11;
    PlakRoute plak = PlakRoute::geen;
    KlembordRoute klembord = KlembordRoute::x11;
    DoelRoute doel = DoelRoute::geen;

    // One log line: "Sessie Wayland: plakken via …, klembord via …, doel via …".
    std::string logregel() const;
    // The permissions page's paste row: what pastes here, or what the user can do when nothing can.
    // Empty in an X11 session, whose row the page has itself. Over the portal, whether the desktop asks
    // once or asks or tells at every start, as far as known.
    std::string plakTitel() const;
    std::string plakUitleg(PortaalGeheugen geheugen = PortaalGeheugen::onbekend) const;
};

} // namespace zegwerk::app
