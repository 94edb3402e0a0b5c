// The monitor's decisions over stand-in listeners on a virtual clock: route choice, deaf-evdev watchdog,
// safety poll, queued actions, the toggle shortcut and the log lines.
#include "fakes/Nep.h"
#include "platform/Sneltoetsen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zegwerk::app {
namespace {

using M = SneltoetsMonitor::Mechanisme;

const std::string tapGemaakt = "evdev luistert naar de toetsenborden in /dev/input (aan)";
const std::string viaEvdev = "Houdtoets actief via evdev (/dev/input)";
const std::string viaMonitor = "Houdtoets actief via X11 (XInput2)";
const std::string nietActief = "Houdtoets niet actief: geen leestoegang tot /dev/input en geen X11-scherm";
const std::string evdevMislukt = "evdev: geen toetsenbord in /dev/input te lezen";
const std::string tapDoof =
    "evdev ontvangt geen toetsen terwijl X11 (XInput2) ze wel ziet: de houdtoets gaat verder via X11";

struct Bron {
    bool startGelukt = true;
    bool levert = true; // a one-key source has its answer (the desktop bound the shortcut)
    int gemaakt = 0;
    int aangezet = 0;
    bool gestart = false;
    uint64_t vlaggen = 0;
    Toetsluisteraar::Ontvanger ontvanger;
    std::vector<zegwerk::HoudToets> houdtoetsen; // what a one-key source was told
    std::string gebonden;                        // the key such a source is bound to

    void modificatie(uint16_t code, uint64_t v) {
        vlaggen = v;
        ASSERT_TRUE(gestart);
        ontvanger.gebeurtenis({ToetsGebeurtenis::Soort::vlaggenGewijzigd, code, ToetsVlaggen(v)});
    }
    void toets() {
        ASSERT_TRUE(gestart);
        ontvanger.gebeurtenis({ToetsGebeurtenis::Soort::toetsOmlaag, 0, ToetsVlaggen(vlaggen)});
    }
};

class NepLuisteraar : public Toetsluisteraar {
  public:
    explicit NepLuisteraar(Bron& b) : b_(b) {}
    bool start(Ontvanger o) override {
        if (!b_.startGelukt) return false;
        b_.ontvanger = std::move(o);
        b_.gestart = true;
        return true;
    }
    void stop() override {
        b_.gestart = false;
        b_.ontvanger = {};
    }
    bool aan() const override { return b_.gestart && b_.levert; }
    void zetAan() override { ++b_.aangezet; }
    ToetsVlaggen huidigeVlaggen() const override { return ToetsVlaggen(b_.vlaggen); }
    void zetHoudtoets(zegwerk::HoudToets t) override { b_.houdtoetsen.push_back(t); }
    std::string gebondenToets() const override { return b_.gebonden; }

  private:
    Bron& b_;
};

struct Wissel {
    bool bezet = false;
    std::optional<zegwerk::Toetscombinatie> geregistreerd;
    int verwijderd = 0;
    std::function<void()> druk;
};

class NepWissel : public WisselRegistratie {
  public:
    explicit NepWissel(Wissel& w) : w_(w) {}
    bool registreer(const zegwerk::Toetscombinatie& c, std::function<void()> opIngedrukt) override {
        if (w_.bezet) return false;
        w_.geregistreerd = c;
        w_.druk = std::move(opIngedrukt);
        return true;
    }
    void verwijder() override {
        ++w_.verwijderd;
        w_.geregistreerd.reset();
        w_.druk = {};
    }

  private:
    Wissel& w_;
};

// The application's shortcut record, whichever form its modifier field has.
Toetscombinatie combinatie(uint32_t code, int64_t modificaties) {
    Toetscombinatie c;
    c.toetscode = code;
    c.modificaties = decltype(c.modificaties)(modificaties);
    c.label = "K";
    return c;
}

const uint64_t rechterOptionOmlaag = vlaggenVanModificatie(macToets::rechterOption);
const uint64_t shiftOmlaag = vlaggenVanModificatie(macToets::shift);

class MonitorTest : public ::testing::Test {
  protected:
    nep::VirtueleKlok klok;
    Bron evdev, monitorBron, portaalBron;
    bool metPortaal = false;  // a Wayland desktop with global shortcuts
    bool wayland = false;     // X11's keys reach only XWayland windows
    unsigned portaalKans = 0; // grows when the portal is worth asking again
    Wissel wissel;
    std::vector<std::string> regels;
    std::vector<HoudActie> acties;
    std::unique_ptr<LinuxSneltoetsMonitor> monitor;

