#include "platform/Sneltoetsen.h"

#include <cassert>
#include <limits>

namespace zegwerk::app {

namespace {

constexpr double vangnetInterval = 0.25;
constexpr double waakhondWacht = 0.3;

[[maybe_unused]] int64_t modificatieBits(uint32_t m) {
    return m;
}
[[maybe_unused]] int64_t modificatieBits(zegwerk::Toetscombinatie::Modificaties m) {
    return m.rauw;
}

} // namespace

zegwerk::HoudToets kernHoudToets(HoudToets t) {
    return static_cast<zegwerk::HoudToets>(static_cast<int>(t));
}

zegwerk::Toetscombinatie kernCombinatie(const Toetscombinatie& c) {
    return zegwerk::Toetscombinatie{
        c.toetscode, zegwerk::Toetscombinatie::Modificaties(modificatieBits(c.modificaties)), c.label};
}

std::string LinuxSneltoetsMonitor::routeTekst(Mechanisme m) {
    switch (m) {
    case Mechanisme::tap:
        return "CGEventTap (Invoermonitoring)";
    case Mechanisme::nsEvent:
        return "NSEvent-monitor (Toegankelijkheid)";
    case Mechanisme::geen:
        break;
    }
    return {};
}

LinuxSneltoetsMonitor::LinuxSneltoetsMonitor(HoudToets houdToets, Onderdelen o)
    : planner_(o.planner), klok_(std::move(o.klok)), maakTap_(std::move(o.maakTap)),
      maakMonitor_(std::move(o.maakMonitor)), wissel_(std::move(o.wissel)),
      herkenner_(kernHoudToets(houdToets)), laatsteTapGebeurtenis_(-std::numeric_limits<double>::infinity()),
      hoofdthread_(std::this_thread::get_id()), zelf_(std::make_shared<LinuxSneltoetsMonitor*>(this)) {}

LinuxSneltoetsMonitor::~LinuxSneltoetsMonitor() {
    zelf_.reset();
    vangnet_.reset();
    waakhonden_.clear();
    if (tap_) tap_->stop();
    if (monitor_) monitor_->stop();
    if (wissel_ && wisselGeregistreerd_) wissel_->verwijder();
}

void LinuxSneltoetsMonitor::opHoofdthread() const {
    assert(std::this_thread::get_id() == hoofdthread_);
}

void LinuxSneltoetsMonitor::log(const std::string& regel) {
    if (opLog) opLog(regel);
}

void LinuxSneltoetsMonitor::pasAan(bool invoermonitoring, bool toegankelijkheid) {
    opHoofdthread();
    if (invoermonitoring && !tap_ && !tapMislukt_) maakTap();
    if (toegankelijkheid)
        monitorsAan();
    else
        monitorsUit();
    if (invoermonitoring && tap_ && !tapLevertNiets_)
        zetMechanisme(Mechanisme::tap);
    else if (monitor_)
        zetMechanisme(Mechanisme::nsEvent);
    else
        zetMechanisme(Mechanisme::geen);
}

void LinuxSneltoetsMonitor::zetMechanisme(Mechanisme nieuw) {
    if (nieuw == mechanisme_) return;
    if (herkenner_.houdtVast()) stuurActie(HoudToetsHerkenner::Actie::annuleer);
    herkenner_.herstel();
    houdtoetsOmlaag_ = false;
    mechanisme_ = nieuw;
    if (nieuw == Mechanisme::geen)
        log("Houdtoets niet actief: geen Invoermonitoring en geen Toegankelijkheid");
    else
        log("Houdtoets actief via " + routeTekst(nieuw));
}

void LinuxSneltoetsMonitor::maakTap() {
    std::unique_ptr<Toetsluisteraar> tap = maakTap_ ? maakTap_() : nullptr;
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    Toetsluisteraar::Ontvanger ontvanger{
        [zwak](const ToetsGebeurtenis& g) {
            if (auto m = zwak.lock()) (*m)->verwerkTap(g);
        },
        [zwak](Toetsluisteraar::Uitval reden) {
            if (auto m = zwak.lock()) (*m)->tapUitgevallen(reden);
        },
    };
    if (!tap || !tap->start(std::move(ontvanger))) {
        tapMislukt_ = true;
        log("CGEventTap maken mislukt");
        return;
    }
    tap_ = std::move(tap);
    log(std::string("CGEventTap gemaakt (main run loop, common modes, ") + (tap_->aan() ? "aan" : "uit") +
        ")");
}

void LinuxSneltoetsMonitor::tapUitgevallen(Toetsluisteraar::Uitval reden) {
    opHoofdthread();
    if (!tap_) return;
    tap_->zetAan();
    log(std::string("CGEventTap stond uit (") +
        (reden == Toetsluisteraar::Uitval::timeOut ? "time-out" : "gebruikersinvoer") + "), weer aangezet");
}

void LinuxSneltoetsMonitor::verwerkTap(const ToetsGebeurtenis& g) {
    opHoofdthread();
    laatsteTapGebeurtenis_ = klok_();
    tapGemist_ = 0;
    // A deaf tap that wakes up later still only stamps the time: the route stays with the monitors.
    if (mechanisme_ == Mechanisme::tap) verwerkToets(g);
}

void LinuxSneltoetsMonitor::monitorsAan() {
    if (monitor_) return;
    std::unique_ptr<Toetsluisteraar> m = maakMonitor_ ? maakMonitor_() : nullptr;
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

void LinuxSneltoetsMonitor::verwerkMonitor(const ToetsGebeurtenis& g) {
    opHoofdthread();
    switch (mechanisme_) {
    case Mechanisme::geen:
        return;
    case Mechanisme::tap:
        // A key that a program made (our own paste, a test tool) never passes the keyboards the tap
        // reads; counting it would call a working tap deaf.
        if (g.soort == ToetsGebeurtenis::Soort::vlaggenGewijzigd && !g.nagebootst) waakhond(klok_());
        return;
    case Mechanisme::nsEvent:
        verwerkToets(g);
        return;
    }
}

void LinuxSneltoetsMonitor::waakhond(double t) {
    std::erase_if(waakhonden_, [](const auto& w) { return !w->actief(); });
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    waakhonden_.push_back(planner_.eenmalig(waakhondWacht, [zwak, t]() {
        auto z = zwak.lock();
        if (!z) return;
        LinuxSneltoetsMonitor& m = **z;
        if (m.mechanisme_ != Mechanisme::tap) return;
        if (t - 1.0 <= m.laatsteTapGebeurtenis_) return;
        if (++m.tapGemist_ < 2) return;
        m.tapLevertNiets_ = true;
        m.log(
            "CGEventTap ontvangt geen toetsen terwijl de NSEvent-monitor ze wel ziet: Invoermonitoring werkt "
            "niet voor deze versie");
        m.zetMechanisme(Mechanisme::nsEvent);
    }));
}

void LinuxSneltoetsMonitor::verwerkToets(const ToetsGebeurtenis& g) {
    if (g.soort == ToetsGebeurtenis::Soort::vlaggenGewijzigd) {
        logModificatie(g);
        if (auto actie = herkenner_.modificatie(g.toetscode, g.vlaggen, klok_())) stuurActie(*actie);
        return;
    }
    if (auto actie = herkenner_.toetsOmlaag()) stuurActie(*actie);
}

void LinuxSneltoetsMonitor::stuurActie(HoudToetsHerkenner::Actie actie) {
    if (actie == HoudToetsHerkenner::Actie::begin)
        startVangnet();
    else
        vangnet_.reset();
    // Never inside the event that caused it: the controller sees the action after this event is done.
    std::weak_ptr<LinuxSneltoetsMonitor*> zwak = zelf_;
    planner_.opHoofdlus([zwak, actie]() {
        auto z = zwak.lock();
        if (!z || !(*z)->opHoudActie) return;
        (*z)->opHoudActie(static_cast<HoudActie>(actie));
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
    uint64_t vlaggen = 0;
    if (tap_) vlaggen |= tap_->huidigeVlaggen().rauw;
    if (monitor_) vlaggen |= monitor_->huidigeVlaggen().rauw;
    if (auto actie = herkenner_.controleer(ToetsVlaggen(vlaggen), klok_())) {
        houdtoetsOmlaag_ = false;
        stuurActie(*actie);
    }
}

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
            log(houdToets::omschrijving(ander) + " gezien, maar de houdtoets is " +
                houdToets::omschrijving(eigen));
        return;
    }
}

void LinuxSneltoetsMonitor::zetHoudtoets(HoudToets toets) {
    opHoofdthread();
    if (herkenner_.houdtVast()) stuurActie(HoudToetsHerkenner::Actie::annuleer);
    herkenner_ = HoudToetsHerkenner(kernHoudToets(toets));
    houdtoetsOmlaag_ = false;
    andereGelogd_.clear();
}

bool LinuxSneltoetsMonitor::registreerWissel(const std::optional<Toetscombinatie>& combinatie) {
    opHoofdthread();
    verwijderWissel();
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
    if (tap_) {
        tap_->stop();
        tap_.reset();
    }
    monitorsUit();
    mechanisme_ = Mechanisme::geen;
    herkenner_.herstel();
    vangnet_.reset();
}

} // namespace zegwerk::app
