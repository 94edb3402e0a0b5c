/*
 * Builds the candidate routes for pasting, the clipboard, target lookup and the shortcuts for an
 * X11 or Wayland session, and picks the parts that can be made. Plakroutes keeps that choice and,
 * on Wayland, tries again when the Portaalwacht reports a portal. A paste route still `geen` or a
 * clipboard still on X11 can then be replaced. Wisselklembord swaps the clipboard while keeping
 * its counters apart from the old one's.
 */
#include "platform/Routekeuze.h"

#include "platform/DataControlKlembord.h"
#include "platform/PortaalBediening.h"
#include "platform/PortaalSneltoetsen.h"
#include "platform/Portaalwacht.h"
#include "platform/SneltoetsenX11.h"
#include "platform/Systeemklembord.h"
#include "platform/WaylandDoel.h"
#include "platform/WaylandToegang.h"
#include "platform/WaylandToetsen.h"
#include "platform/WaylandVerbinding.h"
#include "platform/X11Toegang.h"

namespace zegwerk::app {

namespace {

// Holds a reference to the portal session, so that session must outlive the sender.
class PortaalZender final : public Toetsenzender {
  public:
    explicit PortaalZender(PortaalBediening& b) : bediening_(b) {}
    bool stuur(PlakAkkoord akkoord) override { return bediening_.stuurAkkoord(akkoord); }