    void maak(HoudToets toets = HoudToets::rechterOption) {
        monitor = std::make_unique<LinuxSneltoetsMonitor>(
            toets,
            LinuxSneltoetsMonitor::Onderdelen{
                .planner = klok,
                .klok = [this] { return klok.tijd(); },
                .maakEvdev =
                    [this] {
                        ++evdev.gemaakt;
                        return std::make_unique<NepLuisteraar>(evdev);
                    },
                .maakMonitor =
                    [this] {
                        ++monitorBron.gemaakt;
                        return std::make_unique<NepLuisteraar>(monitorBron);
                    },
                .wissel = std::make_unique<NepWissel>(wissel),
                .maakPortaal = metPortaal ? std::function([this](zegwerk::HoudToets t) {
                    ++portaalBron.gemaakt;
                    portaalBron.houdtoetsen.push_back(t);
                    return std::unique_ptr<Toetsluisteraar>(std::make_unique<NepLuisteraar>(portaalBron));
                })
                                          : nullptr,
                .x11AlleenXWayland = wayland,
                .portaalKans = [this] { return portaalKans; },
            });
        monitor->opLog = [this](const std::string& r) { regels.push_back(r); };
        monitor->opHoudActie = [this](HoudActie a) { acties.push_back(a); };
    }

    void SetUp() override { maak(); }

