// The standard candidates for each route of a session, and the paster's parts made from them. The X11
// session keeps its one set (XTest, the X11 clipboard, the active window); a Wayland session tries the
// Wayland routes first and falls back to the X11 ones, which reach only XWayland windows there.
#pragma once

#include "platform/Sessie.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace zegwerk::app {

class PortaalSneltoetsen;
class Portaalwacht;
class WaylandToegang;

// In order of preference. To add a route, insert its entry here at its place. `sneltoetsen`: the
// desktop portal's global shortcuts for a Wayland session; `portaal`: where its remote desktop session
// comes from, once the portal offers one. Both outlive what is made from the candidates.
Routekandidaten standaardKandidaten(Sessiesoort sessie, const SessieOmgeving& omgeving,
                                    PortaalSneltoetsen* sneltoetsen = nullptr,
                                    Portaalwacht* portaal = nullptr);

struct Plakonderdelen {
    Routekeuze keuze;
    std::unique_ptr<PlakKlembord> klembord; // never null
    std::unique_ptr<PlakToegang> toegang;   // never null; not trusted when no chord route was found
    WaylandToegang* wayland = nullptr;      // `toegang` in a Wayland session, whose chord route can change
};

// Makes the paster's parts from the first candidate of each list that works here.
Plakonderdelen kiesPlakonderdelen(Sessiesoort sessie, const Routekandidaten& kandidaten);

// The paster's clipboard over one route that can be replaced by another for the rest of the run. The
// new route's change counts go on far above the old one's, so a paste that began on the old clipboard
// never takes the new one's contents for its own; its read count goes on where the old one stopped.
class Wisselklembord final : public PlakKlembord {
  public:
    explicit Wisselklembord(std::unique_ptr<PlakKlembord> eerste) : huidig_(std::move(eerste)) {}
    void vervang(std::unique_ptr<PlakKlembord> nieuw);

    int64_t wijzigingsteller() const override { return huidig_->wijzigingsteller() + tellerBasis_; }
    KlembordInhoud momentopname() override { return huidig_->momentopname(); }
    int64_t schrijf(const std::string& tekst) override { return huidig_->schrijf(tekst) + tellerBasis_; }
    void herstel(const KlembordInhoud& opname) override { huidig_->herstel(opname); }
    int64_t zetTekst(const std::string& tekst) override { return huidig_->zetTekst(tekst) + tellerBasis_; }
    int64_t leesbeurten() const override { return huidig_->leesbeurten() + leesBasis_; }
    bool teltLeesbeurten() const override { return huidig_->teltLeesbeurten(); }
    void neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) override {
        huidig_->neemMomentopname(std::move(klaar));
    }
    bool heeftSelectie() const override { return huidig_->heeftSelectie(); }
    void neemSelectieOp(std::function<void(std::optional<KlembordInhoud>)> klaar) override {
        huidig_->neemSelectieOp(std::move(klaar));
    }
    int64_t zetSelectie(const std::string& tekst) override {
        return huidig_->zetSelectie(tekst) + selectieBasis_;
    }
    int64_t selectieteller() const override { return huidig_->selectieteller() + selectieBasis_; }
    void herstelSelectie(const KlembordInhoud& opname) override { huidig_->herstelSelectie(opname); }

  private:
    std::unique_ptr<PlakKlembord> huidig_;
    // Kept for the run: a snapshot one of them is still taking may report back.
    std::vector<std::unique_ptr<PlakKlembord>> vorige_;
    int64_t tellerBasis_ = 0;
    int64_t selectieBasis_ = 0;
    int64_t leesBasis_ = 0;
};

// The paster's parts for the whole run, over the routes chosen at start. A route that could not be made
// then (a desktop portal that came up late) is tried again when that can matter: the paster keeps the
// same parts, and what goes through them changes.
class Plakroutes : public QObject {
    Q_OBJECT
  public:
    // `portaal`: where the desktop portal's session comes from (Wayland); may be null. Its late "yes"
    // tries the routes again.
    Plakroutes(Sessiesoort sessie, Routekandidaten kandidaten, Portaalwacht* portaal = nullptr);
    ~Plakroutes() override;

    const Routekeuze& keuze() const { return keuze_; }
    // Whether the portal's question comes once or at every start, for the paste row.
    PortaalGeheugen portaalGeheugen() const;
    const Routekandidaten& kandidaten() const { return kandidaten_; }
    PlakKlembord& klembord() { return *klembord_; }
    PlakToegang& toegang() { return *toegang_; }

    // Tries again what is missing, without waiting: the paste chord while it has no route, the clipboard
    // while it goes through X11 (which reaches Wayland programs only while an X11 window has the focus).
    // The portal is asked again; its answer, when it comes, tries once more.
    void probeerOpnieuw();

    // A route changed: the log line and the permissions page follow.
    std::function<void()> opGewijzigd;

  private:
    Routekandidaten kandidaten_;
    Portaalwacht* portaal_;
    Routekeuze keuze_;
    std::unique_ptr<Wisselklembord> klembord_;
    std::unique_ptr<PlakToegang> toegang_;
    WaylandToegang* wayland_ = nullptr;
};

} // namespace zegwerk::app
