// The hold-key and toggle-shortcut monitor. It listens to the hold key through one of three routes, never
// changing or holding back a key: `evdev` reads the keyboards under /dev/input (evdev; needs read access to
// them, the Linux form of input monitoring), `portaal` takes the desktop's global shortcuts (the XDG desktop
// portal under Wayland: the desktop reports the bound key's press and release), `x11` takes the X server's
// raw key events (XInput2; needs an X session with XTest and XInput2, the Linux form of accessibility). The
// toggle shortcut is a key grab on the X server or the portal's second shortcut. What it decides (route,
// watchdog, safety poll, actions) lives here, on the Planner's timers; the listeners and the grab are small
// pieces behind the interfaces below.
#pragma once

#include "Regelaar/Poorten.h"
#include "platform/Toetsvertaling.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zegwerk::app {

// One route's source of keyboard events. Everything it reports arrives on the main thread.
class Toetsluisteraar {
  public:
    // Why a source stopped delivering for a while (events were lost on the way), or for good (`weg`: the
    // desktop refused or withdrew it).
    enum class Uitval { timeOut, gebruikersinvoer, weg };
    struct Ontvanger {
        std::function<void(const ToetsGebeurtenis&)> gebeurtenis;
        std::function<void(Uitval)> uitgevallen;
        // The key a one-key source is bound to changed (the desktop answered).
        std::function<void()> gewijzigd = {};
    };

    virtual ~Toetsluisteraar() = default;
    // Starts listening; false when the system refused (no device could be read, no display).
    virtual bool start(Ontvanger ontvanger) = 0;
    virtual void stop() = 0;
    // Whether the source is delivering now.
    virtual bool aan() const = 0;
    // Back on after a loss: the state is read afresh from the devices.
    virtual void zetAan() = 0;
    // The modifier flags as they are now on this source's keyboards.
    virtual ToetsVlaggen huidigeVlaggen() const = 0;
    // A source that binds one key (the desktop's shortcuts) is told the new hold key; the others see
    // every key anyway.
    virtual void zetHoudtoets(zegwerk::HoudToets) {}
    // The key such a source is bound to, as the desktop names it; empty when unknown or not bound.
    virtual std::string gebondenToets() const { return {}; }
};

// The toggle shortcut's registration with the system.
class WisselRegistratie {
  public:
    virtual ~WisselRegistratie() = default;
    // False when the system refused the combination (taken by another client, or no such key).
    virtual bool registreer(const zegwerk::Toetscombinatie& combinatie,
                            std::function<void()> opIngedrukt) = 0;
    virtual void verwijder() = 0;
};

class LinuxSneltoetsMonitor : public SneltoetsMonitor {
  public:
    struct Onderdelen {
        Planner& planner;
        // A monotonic clock in seconds (uptime).
        std::function<double()> klok;
        std::function<std::unique_ptr<Toetsluisteraar>()> maakEvdev;
        std::function<std::unique_ptr<Toetsluisteraar>()> maakMonitor;
        std::unique_ptr<WisselRegistratie> wissel;
        // The desktop's global shortcuts for the hold key given (Wayland); empty where there are none.
        // Taken when evdev cannot read the keyboards, before the X11 route, which sees only XWayland
        // windows in such a session.
        std::function<std::unique_ptr<Toetsluisteraar>(zegwerk::HoudToets)> maakPortaal;
        // A Wayland session: the X11 route sees the keys only while an XWayland window has the focus.
        bool x11AlleenXWayland = false;
        // Grows when the desktop's shortcuts are worth trying again after they failed (the portal came up
        // late); empty: never again in this run.
        std::function<unsigned()> portaalKans = {};
    };

    LinuxSneltoetsMonitor(HoudToets houdToets, Onderdelen onderdelen);
    ~LinuxSneltoetsMonitor() override;

    void pasAan(bool invoermonitoring, bool toegankelijkheid) override;
    void zetHoudtoets(HoudToets toets) override;
    bool registreerWissel(const std::optional<Toetscombinatie>& combinatie) override;
    void verwijderWissel() override;
    void stop() override;
    Mechanisme mechanisme() const override { return mechanisme_; }
    std::string bureaubladToets() const override;
    Bereik bereik() const override;