    // Presses the hold key on `bron`, holds it for `duur` seconds and lets go.
    void houd(Bron& bron, double duur) {
        bron.modificatie(macToets::rechterOption, rechterOptionOmlaag);
        klok.verstrijk(duur);
        bron.modificatie(macToets::rechterOption, 0);
        klok.voerWachtendeUit();
    }
};

TEST_F(MonitorTest, RouteVolgtToestemmingenEnWatGemaaktKonWorden) {
    struct Geval {
        bool invoermonitoring, toegankelijkheid, tapLukt, monitorLukt;
        M route;
        std::vector<std::string> log;
    };
    const std::vector<Geval> gevallen{
        {true, true, true, true, M::evdev, {tapGemaakt, viaEvdev}},
        {true, false, true, true, M::evdev, {tapGemaakt, viaEvdev}},
        {false, true, true, true, M::x11, {viaMonitor}},
        {false, false, true, true, M::geen, {}},
        {true, true, false, true, M::x11, {evdevMislukt, viaMonitor}},
        {true, false, false, true, M::geen, {evdevMislukt}},
        {false, true, true, false, M::geen, {}},
    };
    for (const Geval& g : gevallen) {
        evdev = {};
        monitorBron = {};
        evdev.startGelukt = g.tapLukt;
        monitorBron.startGelukt = g.monitorLukt;
        regels.clear();
        maak();
        monitor->pasAan(g.invoermonitoring, g.toegankelijkheid);
        SCOPED_TRACE(::testing::Message()
                     << g.invoermonitoring << g.toegankelijkheid << g.tapLukt << g.monitorLukt);
        EXPECT_EQ(monitor->mechanisme(), g.route);
        EXPECT_EQ(regels, g.log);
        // The monitors run whenever accessibility is there, also beside a working evdev route.
        EXPECT_EQ(monitorBron.gestart, g.toegankelijkheid && g.monitorLukt);
    }
}

// A Wayland desktop's shortcuts come after readable keyboards (binding them may ask the user) and before
// X11, which sees only XWayland windows there.
TEST_F(MonitorTest, PortaalRouteNaEvdevEnVoorX11) {
    struct Geval {
        bool invoermonitoring, toegankelijkheid, tapLukt, portaalLukt;
        M route;
        int portaalGemaakt;
    };
    const std::vector<Geval> gevallen{
        {true, true, true, true, M::evdev, 0},    {false, true, true, true, M::portaal, 1},
        {true, true, false, true, M::portaal, 1}, {false, false, true, true, M::portaal, 1},
        {true, true, false, false, M::x11, 1},    {false, false, true, false, M::geen, 1},
    };
    metPortaal = true;
    for (const Geval& g : gevallen) {
        evdev = {};
        monitorBron = {};
        portaalBron = {};
        evdev.startGelukt = g.tapLukt;
        portaalBron.startGelukt = g.portaalLukt;
        regels.clear();
        maak();
        monitor->pasAan(g.invoermonitoring, g.toegankelijkheid);
        monitor->pasAan(g.invoermonitoring, g.toegankelijkheid);
        SCOPED_TRACE(::testing::Message()
                     << g.invoermonitoring << g.toegankelijkheid << g.tapLukt << g.portaalLukt);
        EXPECT_EQ(monitor->mechanisme(), g.route);
        EXPECT_EQ(portaalBron.gemaakt, g.portaalGemaakt);
        if (g.portaalGemaakt) EXPECT_EQ(portaalBron.houdtoetsen.front(), zegwerk::HoudToets::rechterOption);
        // Withdrawn with nothing behind it: the log says what is missing in this session.
        if (g.route == M::portaal && !g.toegankelijkheid) {
            portaalBron.ontvanger.uitgevallen(Toetsluisteraar::Uitval::weg);
            klok.voerWachtendeUit();
            EXPECT_EQ(monitor->mechanisme(), M::geen);
            EXPECT_EQ(regels.back(), "Houdtoets niet actief: geen leestoegang tot /dev/input en geen "
                                     "sneltoetsen van het bureaublad");
        }
    }
}

// Where the route sees the hold key: under Wayland X11 only sees X11 windows; the desktop's shortcuts
// work only once the desktop answered, and only with a key it bound.
TEST_F(MonitorTest, BereikVanDeRoute) {
    using B = SneltoetsMonitor::Bereik;
    struct Geval {
        const char* naam;
        bool wayland, portaal, levert;
        std::string gebonden;
        M route;
        B bereik;
        std::string toets;
        std::vector<std::string> log; // the route's line, only once it is known
    };
    const std::string lang(45, 'x');
    const std::string viaPortaal = "de sneltoetsen van het bureaublad (portaal)";
    const std::vector<Geval> gevallen{
        {"X11-sessie", false, false, true, "", M::x11, B::overal, "", {"Houdtoets actief via X11 (XInput2)"}},
        {"X11 onder Wayland",
         true,
         false,
         true,
         "",
         M::x11,
         B::alleenX11Vensters,
         "",
         {"Houdtoets actief via X11 (XInput2), maar alleen zolang een X11-venster de focus heeft"}},
        {"bureaublad antwoordt nog niet", true, true, false, "", M::portaal, B::wachtOpBureaublad, "", {}},
        {"bureaublad bond geen toets",
         true,
         true,
         true,
         "",
         M::portaal,
         B::geenToets,
         "",
         {"Houdtoets via " + viaPortaal + ", maar het bureaublad gaf er nog geen toets aan"}},
        {"bureaublad bond een toets",
         true,
         true,
         true,
         "Right Alt",
         M::portaal,
         B::overal,
         "Right Alt",
         {"Houdtoets actief via " + viaPortaal + ": Right Alt"}},
        {"een lange naam wordt ingekort",
         true,
         true,
         true,
         lang,
         M::portaal,
         B::overal,
         std::string(39, 'x') + "…",
         {"Houdtoets actief via " + viaPortaal + ": " + std::string(39, 'x') + "…"}},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        monitorBron = {};
        portaalBron = {};
        regels.clear();
        wayland = g.wayland;
        metPortaal = g.portaal;
        portaalBron.levert = g.levert;
        portaalBron.gebonden = g.gebonden;
        maak();
        monitor->pasAan(false, true);
        EXPECT_EQ(monitor->mechanisme(), g.route);
        EXPECT_EQ(monitor->bereik(), g.bereik);
        EXPECT_EQ(monitor->bureaubladToets(), g.toets);
        EXPECT_EQ(regels, g.log);
    }
}

// The desktop's shortcuts are logged as the hold key's route when the desktop has answered, not before:
// a portal that then fails leaves no line saying the key works.
TEST_F(MonitorTest, DeRouteViaHetBureaubladWordtGelogdAlsHetAntwoordt) {
    const std::string viaPortaal = "de sneltoetsen van het bureaublad (portaal)";
    wayland = true;
    metPortaal = true;
    portaalBron.levert = false;
    maak();
    monitor->pasAan(false, true);
    ASSERT_EQ(monitor->mechanisme(), M::portaal);
    EXPECT_TRUE(regels.empty());
    // The desktop answers with a key; the same answer again says nothing new, another key does.
    portaalBron.levert = true;
    portaalBron.gebonden = "Alt_R";
    portaalBron.ontvanger.gewijzigd();
    portaalBron.ontvanger.gewijzigd();
    portaalBron.gebonden = "Super_R";
    portaalBron.ontvanger.gewijzigd();
    EXPECT_EQ(regels, (std::vector<std::string>{"Houdtoets actief via " + viaPortaal + ": Alt_R",
                                                "Houdtoets actief via " + viaPortaal + ": Super_R"}));

    // Another start where the desktop never binds: no line for the portal, then the route that takes over.
    monitorBron = {};
    portaalBron = {};
    portaalBron.levert = false;
    regels.clear();
    maak();
    monitor->pasAan(false, true);
    portaalBron.ontvanger.uitgevallen(Toetsluisteraar::Uitval::weg);
    klok.voerWachtendeUit();
    EXPECT_EQ(monitor->mechanisme(), M::x11);
    for (const std::string& r : regels)
        EXPECT_EQ(r.find(viaPortaal), std::string::npos) << r;
    EXPECT_EQ(regels.back(),
              "Houdtoets actief via X11 (XInput2), maar alleen zolang een X11-venster de focus heeft");
}

TEST_F(MonitorTest, PortaalDrijftDeHoudtoetsTotHetBureaubladHemIntrekt) {
    metPortaal = true;
    maak();
    int gewijzigd = 0;
    monitor->opMechanismeGewijzigd = [&] { ++gewijzigd; };
    monitor->pasAan(false, true);
    ASSERT_EQ(monitor->mechanisme(), M::portaal);

    // The portal's press and release are the hold; X11's keys (XWayland windows only) are not.
    houd(portaalBron, 0.5);
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
    acties.clear();
    houd(monitorBron, 0.5);
    EXPECT_TRUE(acties.empty());

    // A new hold key is a new wish to the desktop, which answers with the key it bound.
    monitor->zetHoudtoets(HoudToets::rechterCommand);
    EXPECT_EQ(portaalBron.houdtoetsen.back(), zegwerk::HoudToets::rechterCommand);
    monitor->zetHoudtoets(HoudToets::rechterOption);
    portaalBron.gebonden = "Right Alt";
    portaalBron.ontvanger.gewijzigd();
    EXPECT_EQ(gewijzigd, 1);
    EXPECT_EQ(monitor->bureaubladToets(), "Right Alt");

    // The desktop refuses or closes the session: X11 takes over after the report, and the portal is
    // not asked again in this run.
    portaalBron.ontvanger.uitgevallen(Toetsluisteraar::Uitval::weg);
    EXPECT_EQ(monitor->mechanisme(), M::portaal);
    klok.voerWachtendeUit();
    EXPECT_EQ(monitor->mechanisme(), M::x11);
    EXPECT_FALSE(portaalBron.gestart);
    EXPECT_EQ(gewijzigd, 2);
    EXPECT_EQ(monitor->bureaubladToets(), "");
    EXPECT_TRUE(monitor->portaalMislukt());
    monitor->pasAan(false, true);
    EXPECT_EQ(portaalBron.gemaakt, 1);
    houd(monitorBron, 0.5);
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
}

// A press is carried to its end by the route it began on while that route works: a desktop asked again
// (a new session bus) does not take over before it answers, and a route that works only after the press
// began takes over at its release. A route that goes away under a held key ends the press, and says why.
TEST_F(MonitorTest, EenVastgehoudenToetsWisseltAlleenVanEenRouteDieWegvalt) {
    enum class Stap {
        gevraagd, // a new chance for the desktop (a new session bus), and the permission poll
        antwoord, // the desktop binds the key
        weg,      // the desktop refuses or closes its shortcuts
        leesbaar, // the keyboards can be read
        niets,    // accessibility goes too: no route left
    };
    using S = Stap;
    struct Geval {
        const char* naam;
        M start; // x11: the desktop failed once; portaal: it answered
        bool vast;
        std::vector<Stap> stappen;
        M tijdens, na;   // the route after the steps, and after the release
        M weg = M::geen; // the route a held press was cancelled with
        int gemeld = 0;  // the route's own changes the controller heard of
    };
    const std::vector<Geval> gevallen{
        {"bureaublad gevraagd", M::x11, true, {S::gevraagd}, M::x11, M::x11},
        {"gevraagd en geweigerd", M::x11, true, {S::gevraagd, S::weg}, M::x11, M::x11},
        {"bureaublad antwoordt", M::x11, true, {S::gevraagd, S::antwoord}, M::x11, M::portaal, M::geen, 1},
        {"antwoordt, los", M::x11, false, {S::gevraagd, S::antwoord}, M::portaal, M::portaal, M::geen, 1},
        {"toetsenborden leesbaar", M::x11, true, {S::leesbaar}, M::x11, M::evdev, M::geen, 1},
        {"bureaublad trekt in", M::portaal, true, {S::weg}, M::x11, M::x11, M::portaal, 1},
        {"geen route meer", M::x11, true, {S::niets}, M::geen, M::geen, M::x11},
    };
    wayland = true;
    metPortaal = true;
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        evdev = {};
        monitorBron = {};
        portaalBron = {};
        portaalKans = 0;
        portaalBron.levert = false;
        acties.clear();
        maak();
        monitor->pasAan(false, true);
        ASSERT_EQ(monitor->mechanisme(), M::portaal);
        if (g.start == M::x11) {
            portaalBron.ontvanger.uitgevallen(Toetsluisteraar::Uitval::weg);
            klok.voerWachtendeUit();
        } else {
            portaalBron.levert = true;
            portaalBron.gebonden = "Alt_R";
            portaalBron.ontvanger.gewijzigd();
        }
        ASSERT_EQ(monitor->mechanisme(), g.start);
        int gemeld = 0;
        std::vector<std::string> redenen;
        monitor->opMechanismeGewijzigd = [&] { ++gemeld; };
        monitor->opRouteWeg = [&](const std::string& reden) {
            redenen.push_back(reden);
            EXPECT_EQ(acties.back(), HoudActie::begin) << "before its annuleer";
        };
        auto bron = [&]() -> Bron& {
            const M m = monitor->mechanisme();
            return m == M::portaal ? portaalBron : m == M::evdev ? evdev : monitorBron;
        };
        if (g.vast) bron().modificatie(macToets::rechterOption, rechterOptionOmlaag);
        klok.verstrijk(0.5);

        for (Stap stap : g.stappen) {
            switch (stap) {
            case Stap::gevraagd:
                ++portaalKans;
                monitor->pasAan(false, true);
                break;
            case Stap::antwoord:
                portaalBron.levert = true;
                portaalBron.gebonden = "Alt_R";
                portaalBron.ontvanger.gewijzigd();
                break;
            case Stap::weg:
                portaalBron.ontvanger.uitgevallen(Toetsluisteraar::Uitval::weg);
                break;
            case Stap::leesbaar:
                evdev.startGelukt = true;
                monitor->pasAan(true, true);
                break;
            case Stap::niets:
                monitor->pasAan(false, false);
                break;
            }
            klok.verstrijk(0.5);
            // The permission poll comes meanwhile, and changes nothing.
            monitor->pasAan(evdev.gestart, g.stappen.back() != Stap::niets);
        }
        EXPECT_EQ(monitor->mechanisme(), g.tijdens);

        if (g.vast && monitor->mechanisme() != M::geen) bron().modificatie(macToets::rechterOption, 0);
        klok.verstrijk(0.5);
        EXPECT_EQ(monitor->mechanisme(), g.na);
        const bool weg = g.weg != M::geen;
        if (!g.vast)
            EXPECT_TRUE(acties.empty());
        else
            EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin,
                                                      weg ? HoudActie::annuleer : HoudActie::einde}));
        EXPECT_EQ(redenen, weg ? std::vector<std::string>{"de houdtoets was ingedrukt via " +
                                                          LinuxSneltoetsMonitor::routeTekst(g.weg) +
                                                          " en die route viel weg"}
                               : std::vector<std::string>{});
        EXPECT_EQ(gemeld, g.gemeld);
        // The route taken works for the next press.
        if (g.na != M::geen) {
            acties.clear();
            houd(bron(), 0.5);
            EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
        }
    }
}