  private:
    PortaalBediening& bediening_;
};

} // namespace

Routekandidaten standaardKandidaten(Sessiesoort sessie, const SessieOmgeving& omgeving,
                                    PortaalSneltoetsen* sneltoetsen, Portaalwacht* portaal) {
    Routekandidaten k;
    // The X11 defaults come first; an X11 session returns with only these and the X11 clipboard.
    k.maakMonitor = [] { return std::make_unique<X11Luisteraar>(); };
    k.maakWissel = [] { return std::make_unique<X11Wissel>(); };
    k.klembord.push_back({KlembordRoute::x11, [] { return std::make_unique<Systeemklembord>(); }});
    if (sessie == Sessiesoort::x11) return k;

    // Only the toggle changes here; the monitor stays X11, and the hold key gets a separate portal
    // maker.
    if (sneltoetsen) {
        k.maakPortaal = [sneltoetsen](zegwerk::HoudToets toets) {
            return std::make_unique<PortaalHoudtoetsLuisteraar>(*sneltoetsen, toets);
        };
        k.maakWissel = [sneltoetsen] {
            return std::make_unique<PortaalWisselMetTerugval>(*sneltoetsen, std::make_unique<X11Wissel>());
        };
    }

    // Listed in order of preference: virtual keyboard, then portal, then uinput.
    k.plak = {
        {PlakRoute::virtueelToetsenbord,
         [] { return VirtueelToetsenbord::maak(WaylandVerbinding::gedeeld()); }},
        // The desktop portal's remote desktop session (GNOME, KDE), once the portal offers one; the
        // restore token spares the user the question at later starts.
        {PlakRoute::portaal,
         [portaal]() -> std::unique_ptr<Toetsenzender> {
             // The first bediening() call may wait up to the start limit; after that it never
             // waits and is null until the portal said yes.
             PortaalBediening* b = portaal ? portaal->bediening() : nullptr;
             return b ? std::make_unique<PortaalZender>(*b) : nullptr;
         }},
        {PlakRoute::uinput, [] { return UinputToetsen::maak(); }},
    };
    // The clipboard list becomes data control, portal, X11.
    k.klembord.insert(k.klembord.begin(), {KlembordRoute::dataControl, [] {
                                               return DataControlKlembord::maak(WaylandVerbinding::gedeeld());
                                           }});
    // After data control, before the X11 clipboard (which reaches Wayland programs only while an XWayland
    // window has the focus).
    k.klembord.insert(k.klembord.begin() + 1,
                      {KlembordRoute::portaal, [portaal]() -> std::unique_ptr<PlakKlembord> {
                           PortaalBediening* b = portaal ? portaal->bediening() : nullptr;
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
    // Without any clipboard made, the system clipboard is used anyway.
    uit.klembord = klembord.uitvoering ? std::move(klembord.uitvoering) : std::make_unique<Systeemklembord>();

    if (sessie == Sessiesoort::x11) {
        auto toegang = std::make_unique<X11Toegang>();
        // On X11, paste by XTest only when X11Toegang reports itself trusted, otherwise none.
        uit.keuze.plak = toegang->vertrouwd() ? PlakRoute::xtest : PlakRoute::geen;
        uit.keuze.doel = DoelRoute::x11;
        uit.toegang = std::move(toegang);
        return uit;
    }
    auto zender = kiesEerste(kandidaten.plak, PlakRoute::geen);
    auto doel = kiesEerste(kandidaten.doel, DoelRoute::geen);
    uit.keuze.plak = zender.route;
    uit.keuze.doel = doel.route;
    auto toegang = std::make_unique<WaylandToegang>(std::move(zender.uitvoering), std::move(doel.uitvoering));
    // A plain pointer into the owned access object, kept so probeerOpnieuw can set a sender later.
    uit.wayland = toegang.get();
    uit.toegang = std::move(toegang);
    return uit;
}

void Wisselklembord::vervang(std::unique_ptr<PlakKlembord> nieuw) {
    // Far above: a count of the old clipboard is no count of the new one, whatever either does next.
    constexpr int64_t afstand = int64_t(1) << 32;
    // Puts the new counters 2^32 past the old reading: old count 7, new 3 gives basis 7 +
    // 4294967296 − 3, so basis plus 3 is 4294967303. Reads get no gap.
    tellerBasis_ = wijzigingsteller() + afstand - nieuw->wijzigingsteller();
    selectieBasis_ = selectieteller() + afstand - nieuw->selectieteller();
    leesBasis_ = leesbeurten() - nieuw->leesbeurten();
    // The old clipboard is kept in `vorige_`, not destroyed.
    vorige_.push_back(std::move(huidig_));
    huidig_ = std::move(nieuw);
}

Plakroutes::Plakroutes(Sessiesoort sessie, Routekandidaten kandidaten, Portaalwacht* portaal)
    : kandidaten_(std::move(kandidaten)), portaal_(portaal) {
    Plakonderdelen delen = kiesPlakonderdelen(sessie, kandidaten_);
    keuze_ = delen.keuze;
    klembord_ = std::make_unique<Wisselklembord>(std::move(delen.klembord));
    toegang_ = std::move(delen.toegang);
    wayland_ = delen.wayland;
    if (portaal_) {
        // Both a new portal owner and a session made later lead to another attempt.
        connect(portaal_, &Portaalwacht::verschenen, this, [this] { probeerOpnieuw(); });
        connect(portaal_, &Portaalwacht::beschikbaar, this, [this] { probeerOpnieuw(); });
    }
}

Plakroutes::~Plakroutes() = default;

PortaalGeheugen Plakroutes::portaalGeheugen() const {
    const PortaalBediening* b = portaal_ ? portaal_->gemaakt() : nullptr;
    // `onbekend` until the session exists; gemaakt() never asks the portal.
    return b ? b->geheugen() : PortaalGeheugen::onbekend;
}

void Plakroutes::probeerOpnieuw() {
    if (keuze_.sessie != Sessiesoort::wayland) return;
    // Nothing to do once paste has a route and the clipboard is off X11.
    if (keuze_.plak != PlakRoute::geen && keuze_.klembord != KlembordRoute::x11) return;
    // The portal may bring what is missing: asked again without waiting (its maker below then never
    // waits either), and its answer, when it comes, tries once more.
    if (portaal_) portaal_->vraagOpnieuw();
    bool anders = false;
    // A paste route is only set when the Wayland access exists.
    if (keuze_.plak == PlakRoute::geen && wayland_) {
        auto zender = kiesEerste(kandidaten_.plak, PlakRoute::geen);
        if (zender.uitvoering) {
            wayland_->zetZender(std::move(zender.uitvoering));
            keuze_.plak = zender.route;
            anders = true;
        }
    }
    if (keuze_.klembord == KlembordRoute::x11) {
        for (const auto& k : kandidaten_.klembord) {
            // Only routes listed ahead of X11 can replace it; the first one that makes a clipboard
            // wins.
            if (k.route == KlembordRoute::x11) break;
            if (auto nieuw = k.maak ? k.maak() : nullptr) {
                klembord_->vervang(std::move(nieuw));
                keuze_.klembord = k.route;
                anders = true;
                break;
            }
        }
    }
    // One notice per attempt, however many parts changed.
    if (anders && opGewijzigd) opGewijzigd();
}

} // namespace zegwerk::app
