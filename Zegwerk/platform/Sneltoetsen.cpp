/*
 * Drives the hold key and the toggle shortcut on Linux over up to three key sources: evdev reading
 * the keyboards, an X11 monitor, and the desktop portal's shortcuts. Events from each source reach
 * one `HoudToetsHerkenner`, but only those from the source named by `mechanisme_` count.
 * `kiesMechanisme` prefers evdev, then the portal, then X11, and never switches during a held
 * press. While evdev is the route, the X11 monitor serves as its watchdog. Callbacks hold a weak
 * pointer to `zelf_`, and actions reach the controller through `planner_.opHoofdlus`; every entry
 * point must run on the constructing thread.
 */
#include "platform/Sneltoetsen.h"

#include "Basis/Tekst.h"
#include "Regelaar/Toetsnamen.h"

#include <cassert>
#include <limits>

namespace zegwerk::app {

namespace {

// How often, while a press is held, `controleerVangnet` polls every source's key flags;
// `waakhondWacht` is how long after an X11 modifier change the watchdog checks evdev.
constexpr double vangnetInterval = 0.25;
constexpr double waakhondWacht = 0.3;

// Two overloads so `kernCombinatie` compiles whichever modifier type `Toetscombinatie` carries;
// the other one is then unused.
[[maybe_unused]] int64_t modificatieBits(uint32_t m) {
    return m;
}
[[maybe_unused]] int64_t modificatieBits(zegwerk::Toetscombinatie::Modificaties m) {
    return m.rauw;
}

} // namespace

zegwerk::HoudToets kernHoudToets(HoudToets t) {
    // Casting through int requires both HoudToets enums to list their keys in the same order.
    return static_cast<zegwerk::HoudToets>(static_cast<int>(t));
}

zegwerk::Toetscombinatie kernCombinatie(const Toetscombinatie& c) {
    return zegwerk::Toetscombinatie{
        c.toetscode, zegwerk::Toetscombinatie::Modificaties(modificatieBits(c.modificaties)), c.label};
}

std::string LinuxSneltoetsMonitor::routeTekst(Mechanisme m) {
    switch (m) {
    case Mechanisme::evdev:
        return "evdev (/dev/input)";
    case Mechanisme::x11:
        return "X11 (XInput2)";
    case Mechanisme::portaal:
        return "de sneltoetsen van het bureaublad (portaal)";
    case Mechanisme::geen:
        break;
    }
    // `geen` has no route text; callers only log routes that are set.
    return {};
}

LinuxSneltoetsMonitor::LinuxSneltoetsMonitor(HoudToets houdToets, Onderdelen o)
    : planner_(o.planner), klok_(std::move(o.klok)), maakEvdev_(std::move(o.maakEvdev)),
      maakMonitor_(std::move(o.maakMonitor)), wissel_(std::move(o.wissel)),
      herkenner_(kernHoudToets(houdToets)),
      laatsteEvdevGebeurtenis_(-std::numeric_limits<double>::infinity()),
      maakPortaal_(std::move(o.maakPortaal)), x11AlleenXWayland_(o.x11AlleenXWayland),
      portaalKans_(std::move(o.portaalKans)), hoofdthread_(std::this_thread::get_id()),
      zelf_(std::make_shared<LinuxSneltoetsMonitor*>(this)) {}

LinuxSneltoetsMonitor::~LinuxSneltoetsMonitor() {
    // Reset first, so any listener report, timer or queued task that still runs finds the weak
    // pointer expired and does nothing.
    zelf_.reset();
    vangnet_.reset();
    waakhonden_.clear();
    if (evdev_) evdev_->stop();
    if (monitor_) monitor_->stop();
    if (portaal_) portaal_->stop();
    if (wissel_ && wisselGeregistreerd_) wissel_->verwijder();
}

void LinuxSneltoetsMonitor::opHoofdthread() const {
    assert(std::this_thread::get_id() == hoofdthread_);
}

void LinuxSneltoetsMonitor::log(const std::string& regel) {
    if (opLog) opLog(regel);
}

// Settings changed. Evdev is made at most until it once fails (`evdevMislukt_`), and the X11
// monitor follows the accessibility flag. The portal is started whenever evdev cannot serve,
// including when input monitoring is off.
void LinuxSneltoetsMonitor::pasAan(bool invoermonitoring, bool toegankelijkheid) {
    opHoofdthread();
    invoermonitoring_ = invoermonitoring;
    if (invoermonitoring && !evdev_ && !evdevMislukt_) maakEvdev();
    if (toegankelijkheid)
        monitorsAan();
    else
        monitorsUit();
    // The desktop's shortcuts only when the keyboards cannot be read: binding them may ask the user.
    if (!(invoermonitoring && evdev_ && !evdevLevertNiets_)) portaalAan();
    kiesMechanisme();
}

// X11 counts as working as soon as its monitor started. The portal counts only once the desktop
// said yes (`aan()`).
bool LinuxSneltoetsMonitor::werkt(Mechanisme m) const {
    switch (m) {
    case Mechanisme::evdev:
        return invoermonitoring_ && evdev_ && !evdevLevertNiets_;
    case Mechanisme::x11:
        return monitor_ != nullptr;
    case Mechanisme::portaal:
        return portaal_ && portaal_->aan();
    case Mechanisme::geen:
        break;
    }
    return false;
}

// Example: evdev deaf, portal made but unanswered, current route X11 working: X11 stays. The same
// portal with the current route `geen` is taken at once.
void LinuxSneltoetsMonitor::kiesMechanisme() {
    kiesNaLoslaten_ = false;
    Mechanisme gewenst = Mechanisme::geen;
    if (werkt(Mechanisme::evdev)) gewenst = Mechanisme::evdev;
    // A desktop that has not answered yet does not take over from a route that works; its answer
    // chooses again.
    else if (portaal_ && (portaal_->aan() || !werkt(mechanisme_)))
        gewenst = Mechanisme::portaal;
    else if (monitor_)
        gewenst = Mechanisme::x11;
    if (gewenst == mechanisme_) return;
    // The new route may not have seen the press begin, so would not report its release: the route that
    // carries it keeps it to its end.
    if (herkenner_.houdtVast() && werkt(mechanisme_)) {
        // The switch waits for the release; `stuurActie` then queues `kiesOpnieuw`.
        kiesNaLoslaten_ = true;
        return;
    }
    zetMechanisme(gewenst);
}

void LinuxSneltoetsMonitor::kiesOpnieuw() {
    // Unlike `kiesMechanisme` alone, this tells `opMechanismeGewijzigd`, and only when the route
    // really changed.
    const Mechanisme vorige = mechanisme_;
    kiesMechanisme();
    if (mechanisme_ != vorige && opMechanismeGewijzigd) opMechanismeGewijzigd();
}

void LinuxSneltoetsMonitor::zetMechanisme(Mechanisme nieuw) {
    // Every real change resets the recogniser and the logged key state, so half a press from the
    // old route never counts on the new one.
    if (nieuw == mechanisme_) return;
    // Only a route that no longer works is left while the key is held: its release will not come.
    if (herkenner_.houdtVast())
        stuurActie(HoudToetsHerkenner::Actie::annuleer,
                   "de houdtoets was ingedrukt via " + routeTekst(mechanisme_) + " en die route viel weg");
    herkenner_.herstel();
    houdtoetsOmlaag_ = false;
    mechanisme_ = nieuw;
    if (nieuw == Mechanisme::geen)
        log(maakPortaal_
                ? "Houdtoets niet actief: geen leestoegang tot /dev/input en geen sneltoetsen van het "
                  "bureaublad"
                : "Houdtoets niet actief: geen leestoegang tot /dev/input en geen X11-scherm");
    else if (nieuw == Mechanisme::portaal) {
        // Forgets the last logged portal key, so coming back to the portal logs its key again even
        // when it is unchanged.
        portaalGelogd_.reset();
        logPortaalRoute();
    } else if (nieuw == Mechanisme::x11 && x11AlleenXWayland_)
        log("Houdtoets actief via " + routeTekst(nieuw) +
            ", maar alleen zolang een X11-venster de focus heeft");
    else
        log("Houdtoets actief via " + routeTekst(nieuw));
}

// Logs once per distinct key. Nothing is logged while the desktop has not answered, and an answer
// without a bound key logs the "no key yet" line once.
void LinuxSneltoetsMonitor::logPortaalRoute() {
    if (mechanisme_ != Mechanisme::portaal) return;
    const Bereik nu = bereik();
    if (nu == Bereik::wachtOpBureaublad) return;
    const std::string toets = nu == Bereik::overal ? bureaubladToets() : std::string();
    if (portaalGelogd_ == toets) return;
    portaalGelogd_ = toets;
    if (toets.empty())
        log("Houdtoets via " + routeTekst(Mechanisme::portaal) +
            ", maar het bureaublad gaf er nog geen toets aan");
    else
        log("Houdtoets actief via " + routeTekst(Mechanisme::portaal) + ": " + toets);
}

void LinuxSneltoetsMonitor::maakEvdev() {
    std::unique_ptr<Toetsluisteraar> evdev = maakEvdev_ ? maakEvdev_() : nullptr;
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    Toetsluisteraar::Ontvanger ontvanger{
        [zwak](const ToetsGebeurtenis& g) {
            if (auto m = zwak.lock()) (*m)->verwerkEvdev(g);
        },
        [zwak](Toetsluisteraar::Uitval reden) {
            if (auto m = zwak.lock()) (*m)->evdevUitgevallen(reden);
        },
    };
    // A failed start is final: `pasAan` does not try evdev again after `evdevMislukt_` is set.
    if (!evdev || !evdev->start(std::move(ontvanger))) {
        evdevMislukt_ = true;
        log("evdev: geen toetsenbord in /dev/input te lezen");
        return;
    }
    evdev_ = std::move(evdev);
    log(std::string("evdev luistert naar de toetsenborden in /dev/input (") +
        (evdev_->aan() ? "aan" : "uit") + ")");
}

void LinuxSneltoetsMonitor::evdevUitgevallen(Toetsluisteraar::Uitval reden) {
    opHoofdthread();
    if (!evdev_) return;
    // Whatever the reason it went off, the listener is turned back on at once.
    evdev_->zetAan();
    log(std::string("evdev stond uit (") +
        (reden == Toetsluisteraar::Uitval::timeOut ? "time-out" : "gebruikersinvoer") + "), weer aangezet");
}

void LinuxSneltoetsMonitor::verwerkEvdev(const ToetsGebeurtenis& g) {
    opHoofdthread();
    // The time is stamped even when evdev is not the route; the watchdog compares against it, and
    // any evdev event clears the miss count.
    laatsteEvdevGebeurtenis_ = klok_();
    evdevGemist_ = 0;
    // A deaf evdev route that wakes up later still only stamps the time: the route stays with the monitors.
    if (mechanisme_ == Mechanisme::evdev) verwerkToets(g);
}

void LinuxSneltoetsMonitor::monitorsAan() {
    if (monitor_) return;
    std::unique_ptr<Toetsluisteraar> m = maakMonitor_ ? maakMonitor_() : nullptr;
    // A monitor that cannot be made or started is dropped; the next `pasAan` with accessibility on
    // tries again. Its failure reports are ignored.
    if (!m) return;
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    Toetsluisteraar::Ontvanger ontvanger{
        [zwak](const ToetsGebeurtenis& g) {
            if (auto z = zwak.lock()) (*z)->verwerkMonitor(g);
        },
        [](Toetsluisteraar::Uitval) {},
    };
    if (m->start(std::move(ontvanger))) monitor_ = std::move(m);
}

void LinuxSneltoetsMonitor::monitorsUit() {
    if (!monitor_) return;
    monitor_->stop();
    monitor_.reset();
}

void LinuxSneltoetsMonitor::portaalMisluktNu() {
    portaalMislukt_ = true;
    // Remembers the portal's chance counter at the failure (0 without a counter). Example: failed
    // at 3; `portaalAan` skips while the counter is still 3 and retries at 4.
    mislukteKans_ = portaalKans_ ? portaalKans_() : 0;
}

void LinuxSneltoetsMonitor::portaalAan() {
    if (portaal_ || !maakPortaal_) return;
    // Refused, withdrawn or not there: tried again only once the portal came up anew.
    if (portaalMislukt_) {
        // Without `portaalKans_`, a failure is final for the run.
        if (!portaalKans_ || portaalKans_() == mislukteKans_) return;
        portaalMislukt_ = false;
    }
    std::unique_ptr<Toetsluisteraar> p = maakPortaal_(herkenner_.toets);
    if (!p) return;
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    Toetsluisteraar::Ontvanger ontvanger{
        [zwak](const ToetsGebeurtenis& g) {
            if (auto z = zwak.lock()) (*z)->verwerkPortaal(g);
        },
        [zwak](Toetsluisteraar::Uitval reden) {
            if (auto z = zwak.lock()) (*z)->portaalUitgevallen(reden);
        },
        [zwak]() {
            auto z = zwak.lock();
            if (!z) return;
            LinuxSneltoetsMonitor& m = **z;
            // The desktop answered: its route may take over now.
            if (m.mechanisme_ != Mechanisme::portaal) {
                m.kiesOpnieuw();
                return;
            }
            m.logPortaalRoute();
            if (m.opMechanismeGewijzigd) m.opMechanismeGewijzigd();
        },
    };
    if (!p->start(std::move(ontvanger))) {
        portaalMisluktNu();
        return;
    }
    portaal_ = std::move(p);
}

std::string LinuxSneltoetsMonitor::bureaubladToets() const {
    if (mechanisme_ != Mechanisme::portaal || !portaal_) return {};
    // The desktop's words: kept short for the menu line.
    const std::string naam = portaal_->gebondenToets();
    // A 41-character name becomes its first 39 characters plus the ellipsis, 40 in all.
    if (tekst::aantalTekens(naam) <= 40) return naam;
    return tekst::eersteTekens(naam, 39) + "…";
}

SneltoetsMonitor::Bereik LinuxSneltoetsMonitor::bereik() const {
    switch (mechanisme_) {
    case Mechanisme::x11:
        return x11AlleenXWayland_ ? Bereik::alleenX11Vensters : Bereik::overal;
    case Mechanisme::portaal:
        if (!portaal_ || !portaal_->aan()) return Bereik::wachtOpBureaublad;
        return portaal_->gebondenToets().empty() ? Bereik::geenToets : Bereik::overal;
    case Mechanisme::geen:
    case Mechanisme::evdev:
        break;
    }
    // Evdev, and having no route, report `overal`.
    return Bereik::overal;
}

void LinuxSneltoetsMonitor::verwerkPortaal(const ToetsGebeurtenis& g) {
    opHoofdthread();
    if (mechanisme_ == Mechanisme::portaal) verwerkToets(g);
}

void LinuxSneltoetsMonitor::portaalUitgevallen(Toetsluisteraar::Uitval reden) {
    opHoofdthread();
    // Only `weg` removes the portal. The removal is queued, so the listener is not destroyed
    // inside its own report, and the later failure waits for a new portal chance.
    if (reden != Toetsluisteraar::Uitval::weg || !portaal_) return;
    // Not inside the listener's own report: it is gone once this runs.
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    planner_.opHoofdlus([zwak]() {
        auto z = zwak.lock();
        if (!z || !(*z)->portaal_) return;
        LinuxSneltoetsMonitor& m = **z;
        m.portaal_->stop();
        m.portaal_.reset();
        m.portaalMisluktNu();
        m.log("De sneltoetsen van het bureaublad zijn niet (meer) beschikbaar");
        m.kiesOpnieuw();
    });
}

void LinuxSneltoetsMonitor::verwerkMonitor(const ToetsGebeurtenis& g) {
    opHoofdthread();
    switch (mechanisme_) {
    case Mechanisme::geen:
    case Mechanisme::portaal:
        return;
    case Mechanisme::evdev:
        // A key that a program made (our own paste, a test tool) never passes the keyboards the evdev route
        // reads; counting it would call a working evdev route deaf.
        if (g.soort == ToetsGebeurtenis::Soort::vlaggenGewijzigd && !g.nagebootst) waakhond(klok_());
        return;
    case Mechanisme::x11:
        verwerkToets(g);
        return;
    }
}

void LinuxSneltoetsMonitor::waakhond(double t) {
    // Drops finished timers before adding one, so the list stays bounded across many modifier
    // changes.
    std::erase_if(waakhonden_, [](const auto& w) { return !w->actief(); });
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    waakhonden_.push_back(planner_.eenmalig(waakhondWacht, [zwak, t]() {
        auto z = zwak.lock();
        if (!z) return;
        LinuxSneltoetsMonitor& m = **z;
        if (m.mechanisme_ != Mechanisme::evdev) return;
        // Evdev counts as having seen the key if it reported anything within one time unit before
        // the X11 change at t. Example: t = 10.0 and last evdev at 8.5: 9.0 > 8.5 is a miss.
        if (t - 1.0 <= m.laatsteEvdevGebeurtenis_) return;
        // Two misses without an evdev event in between mark evdev deaf. The route then moves
        // through `kiesMechanisme`, which does not call `opMechanismeGewijzigd`.
        if (++m.evdevGemist_ < 2) return;
        m.evdevLevertNiets_ = true;
        m.portaalAan();
        m.log(std::string("evdev ontvangt geen toetsen terwijl X11 (XInput2) ze wel ziet: de houdtoets gaat "
                          "verder via ") +
              (m.portaal_ ? "de sneltoetsen van het bureaublad" : "X11"));
        m.kiesMechanisme();
    }));
}

void LinuxSneltoetsMonitor::verwerkToets(const ToetsGebeurtenis& g) {
    // Modifier changes go to the recogniser with their flags and time; any other key event goes to
    // `toetsOmlaag` without its code.
    if (g.soort == ToetsGebeurtenis::Soort::vlaggenGewijzigd) {
        logModificatie(g);
        if (auto actie = herkenner_.modificatie(g.toetscode, g.vlaggen, klok_())) stuurActie(*actie);
        return;
    }
    if (auto actie = herkenner_.toetsOmlaag()) stuurActie(*actie);
}

void LinuxSneltoetsMonitor::stuurActie(HoudToetsHerkenner::Actie actie, std::optional<std::string> reden) {
    // A beginning press starts the polling safety net; every other action stops it.
    if (actie == HoudToetsHerkenner::Actie::begin)
        startVangnet();
    else
        vangnet_.reset();
    // Never inside the event that caused it: the controller sees the action after this event is done.
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    planner_.opHoofdlus([zwak, actie, reden = std::move(reden)]() {
        auto z = zwak.lock();
        if (!z) return;
        if (reden && (*z)->opRouteWeg) (*z)->opRouteWeg(*reden);
        // Casting the action to `HoudActie` requires both enums to keep the same order.
        if ((*z)->opHoudActie) (*z)->opHoudActie(static_cast<HoudActie>(actie));
    });
    // Only a finished press can release a postponed switch. Queued after the action, so the
    // controller sees the end first; the flag is checked again because something else may have
    // chosen meanwhile.
    if (actie == HoudToetsHerkenner::Actie::begin || !kiesNaLoslaten_) return;
    // The press is over: the route that waited for it takes over, after the controller saw the end.
    planner_.opHoofdlus([zwak]() {
        auto z = zwak.lock();
        if (z && (*z)->kiesNaLoslaten_) (*z)->kiesOpnieuw();
    });
}

void LinuxSneltoetsMonitor::startVangnet() {
    vangnet_.reset();
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    vangnet_ = planner_.herhaal(vangnetInterval, [zwak]() {
        if (auto z = zwak.lock()) (*z)->controleerVangnet();
    });
}

void LinuxSneltoetsMonitor::controleerVangnet() {
    opHoofdthread();
    // The flags of all sources are ORed together, so a release that the active route missed still
    // shows up when another source reports it.
    uint64_t vlaggen = 0;
    if (evdev_) vlaggen |= evdev_->huidigeVlaggen().rauw;
    if (monitor_) vlaggen |= monitor_->huidigeVlaggen().rauw;
    if (portaal_) vlaggen |= portaal_->huidigeVlaggen().rauw;
    if (auto actie = herkenner_.controleer(ToetsVlaggen(vlaggen), klok_())) {
        houdtoetsOmlaag_ = false;
        stuurActie(*actie);
    }
}

// The first modifier is logged once per run. The hold key's own press and release are logged on
// each change, and any other hold key once per key code until `zetHoudtoets` clears the set.
void LinuxSneltoetsMonitor::logModificatie(const ToetsGebeurtenis& g) {
    if (!eersteGelogd_) {
        eersteGelogd_ = true;
        log("Eerste modificatietoets ontvangen via " + routeTekst(mechanisme_));
    }
    const zegwerk::HoudToets eigen = herkenner_.toets;
    if (houdToets::toetscode(eigen) == g.toetscode) {
        bool omlaag = houdToets::isIngedrukt(eigen, g.vlaggen);
        if (omlaag != houdtoetsOmlaag_) {
            houdtoetsOmlaag_ = omlaag;
            log(omlaag ? "Houdtoets ingedrukt" : "Houdtoets losgelaten");
        }
        return;
    }
    for (zegwerk::HoudToets ander : alleHoudToetsen) {
        if (houdToets::toetscode(ander) != g.toetscode) continue;
        if (houdToets::isIngedrukt(ander, g.vlaggen) && andereGelogd_.insert(g.toetscode).second)
            log(houdtoetsNaam(ander) + " gezien, maar de houdtoets is " + houdtoetsNaam(eigen));
        return;
    }
}

void LinuxSneltoetsMonitor::zetHoudtoets(HoudToets toets) {
    opHoofdthread();
    // A held press is cancelled before the recogniser is replaced, so the controller never waits
    // for a release of the old key.
    if (herkenner_.houdtVast()) stuurActie(HoudToetsHerkenner::Actie::annuleer);
    herkenner_ = HoudToetsHerkenner(kernHoudToets(toets));
    houdtoetsOmlaag_ = false;
    andereGelogd_.clear();
    if (portaal_) portaal_->zetHoudtoets(kernHoudToets(toets));
}

bool LinuxSneltoetsMonitor::registreerWissel(const std::optional<Toetscombinatie>& combinatie) {
    opHoofdthread();
    verwijderWissel();
    // No combination, or an invalid one, means nothing to register and counts as success; failure
    // is reported only without a registrar or when registering fails.
    if (!combinatie) return true;
    zegwerk::Toetscombinatie kern = kernCombinatie(*combinatie);
    if (!kern.isGeldig()) return true;
    if (!wissel_) return false;
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    wisselGeregistreerd_ = wissel_->registreer(kern, [zwak]() {
        if (auto z = zwak.lock(); z && (*z)->opWissel) (*z)->opWissel();
    });
    return wisselGeregistreerd_;
}

void LinuxSneltoetsMonitor::verwijderWissel() {
    opHoofdthread();
    if (!wisselGeregistreerd_) return;
    wissel_->verwijder();
    wisselGeregistreerd_ = false;
}

void LinuxSneltoetsMonitor::stop() {
    opHoofdthread();
    if (evdev_) {
        evdev_->stop();
        evdev_.reset();
    }
    monitorsUit();
    if (portaal_) {
        portaal_->stop();
        portaal_.reset();
    }
    // Goes to no route without logging. The toggle registration stays; only `verwijderWissel` and
    // the destructor remove it.
    mechanisme_ = Mechanisme::geen;
    kiesNaLoslaten_ = false;
    herkenner_.herstel();
    vangnet_.reset();
}

} // namespace zegwerk::app