TEST_F(MonitorTest, GeweigerdeEvdevWordtNietOpnieuwGeprobeerd) {
    evdev.startGelukt = false;
    monitor->pasAan(true, false);
    evdev.startGelukt = true;
    monitor->pasAan(true, false);
    monitor->pasAan(true, true);
    EXPECT_EQ(evdev.gemaakt, 1);
    EXPECT_TRUE(monitor->evdevMislukt());
    EXPECT_EQ(std::count(regels.begin(), regels.end(), evdevMislukt), 1);
    EXPECT_EQ(monitor->mechanisme(), M::x11);
}

TEST_F(MonitorTest, RouteWisseltAlleenBijVerandering) {
    monitor->pasAan(true, true);
    monitor->pasAan(true, true);
    monitor->pasAan(false, true);
    monitor->pasAan(false, false);
    EXPECT_EQ(regels, (std::vector<std::string>{tapGemaakt, viaEvdev, viaMonitor, nietActief}));
    // The evdev route stays made while the route has moved away from it.
    EXPECT_TRUE(evdev.gestart);
    EXPECT_FALSE(monitorBron.gestart);
    monitor->pasAan(true, false);
    EXPECT_EQ(regels.back(), viaEvdev);
    EXPECT_EQ(evdev.gemaakt, 1);
}