    // For tests and the permissions page's explanation.
    bool evdevMislukt() const { return evdevMislukt_; }
    bool evdevLevertNiets() const { return evdevLevertNiets_; }
    bool vangnetLoopt() const { return vangnet_ != nullptr; }
    bool portaalMislukt() const { return portaalMislukt_; }

    // The route's own text in the log lines.
    static std::string routeTekst(Mechanisme m);

  private:
    void zetMechanisme(Mechanisme nieuw);
    void maakEvdev();
    void monitorsAan();
    void monitorsUit();
    void verwerkEvdev(const ToetsGebeurtenis& g);
    void evdevUitgevallen(Toetsluisteraar::Uitval reden);
    void verwerkMonitor(const ToetsGebeurtenis& g);
    void portaalAan();
    void verwerkPortaal(const ToetsGebeurtenis& g);
    void portaalUitgevallen(Toetsluisteraar::Uitval reden);
    void kiesMechanisme();
    // Chooses again on the monitor's own (not from pasAan): the controller hears of a new route.
    void kiesOpnieuw();
    // Whether the route would carry the hold key now.
    bool werkt(Mechanisme m) const;
    // The desktop's shortcuts are a route only once the desktop answered: logged then, and again when
    // the key it bound changes.
    void logPortaalRoute();
    void waakhond(double t);
    void verwerkToets(const ToetsGebeurtenis& g);
    // `reden`: why the monitor itself ends a held press (its route went away), for the controller.
    void stuurActie(HoudToetsHerkenner::Actie actie, std::optional<std::string> reden = std::nullopt);
    void startVangnet();
    void controleerVangnet();
    void logModificatie(const ToetsGebeurtenis& g);
    void log(const std::string& regel);
    void opHoofdthread() const;

    Planner& planner_;
    std::function<double()> klok_;
    std::function<std::unique_ptr<Toetsluisteraar>()> maakEvdev_;
    std::function<std::unique_ptr<Toetsluisteraar>()> maakMonitor_;
    std::unique_ptr<WisselRegistratie> wissel_;

    Mechanisme mechanisme_ = Mechanisme::geen;
    HoudToetsHerkenner herkenner_;
    std::unique_ptr<Toetsluisteraar> evdev_;
    bool evdevLevertNiets_ = false;
    bool evdevMislukt_ = false;
    double laatsteEvdevGebeurtenis_;
    int evdevGemist_ = 0;
    std::unique_ptr<Toetsluisteraar> monitor_;
    std::function<std::unique_ptr<Toetsluisteraar>(zegwerk::HoudToets)> maakPortaal_;
    std::unique_ptr<Toetsluisteraar> portaal_;
    bool portaalMislukt_ = false;
    bool x11AlleenXWayland_ = false;
    std::function<unsigned()> portaalKans_;
    unsigned mislukteKans_ = 0;                // the chance the portal failed in
    std::optional<std::string> portaalGelogd_; // the bound key of the portal route's last line
    void portaalMisluktNu();
    // The permissions of the last pasAan, to choose again when a route goes away on its own.
    bool invoermonitoring_ = false;
    std::unique_ptr<Wekker> vangnet_;
    std::vector<std::unique_ptr<Wekker>> waakhonden_;
    bool wisselGeregistreerd_ = false;
    bool houdtoetsOmlaag_ = false;
    // Another route is due once the held press ends.
    bool kiesNaLoslaten_ = false;
    bool eersteGelogd_ = false;
    std::set<uint16_t> andereGelogd_;

    std::thread::id hoofdthread_;
    // Deferred work holds this weakly: it does nothing once the monitor is gone.
    std::shared_ptr<LinuxSneltoetsMonitor*> zelf_;
};

// The core's hold key for the application's.
zegwerk::HoudToets kernHoudToets(HoudToets t);
// The core's shortcut record for the application's.
zegwerk::Toetscombinatie kernCombinatie(const Toetscombinatie& c);

} // namespace zegwerk::app
