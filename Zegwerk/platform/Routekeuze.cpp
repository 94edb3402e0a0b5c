#include "platform/Routekeuze.h"

#include "platform/DataControlKlembord.h"
#include "platform/PortaalBediening.h"
#include "platform/PortaalSneltoetsen.h"
#include "platform/SneltoetsenX11.h"
#include "platform/Systeemklembord.h"
#include "platform/Toetsvertaling.h"
#include "platform/WaylandDoel.h"
#include "platform/WaylandToegang.h"
#include "platform/WaylandToetsen.h"
#include "platform/WaylandVerbinding.h"
#include "platform/X11Toegang.h"

#include <QDBusConnection>

namespace zegwerk::app {

namespace {

// The desktop portal's remote desktop session (GNOME, KDE): one for the whole run, started the first
// time a route asks for it; the restore token spares the user the question at later starts.
PortaalBediening* portaalBediening() {
    static PortaalBediening* bediening = []() -> PortaalBediening* {
        if (!PortaalBediening::beschikbaar(QDBusConnection::sessionBus())) return nullptr;
        PortaalBediening::Onderdelen o;
        if (auto bestand = PortaalBediening::standaardTokenBestand()) o.tokenBestand = *bestand;
        auto* b = new PortaalBediening(std::move(o));
        // Keys we send must not reach our own hold-key recogniser.
        b->opEigenToets = [] { markeerEigenToetsen(); };
        b->start();
        return b;
    }();
    return bediening;
}

class PortaalZender final : public Toetsenzender {
  public:
    explicit PortaalZender(PortaalBediening& b) : bediening_(b) {}
    bool stuur(PlakAkkoord akkoord) override { return bediening_.stuurAkkoord(akkoord); }

  private:
    PortaalBediening& bediening_;
};

} // namespace

Routekandidaten standaardKandidaten(Sessiesoort sessie, const SessieOmgeving& omgeving,
                                    PortaalSneltoetsen* sneltoetsen) {
    Routekandidaten k;
    k.maakMonitor = [] { return std::make_unique<X11Luisteraar>(); };
    k.maakWissel = [] { return std::make_unique<X11Wissel>(); };
    k.klembord.push_back({KlembordRoute::x11, [] { return std::make_unique<Systeemklembord>(); }});
    if (sessie == Sessiesoort::x11) return k;

    if (sneltoetsen) {
        k.maakPortaal = [sneltoetsen](zegwerk::HoudToets toets) {
            return std::make_unique<PortaalHoudtoetsLuisteraar>(*sneltoetsen, toets);
        };
        k.maakWissel = [sneltoetsen] {
            return std::make_unique<PortaalWisselMetTerugval>(*sneltoetsen, std::make_unique<X11Wissel>());
        };
    }

    k.plak = {
        {PlakRoute::virtueelToetsenbord,
         [] { return VirtueelToetsenbord::maak(WaylandVerbinding::gedeeld()); }},
        {PlakRoute::portaal,
         []() -> std::unique_ptr<Toetsenzender> {
             auto* b = portaalBediening();
             return b ? std::make_unique<PortaalZender>(*b) : nullptr;
         }},
        {PlakRoute::uinput, [] { return UinputToetsen::maak(); }},
    };
    k.klembord.insert(k.klembord.begin(), {KlembordRoute::dataControl, [] {
                                               return DataControlKlembord::maak(WaylandVerbinding::gedeeld());
                                           }});
    // After data control, before the X11 clipboard (which reaches Wayland programs only while an XWayland
    // window has the focus).
    k.klembord.insert(k.klembord.begin() + 1,
                      {KlembordRoute::portaal, []() -> std::unique_ptr<PlakKlembord> {
                           auto* b = portaalBediening();
                           if (!b) return nullptr;
                           return std::make_unique<PortaalKlembord>(*b, std::make_unique<Systeemklembord>());
                       }});
    k.doel = {
        {DoelRoute::sway, [socket = omgeving.swaySocket] { return SwayDoel::maak(socket); }},
        {DoelRoute::atspi, [] { return std::make_unique<AtspiDoel>(); }},
    };
    return k;
}

Plakonderdelen kiesPlakonderdelen(Sessiesoort sessie, const Routekandidaten& kandidaten) {
    Plakonderdelen uit;
    uit.keuze.sessie = sessie;
    auto klembord = kiesEerste(kandidaten.klembord, KlembordRoute::x11);
    uit.keuze.klembord = klembord.route;
    uit.klembord = klembord.uitvoering ? std::move(klembord.uitvoering) : std::make_unique<Systeemklembord>();

    if (sessie == Sessiesoort::x11) {
        auto toegang = std::make_unique<X11Toegang>();
        uit.keuze.plak = toegang->vertrouwd() ? PlakRoute::xtest : PlakRoute::geen;
        uit.keuze.doel = DoelRoute::x11;
        uit.toegang = std::move(toegang);
        return uit;
    }
    auto zender = kiesEerste(kandidaten.plak, PlakRoute::geen);
    auto doel = kiesEerste(kandidaten.doel, DoelRoute::geen);
    uit.keuze.plak = zender.route;
    uit.keuze.doel = doel.route;
    uit.toegang = std::make_unique<WaylandToegang>(std::move(zender.uitvoering), std::move(doel.uitvoering));
    return uit;
}

} // namespace zegwerk::app