TEST_F(MonitorTest, VasthoudenGeeftBeginEnEindeNaHetEvenement) {
    monitor->pasAan(true, false);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    // Never inside the event that caused it.
    EXPECT_TRUE(acties.empty());
    klok.voerWachtendeUit();
    EXPECT_EQ(acties, std::vector<HoudActie>{HoudActie::begin});
    EXPECT_TRUE(monitor->vangnetLoopt());
    klok.verstrijk(0.5);
    evdev.modificatie(macToets::rechterOption, 0);
    klok.voerWachtendeUit();
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
    EXPECT_FALSE(monitor->vangnetLoopt());
}

TEST_F(MonitorTest, KortTikkenAnnuleert) {
    monitor->pasAan(true, false);
    houd(evdev, 0.2);
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
}

TEST_F(MonitorTest, EenToetsTijdensVasthoudenAnnuleertEenKeer) {
    monitor->pasAan(true, false);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    klok.verstrijk(0.4);
    evdev.toets();
    evdev.toets(); // the letter's auto-repeat
    klok.verstrijk(0.4);
    evdev.modificatie(macToets::rechterOption, 0);
    klok.verstrijk(0.1);
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
    EXPECT_FALSE(monitor->vangnetLoopt());
}

TEST_F(MonitorTest, EenAndereModificatieTijdensVasthoudenAnnuleert) {
    monitor->pasAan(false, true);
    monitorBron.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    klok.verstrijk(0.5);
    monitorBron.modificatie(macToets::shift, rechterOptionOmlaag | shiftOmlaag);
    klok.voerWachtendeUit();
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
}

TEST_F(MonitorTest, VangnetVangtEenVerlorenLoslaten) {
    monitor->pasAan(true, false);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    klok.verstrijk(0.25);
    EXPECT_EQ(acties, std::vector<HoudActie>{HoudActie::begin});
    // The release event never comes; the keyboard's state says the key is up.
    evdev.vlaggen = 0;
    klok.verstrijk(0.25); // first poll that sees it up
    EXPECT_EQ(acties.size(), 1u);
    klok.verstrijk(0.25);
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
    EXPECT_FALSE(monitor->vangnetLoopt());
    // The down line comes again for the next press.
    regels.clear();
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    EXPECT_EQ(regels, std::vector<std::string>{"Houdtoets ingedrukt"});
}

TEST_F(MonitorTest, VangnetZolangDeToetsVastIs) {
    monitor->pasAan(true, false);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    klok.verstrijk(3.0);
    EXPECT_EQ(acties, std::vector<HoudActie>{HoudActie::begin});
    EXPECT_TRUE(monitor->vangnetLoopt());
}

TEST_F(MonitorTest, WerkendeEvdevTeltGeenMissers) {
    monitor->pasAan(true, true);
    for (int i = 0; i < 4; ++i) {
        evdev.modificatie(macToets::shift, shiftOmlaag);
        klok.verstrijk(0.1);
        monitorBron.modificatie(macToets::shift, shiftOmlaag);
        klok.verstrijk(1.0);
    }
    EXPECT_EQ(monitor->mechanisme(), M::evdev);
    EXPECT_FALSE(monitor->evdevLevertNiets());
}

TEST_F(MonitorTest, DoveEvdevWijktNaTweeMissersVoorDeMonitors) {
    monitor->pasAan(true, true);
    regels.clear();
    monitorBron.modificatie(macToets::shift, shiftOmlaag);
    klok.verstrijk(0.5);
    EXPECT_EQ(monitor->mechanisme(), M::evdev) << "one miss changes nothing";
    EXPECT_TRUE(regels.empty());
    monitorBron.modificatie(macToets::shift, 0);
    klok.verstrijk(0.5);
    EXPECT_EQ(monitor->mechanisme(), M::x11);
    EXPECT_TRUE(monitor->evdevLevertNiets());
    EXPECT_EQ(regels, (std::vector<std::string>{tapDoof, viaMonitor}));

    // For the rest of the run: the evdev route stays made but is not chosen, and what it sends now only
    // stamps.
    monitor->pasAan(true, true);
    EXPECT_EQ(monitor->mechanisme(), M::x11);
    EXPECT_TRUE(evdev.gestart);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    klok.voerWachtendeUit();
    EXPECT_TRUE(acties.empty());
    // The hold key now works through the monitors.
    houd(monitorBron, 0.5);
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
}

TEST_F(MonitorTest, EvdevGebeurtenisTussenTweeMissersZetDeTellingTerug) {
    monitor->pasAan(true, true);
    monitorBron.modificatie(macToets::shift, shiftOmlaag);
    klok.verstrijk(2.0); // miss one
    evdev.modificatie(macToets::shift, 0);
    klok.verstrijk(2.0);
    monitorBron.modificatie(macToets::shift, shiftOmlaag);
    klok.verstrijk(2.0); // miss one again, not two
    EXPECT_EQ(monitor->mechanisme(), M::evdev);
    monitorBron.modificatie(macToets::shift, 0);
    klok.verstrijk(2.0);
    EXPECT_EQ(monitor->mechanisme(), M::x11);
}

TEST_F(MonitorTest, RoutewisselTijdensVasthoudenAnnuleertEerst) {
    monitor->pasAan(true, true);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    klok.verstrijk(0.5);
    regels.clear();
    monitor->pasAan(false, true);
    klok.voerWachtendeUit();
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
    EXPECT_EQ(regels, std::vector<std::string>{viaMonitor});
    EXPECT_FALSE(monitor->vangnetLoopt());
    // The press is forgotten: its release through the new route ends nothing.
    monitorBron.modificatie(macToets::rechterOption, 0);
    klok.verstrijk(0.1);
    EXPECT_EQ(acties.size(), 2u);
}

TEST_F(MonitorTest, NieuweHoudtoetsTijdensVasthoudenAnnuleert) {
    monitor->pasAan(true, false);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    klok.verstrijk(0.5);
    monitor->zetHoudtoets(HoudToets::rechterCommand);
    klok.voerWachtendeUit();
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
    EXPECT_EQ(monitor->mechanisme(), M::evdev);
    // The new key works.
    acties.clear();
    evdev.modificatie(macToets::rechterOption, 0);
    evdev.modificatie(macToets::rechterCommand, vlaggenVanModificatie(macToets::rechterCommand));
    klok.verstrijk(0.6);
    evdev.modificatie(macToets::rechterCommand, 0);
    klok.voerWachtendeUit();
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
}

TEST_F(MonitorTest, LogregelsVanModificaties) {
    monitor->pasAan(true, false);
    regels.clear();
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag); // same state again
    klok.verstrijk(0.5);
    evdev.modificatie(macToets::rechterOption, 0);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    EXPECT_EQ(regels, (std::vector<std::string>{"Eerste modificatietoets ontvangen via evdev (/dev/input)",
                                                "Houdtoets ingedrukt", "Houdtoets losgelaten",
                                                "Houdtoets ingedrukt"}));
}

TEST_F(MonitorTest, HoudtoetsUitNoemtAndereHoudtoetsenEenKeer) {
    maak(HoudToets::uit);
    monitor->pasAan(false, true);
    regels.clear();
    const uint64_t fn = vlaggenVanModificatie(macToets::fn);
    const uint64_t rcmd = vlaggenVanModificatie(macToets::rechterCommand);
    monitorBron.modificatie(macToets::fn, 0); // a release logs nothing but the first line
    monitorBron.modificatie(macToets::fn, fn);
    monitorBron.modificatie(macToets::fn, 0);
    monitorBron.modificatie(macToets::fn, fn);
    monitorBron.modificatie(macToets::rechterCommand, fn | rcmd);
    klok.verstrijk(1.0);
    monitorBron.modificatie(macToets::rechterCommand, fn);
    monitorBron.modificatie(macToets::fn, 0);
    klok.verstrijk(1.0);
    EXPECT_EQ(regels, (std::vector<std::string>{
                          "Eerste modificatietoets ontvangen via X11 (XInput2)",
                          "Fn gezien, maar de houdtoets is Uit",
                          "Rechter Super gezien, maar de houdtoets is Uit",
                      }));
    EXPECT_TRUE(acties.empty());
    // A new hold key forgets which keys were named.
    monitor->zetHoudtoets(HoudToets::uit);
    monitorBron.modificatie(macToets::fn, fn);
    EXPECT_EQ(regels.size(), 4u);
}

TEST_F(MonitorTest, GewoneToetsenLatenNietsAchterInHetLog) {
    monitor->pasAan(true, true);
    regels.clear();
    for (int i = 0; i < 50; ++i)
        evdev.toets();
    klok.verstrijk(1.0);
    EXPECT_TRUE(regels.empty());
    EXPECT_TRUE(acties.empty());
}

TEST_F(MonitorTest, UitgevallenEvdevWordtWeerAangezet) {
    monitor->pasAan(true, false);
    regels.clear();
    evdev.ontvanger.uitgevallen(Toetsluisteraar::Uitval::timeOut);
    evdev.ontvanger.uitgevallen(Toetsluisteraar::Uitval::gebruikersinvoer);
    EXPECT_EQ(evdev.aangezet, 2);
    EXPECT_EQ(regels, (std::vector<std::string>{"evdev stond uit (time-out), weer aangezet",
                                                "evdev stond uit (gebruikersinvoer), weer aangezet"}));
}

TEST_F(MonitorTest, StopEindigtStilEnLaatDeWisselStaan) {
    zegwerk::Toetscombinatie k{40, zegwerk::Toetscombinatie::Modificaties(1 | 2), "K"};
    ASSERT_TRUE(monitor->registreerWissel(combinatie(40, 3)));
    monitor->pasAan(true, true);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    klok.voerWachtendeUit();
    regels.clear();
    monitor->stop();
    klok.verstrijk(1.0);
    EXPECT_EQ(monitor->mechanisme(), M::geen);
    EXPECT_TRUE(regels.empty());
    EXPECT_EQ(acties, std::vector<HoudActie>{HoudActie::begin});
    EXPECT_FALSE(monitor->vangnetLoopt());
    EXPECT_FALSE(evdev.gestart);
    EXPECT_FALSE(monitorBron.gestart);

    int gewisseld = 0;
    monitor->opWissel = [&] { ++gewisseld; };
    ASSERT_TRUE(wissel.druk);
    EXPECT_EQ(wissel.geregistreerd, k);
    wissel.druk();
    EXPECT_EQ(gewisseld, 1);
    monitor->verwijderWissel();
    EXPECT_FALSE(wissel.geregistreerd);
}

TEST_F(MonitorTest, WisselRegistreren) {
    EXPECT_TRUE(monitor->registreerWissel(combinatie(40, 8)));
    EXPECT_TRUE(wissel.geregistreerd);
    // No combination: the old one goes, and that is fine.
    EXPECT_TRUE(monitor->registreerWissel(std::nullopt));
    EXPECT_FALSE(wissel.geregistreerd);
    EXPECT_EQ(wissel.verwijderd, 1);
    // Shift alone is no valid combination: nothing to register.
    EXPECT_TRUE(monitor->registreerWissel(combinatie(40, 4)));
    EXPECT_FALSE(wissel.geregistreerd);
    wissel.bezet = true;
    EXPECT_FALSE(monitor->registreerWissel(combinatie(40, 8)));
    EXPECT_FALSE(wissel.geregistreerd);
    monitor->verwijderWissel();
    EXPECT_EQ(wissel.verwijderd, 1) << "nothing registered, nothing to remove";
}

TEST_F(MonitorTest, NietsNaAfloopVanDeMonitor) {
    monitor->pasAan(true, true);
    evdev.modificatie(macToets::rechterOption, rechterOptionOmlaag);
    monitorBron.modificatie(macToets::shift, shiftOmlaag | rechterOptionOmlaag);
    monitor.reset();
    klok.verstrijk(2.0);
    EXPECT_TRUE(acties.empty());
}

} // namespace
} // namespace zegwerk::app
