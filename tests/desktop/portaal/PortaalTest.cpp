// The portal routes against stand-ins on a private bus. The global shortcuts and the remote desktop's
// keys go through the real xdg-desktop-portal frontend to a stand-in backend (proef_achterkant.py). The
// restore token and the session's clipboard are newer than Debian 12's frontend (1.16), so those go to a
// stand-in of the frontend's own interface (proef_voorkant.py).
#include "Proefbus.h"
#include "Regelaar/KlembordPlakker.h"
#include "platform/PortaalBediening.h"
#include "platform/PortaalSneltoetsen.h"
#include "platform/Portaalwacht.h"
#include "platform/QtPlanner.h"
#include "platform/Routekeuze.h"
#include "platform/Sessiebus.h"
#include "platform/Sneltoetsen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace zegwerk::app {
namespace {

using proef::wachtTot;
namespace fs = std::filesystem;

const QString achterkantNaam = "org.freedesktop.impl.portal.desktop.proef";
const QString voorkantNaam = "org.freedesktop.portal.Desktop";

QJsonObject verslag(proef::Proefbus& bus, const QString& dienst) {
    const QDBusMessage antwoord = bus.proef(dienst, "Verslag");
    if (antwoord.arguments().isEmpty()) return {};
    return QJsonDocument::fromJson(antwoord.arguments().constFirst().toString().toUtf8()).object();
}

std::vector<std::pair<int, int>> toetsen(const QJsonObject& v) {
    std::vector<std::pair<int, int>> uit;
    for (const QJsonValue& t : v.value("toetsen").toArray())
        uit.emplace_back(t.toArray().at(0).toInt(), t.toArray().at(1).toInt());
    return uit;
}

const std::vector<std::pair<int, int>> controlV{{29, 1}, {47, 1}, {47, 0}, {29, 0}};
const std::vector<std::pair<int, int>> controlShiftV{{29, 1}, {42, 1}, {47, 1}, {47, 0}, {42, 0}, {29, 0}};

std::string bestandInhoud(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The toggle's other way (the X11 grab), counting its registrations.
struct TelWissel : WisselRegistratie {
    int geregistreerd = 0;
    bool registreer(const zegwerk::Toetscombinatie&, std::function<void()>) override {
        ++geregistreerd;
        return true;
    }
    void verwijder() override {}
};

// A monitor whose only hold-key route is the portal's (no keyboards to read, no X11), which it tries
// again when the portal comes up anew, as the application's does.
std::unique_ptr<LinuxSneltoetsMonitor> portaalMonitor(QtPlanner& planner, PortaalSneltoetsen& portaal,
                                                      std::unique_ptr<WisselRegistratie> wissel = {}) {
    return std::make_unique<LinuxSneltoetsMonitor>(
        HoudToets::rechterOption, LinuxSneltoetsMonitor::Onderdelen{
                                      .planner = planner,
                                      .klok = [] { return zegwerk::klok::seconden(); },
                                      .maakEvdev = {},
                                      .maakMonitor = {},
                                      .wissel = std::move(wissel),
                                      .maakPortaal =
                                          [&portaal](zegwerk::HoudToets t) {
                                              return std::make_unique<PortaalHoudtoetsLuisteraar>(portaal, t);
                                          },
                                      .portaalKans = [&portaal] { return portaal.kans(); }});
}

bool echtPortaalKan() {
    return access(proef::echteVoorkant, X_OK) == 0 && proef::pythonKlaar();
}

// The real frontend on the bus, with the stand-in backend behind it.
void startEchtPortaal(proef::Proefbus& bus) {
    ASSERT_TRUE(bus.klaar());
    QFile portaal(bus.map("portalen/proef.portal"));
    ASSERT_TRUE(QDir().mkpath(bus.map("portalen")));
    ASSERT_TRUE(portaal.open(QIODevice::WriteOnly));
    portaal.write("[portal]\nDBusName=org.freedesktop.impl.portal.desktop.proef\n"
                  "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;"
                  "org.freedesktop.impl.portal.RemoteDesktop;\nUseIn=proef\n");
    portaal.close();
    // The backend first: the frontend reads its properties (the device types) once, at its start.
    ASSERT_TRUE(bus.start(proef::python, {ZEGWERK_PORTAAL_PROEF "/proef_achterkant.py"}, {}, true));
    QProcessEnvironment omgeving;
    omgeving.insert("XDG_CURRENT_DESKTOP", "proef");
    omgeving.insert("XDG_DESKTOP_PORTAL_DIR", bus.map("portalen"));
    ASSERT_TRUE(bus.start(proef::echteVoorkant, {}, omgeving));
    ASSERT_TRUE(bus.wachtOpNaam(voorkantNaam));
}

class PortaalEchteVoorkantTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!echtPortaalKan()) GTEST_SKIP() << "xdg-desktop-portal, python3-dbus of python3-gi ontbreekt";
        startEchtPortaal(bus);
    }

    proef::Proefbus bus;
};

Toetscombinatie wisselCombinatie() {
    Toetscombinatie c;
    c.toetscode = 2; // D
    c.modificaties = decltype(c.modificaties)(zegwerk::Toetscombinatie::Modificaties::control |
                                              zegwerk::Toetscombinatie::Modificaties::option);
    c.label = "D";
    return c;
}

TEST_F(PortaalEchteVoorkantTest, SneltoetsenDrijvenDeHoudtoetsEnDeWisselsneltoets) {
    ASSERT_TRUE(PortaalSneltoetsen::beschikbaar(bus.bus()));
    PortaalSneltoetsen portaal(bus.bus());
    std::optional<PortaalSneltoetsen::Stand> stand;
    portaal.start(HoudToets::rechterOption, kernCombinatie(wisselCombinatie()),
                  [&](PortaalSneltoetsen::Stand s) { stand = s; });
    ASSERT_TRUE(wachtTot([&] { return stand.has_value(); }));
    ASSERT_EQ(*stand, PortaalSneltoetsen::Stand::actief);

    // Both shortcuts bound with the keys we wish for; the desktop tells which it chose.
    const QJsonArray gebonden = verslag(bus, achterkantNaam).value("sneltoetsen").toArray();
    ASSERT_EQ(gebonden.size(), 1);
    const QJsonArray lijst = gebonden.at(0).toArray();
    ASSERT_EQ(lijst.size(), 2);
    EXPECT_EQ(lijst.at(0).toArray().at(0).toString(), "houdtoets");
    EXPECT_EQ(lijst.at(0).toArray().at(1).toObject().value("preferred_trigger").toString(), "Alt_R");
    EXPECT_EQ(lijst.at(1).toArray().at(0).toString(), "wissel");
    EXPECT_EQ(lijst.at(1).toArray().at(1).toObject().value("preferred_trigger").toString(), "CTRL+ALT+d");
    EXPECT_EQ(portaal.toetsVan("houdtoets"), "Alt_R");

    // The monitor's decisions over the portal's press and release, with the real clock.
    QtPlanner planner;
    LinuxSneltoetsMonitor monitor(
        HoudToets::rechterOption,
        {.planner = planner,
         .klok = [] { return zegwerk::klok::seconden(); },
         .maakEvdev = {},
         .maakMonitor = [&] { return std::make_unique<PortaalHoudtoetsLuisteraar>(portaal); },
         .wissel = std::make_unique<PortaalWissel>(portaal)});
    std::vector<HoudActie> acties;
    int wissels = 0;
    monitor.opHoudActie = [&](HoudActie a) { acties.push_back(a); };
    monitor.opWissel = [&] { ++wissels; };
    monitor.pasAan(false, true);
    ASSERT_NE(monitor.mechanisme(), SneltoetsMonitor::Mechanisme::geen);
    ASSERT_TRUE(monitor.registreerWissel(wisselCombinatie()));

    struct Geval {
        const char* naam;
        int vasthoudenMs;
        std::vector<HoudActie> verwacht;
    };
    // The release reaches the monitor through the backend and the frontend; on a busy machine that way
    // adds to the hold, so the tap lets go at once.
    for (const Geval& g : {Geval{"lang vasthouden", 450, {HoudActie::begin, HoudActie::einde}},
                           Geval{"kort tikken", 0, {HoudActie::begin, HoudActie::annuleer}}}) {
        SCOPED_TRACE(g.naam);
        acties.clear();
        bus.proef(achterkantNaam, "Druk", {"houdtoets"});
        ASSERT_TRUE(wachtTot([&] { return acties.size() == 1; }));
        proef::draai(g.vasthoudenMs);
        bus.proef(achterkantNaam, "Los", {"houdtoets"});
        ASSERT_TRUE(wachtTot([&] { return acties.size() == 2; }));
        EXPECT_EQ(acties, g.verwacht);
    }

    // The toggle reacts to its press only; its release does nothing.
    bus.proef(achterkantNaam, "Druk", {"wissel"});
    bus.proef(achterkantNaam, "Los", {"wissel"});
    ASSERT_TRUE(wachtTot([&] { return wissels == 1; }));
    proef::draai(100);
    EXPECT_EQ(wissels, 1);
    EXPECT_EQ(acties.size(), 2u);

    // Unregistered, the toggle's presses go nowhere; the hold key still works.
    monitor.verwijderWissel();
    acties.clear();
    bus.proef(achterkantNaam, "Druk", {"wissel"});
    bus.proef(achterkantNaam, "Druk", {"houdtoets"});
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 1; }));
    EXPECT_EQ(wissels, 1);
    bus.proef(achterkantNaam, "Los", {"houdtoets"});
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 2; }));

    // Another hold key: the desktop is asked anew, and the shortcut's press is that key's.
    monitor.zetHoudtoets(HoudToets::rechterCommand);
    portaal.zetHoudtoets(HoudToets::rechterCommand);
    ASSERT_TRUE(wachtTot([&] { return portaal.stand() == PortaalSneltoetsen::Stand::actief; }));
    EXPECT_EQ(portaal.toetsVan("houdtoets"), "Super_R");
    acties.clear();
    bus.proef(achterkantNaam, "Druk", {"houdtoets"});
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 1; }));
    EXPECT_EQ(acties.front(), HoudActie::begin);
    monitor.stop();
}

// The controller registers the toggle once, at start; the portal may not have answered by then.
TEST_F(PortaalEchteVoorkantTest, WisselsneltoetsGeregistreerdVoordatHetPortaalAntwoordt) {
    PortaalSneltoetsen portaal(bus.bus());
    PortaalWissel wissel(portaal);
    int gedrukt = 0;
    EXPECT_FALSE(wissel.registreer(kernCombinatie(wisselCombinatie()), [&] { ++gedrukt; }));
    portaal.start(HoudToets::fn, std::nullopt);
    ASSERT_EQ(portaal.stand(), PortaalSneltoetsen::Stand::bezig);
    EXPECT_TRUE(wissel.registreer(kernCombinatie(wisselCombinatie()), [&] { ++gedrukt; }));
    ASSERT_TRUE(wachtTot([&] { return portaal.stand() == PortaalSneltoetsen::Stand::actief; }));
    bus.proef(achterkantNaam, "Druk", {"wissel"});
    ASSERT_TRUE(wachtTot([&] { return gedrukt == 1; }));
    // The new wish reached the desktop: the session was made anew with it.
    const QJsonArray gebonden = verslag(bus, achterkantNaam).value("sneltoetsen").toArray();
    EXPECT_EQ(
        gebonden.last().toArray().at(1).toArray().at(1).toObject().value("preferred_trigger").toString(),
        "CTRL+ALT+d");
}

// At start the toggle may want the portal before the hold key does, or alone: the hold key's shortcut is
// bound only when the monitor takes the portal for it, so a typing key is not grabbed for nothing.
TEST_F(PortaalEchteVoorkantTest, HoudtoetsWordtAlleenGebondenAlsDeMonitorHemVraagt) {
    PortaalSneltoetsen portaal(bus.bus());
    auto eigen = std::make_unique<TelWissel>();
    TelWissel* terugval = eigen.get();
    PortaalWisselMetTerugval wissel(portaal, std::move(eigen));
    int gedrukt = 0;
    ASSERT_TRUE(wissel.registreer(kernCombinatie(wisselCombinatie()), [&] { ++gedrukt; }));
    ASSERT_TRUE(wachtTot([&] { return portaal.stand() == PortaalSneltoetsen::Stand::actief; }));
    auto laatsteBinding = [&] {
        const QJsonArray gebonden = verslag(bus, achterkantNaam).value("sneltoetsen").toArray();
        QStringList ids;
        for (const QJsonValue& s : gebonden.last().toArray())
            ids << s.toArray().at(0).toString();
        return ids;
    };
    EXPECT_EQ(laatsteBinding(), QStringList{"wissel"});

    // Now the monitor takes the portal: the same session is asked anew with both.
    QtPlanner planner;
    auto m = portaalMonitor(planner, portaal);
    LinuxSneltoetsMonitor& monitor = *m;
    std::vector<HoudActie> acties;
    monitor.opHoudActie = [&](HoudActie a) { acties.push_back(a); };
    monitor.pasAan(false, false);
    ASSERT_EQ(monitor.mechanisme(), SneltoetsMonitor::Mechanisme::portaal);
    ASSERT_TRUE(wachtTot([&] { return laatsteBinding().size() == 2; }));
    ASSERT_TRUE(wachtTot([&] { return portaal.stand() == PortaalSneltoetsen::Stand::actief; }));
    EXPECT_EQ(laatsteBinding(), (QStringList{"houdtoets", "wissel"}));
    EXPECT_EQ(monitor.bureaubladToets(), "Alt_R");
    bus.proef(achterkantNaam, "Druk", {"houdtoets"});
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 1; }));
    bus.proef(achterkantNaam, "Los", {"houdtoets"});
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 2; }));
    bus.proef(achterkantNaam, "Druk", {"wissel"});
    ASSERT_TRUE(wachtTot([&] { return gedrukt == 1; }));
    EXPECT_EQ(terugval->geregistreerd, 0);
}

// A desktop may bind the hold key's shortcut to no key (KDE does until the user chooses one): the
// monitor says so instead of naming the key it asked for, and follows once the user gives the shortcut a
// key in the desktop's settings.
TEST_F(PortaalEchteVoorkantTest, HoudtoetsZonderToetsTotDeGebruikerEenToetsKiest) {
    using B = SneltoetsMonitor::Bereik;
    bus.proef(achterkantNaam, "ZetGeenToets", {true});
    PortaalSneltoetsen portaal(bus.bus());
    std::vector<std::string> regels;
    portaal.opLog = [&](const std::string& r) { regels.push_back(r); };
    QtPlanner planner;
    auto monitor = portaalMonitor(planner, portaal);
    int gewijzigd = 0;
    monitor->opMechanismeGewijzigd = [&] { ++gewijzigd; };
    monitor->pasAan(false, false);
    ASSERT_EQ(monitor->mechanisme(), SneltoetsMonitor::Mechanisme::portaal);
    EXPECT_EQ(monitor->bereik(), B::wachtOpBureaublad);
    ASSERT_TRUE(wachtTot([&] { return portaal.stand() == PortaalSneltoetsen::Stand::actief; }));
    EXPECT_EQ(monitor->bereik(), B::geenToets);
    EXPECT_EQ(monitor->bureaubladToets(), "");
    EXPECT_EQ(regels.back(), "Sneltoetsen vastgelegd via het portaal (houdtoets: nog geen toets)");

    const int eerder = gewijzigd;
    bus.proef(achterkantNaam, "WijsToe", {"houdtoets", "Right Alt"});
    ASSERT_TRUE(wachtTot([&] { return monitor->bereik() == B::overal; }));
    EXPECT_EQ(monitor->bureaubladToets(), "Right Alt");
    EXPECT_GT(gewijzigd, eerder);
    EXPECT_EQ(regels.back(), "Het bureaublad legde de sneltoetsen anders vast (houdtoets: Right Alt)");
}

TEST_F(PortaalEchteVoorkantTest, BedieningStuurtHetPlakakkoordInEvdevCodes) {
    const fs::path token = bus.map("staat/zegwerk/portaal-herstel").toStdString();
    std::vector<std::string> regels;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
        bediening.opLog = [&](const std::string& r) { regels.push_back(r); };
        std::optional<PortaalBediening::Stand> stand;
        bediening.start([&](PortaalBediening::Stand s) { stand = s; });
        ASSERT_TRUE(wachtTot([&] { return stand.has_value(); }));
        ASSERT_EQ(*stand, PortaalBediening::Stand::actief);
        // This frontend has no clipboard of its own; the session runs without.
        EXPECT_FALSE(bediening.klembordAan());
        // Nor does it hand out restore tokens: nothing is kept, and each start asks.
        EXPECT_FALSE(fs::exists(token));
        EXPECT_EQ(verslag(bus, achterkantNaam).value("starts").toInt(), start);
    }
    EXPECT_NE(std::find(regels.begin(), regels.end(),
                        "Het portaal biedt geen klembord; het klembord gaat langs een andere weg"),
              regels.end());

    PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
    std::optional<PortaalBediening::Stand> stand;
    bediening.start([&](PortaalBediening::Stand s) { stand = s; });
    ASSERT_TRUE(wachtTot([&] { return stand.has_value(); }));
    EXPECT_EQ(
        verslag(bus, achterkantNaam).value("apparaten").toArray().last().toObject().value("types").toInt(),
        1);

    // Through the paster's port, the focused program's chord.
    PlakAkkoord akkoord = PlakAkkoord::controlV;
    PortaalPlakToegang toegang(bediening, nullptr, [&] { return akkoord; });
    ASSERT_TRUE(toegang.vertrouwd());
    toegang.stuurPlaktoets();
    EXPECT_TRUE(bediening.nabootsingLoopt());
    ASSERT_TRUE(wachtTot([&] { return toetsen(verslag(bus, achterkantNaam)).size() == controlV.size(); }));
    EXPECT_EQ(toetsen(verslag(bus, achterkantNaam)), controlV);

    akkoord = PlakAkkoord::controlShiftV;
    toegang.stuurPlaktoets();
    std::vector<std::pair<int, int>> beide = controlV;
    beide.insert(beide.end(), controlShiftV.begin(), controlShiftV.end());
    ASSERT_TRUE(wachtTot([&] { return toetsen(verslag(bus, achterkantNaam)).size() == beide.size(); }));
    EXPECT_EQ(toetsen(verslag(bus, achterkantNaam)), beide);
    // Shortly after the last key's answer.
    EXPECT_TRUE(wachtTot([&] { return !bediening.nabootsingLoopt(); }));
}

// The stand-in of the newer frontend.
class PortaalVoorkantTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!proef::pythonKlaar()) GTEST_SKIP() << "python3-dbus of python3-gi ontbreekt";
        ASSERT_TRUE(bus.klaar());
        ASSERT_TRUE(bus.start(proef::python, QStringList{ZEGWERK_PORTAAL_PROEF "/proef_voorkant.py"} + opties,
                              {}, true));
        token = bus.map("staat/zegwerk/portaal-herstel").toStdString();
    }

    PortaalBediening::Stand start(PortaalBediening& b) {
        std::optional<PortaalBediening::Stand> stand;
        b.start([&](PortaalBediening::Stand s) { stand = s; });
        EXPECT_TRUE(wachtTot([&] { return stand.has_value(); }));
        return stand.value_or(PortaalBediening::Stand::uit);
    }

    QJsonObject v() { return verslag(bus, voorkantNaam); }

    proef::Proefbus bus;
    fs::path token;
    QStringList opties; // for the stand-in
};

TEST_F(PortaalVoorkantTest, EersteStartVraagtTweedeStartGebruiktHetHerstelToken) {
    {
        PortaalBediening eerste({.bus = bus.bus(), .tokenBestand = token});
        ASSERT_EQ(start(eerste), PortaalBediening::Stand::actief);
    }
    EXPECT_EQ(v().value("dialogen").toInt(), 1);
    EXPECT_EQ(bestandInhoud(token), "herstel-1\n");
    struct stat info {};
    ASSERT_EQ(stat(token.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(token.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A later start (a new run of the application) hands the token in and asks nothing; the portal's
    // new token replaces the spent one.
    PortaalBediening tweede({.bus = bus.bus(), .tokenBestand = token});
    ASSERT_EQ(start(tweede), PortaalBediening::Stand::actief);
    const QJsonObject na = v();
    EXPECT_EQ(na.value("dialogen").toInt(), 1);
    const QJsonArray gezien = na.value("tokens_gezien").toArray();
    ASSERT_EQ(gezien.size(), 2);
    EXPECT_TRUE(gezien.at(0).isNull());
    EXPECT_EQ(gezien.at(1).toString(), "herstel-1");
    EXPECT_EQ(bestandInhoud(token), "herstel-2\n");
    EXPECT_TRUE(tweede.klembordAan());
}

// The paste row says "once" only where the desktop handed out a token that was kept: some portals hand out
// none, and at every start ask again (GNOME 43) or only tell that they allowed it (Plasma 5.27).
TEST_F(PortaalVoorkantTest, DePlakrijZegtEenKeerAlleenAlsHetBureaubladEenTokenGaf) {
    struct Geval {
        const char* naam;
        bool tokens;  // the portal hands them out
        bool bestand; // we have a place to keep one
        PortaalGeheugen geheugen;
        int dialogen;    // after two starts
        const char* zin; // in the paste row
    };
    const Geval gevallen[] = {
        {"token bewaard", true, true, PortaalGeheugen::onthouden, 1, "één keer; Zegwerk onthoudt"},
        // True where the desktop asks again and where it only tells that it allowed it.
        {"portaal zonder tokens", false, true, PortaalGeheugen::elkeStart, 2,
         "geen blijvende toestemming: bij elke start van Zegwerk vraagt of meldt het dat opnieuw."},
        {"nergens te bewaren", true, false, PortaalGeheugen::nietBewaard, 2, "bij de volgende start"},
    };
    Routekeuze keuze;
    keuze.sessie = Sessiesoort::wayland;
    keuze.plak = PlakRoute::portaal;
    const std::string vooraf = keuze.plakUitleg(PortaalGeheugen::onbekend);
    EXPECT_NE(vooraf.find("vraagt je daar toestemming voor"), std::string::npos) << vooraf;
    EXPECT_EQ(vooraf.find("één keer"), std::string::npos) << vooraf;
    int dialogenVoor = 0;
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        fs::remove(token);
        bus.proef(voorkantNaam, "ZetTokens", {g.tokens});
        for (int keer = 0; keer < 2; ++keer) {
            PortaalBediening b({.bus = bus.bus(), .tokenBestand = g.bestand ? token : fs::path()});
            EXPECT_EQ(b.geheugen(), PortaalGeheugen::onbekend);
            ASSERT_EQ(start(b), PortaalBediening::Stand::actief);
            EXPECT_EQ(b.geheugen(), g.geheugen);
        }
        const int dialogen = v().value("dialogen").toInt();
        EXPECT_EQ(dialogen - dialogenVoor, g.dialogen);
        dialogenVoor = dialogen;
        const std::string rij = keuze.plakUitleg(g.geheugen);
        EXPECT_NE(rij.find(g.zin), std::string::npos) << rij;
        if (g.geheugen != PortaalGeheugen::onthouden)
            EXPECT_EQ(rij.find("één keer"), std::string::npos) << rij;
    }
}

// Something at the token's place that is no file of ours must not hold up the start: it is read on the
// main thread at every start.
TEST_F(PortaalVoorkantTest, EenFifoOpDeTokenplekHoudtDeStartNietOp) {
    fs::create_directories(token.parent_path());
    ASSERT_EQ(mkfifo(token.c_str(), 0600), 0);
    // Should the read wait for a writer after all, a writer comes by after ten seconds, so the test ends
    // with a failure instead of hanging.
    std::atomic<bool> klaar{false};
    std::thread redder([&] {
        for (int i = 0; i < 1000 && !klaar; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (klaar) return;
        const int fd = ::open(token.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    QElapsedTimer tijd;
    tijd.start();
    PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
    const PortaalBediening::Stand stand = start(bediening);
    const qint64 ms = tijd.elapsed();
    klaar = true;
    redder.join();
    EXPECT_EQ(stand, PortaalBediening::Stand::actief);
    // The whole start, the stand-in's answers on a busy machine included, well before the writer came.
    EXPECT_LT(ms, 5000);
    // No token was handed in, and the new one took the FIFO's place.
    EXPECT_TRUE(v().value("tokens_gezien").toArray().at(0).isNull());
    EXPECT_EQ(bestandInhoud(token), "herstel-1\n");
}

TEST_F(PortaalVoorkantTest, EenWeigeringWordtNietOpnieuwGevraagdEnVerwijdertHetToken) {
    ASSERT_TRUE(PortaalBediening::bewaarToken(token, "verlopen"));
    bus.proef(voorkantNaam, "ZetWeigeren", {true});
    PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
    EXPECT_EQ(start(bediening), PortaalBediening::Stand::geweigerd);
    EXPECT_FALSE(fs::exists(token));
    EXPECT_EQ(start(bediening), PortaalBediening::Stand::geweigerd);
    EXPECT_EQ(v().value("dialogen").toInt(), 1);

    PortaalPlakToegang toegang(bediening, nullptr);
    EXPECT_FALSE(toegang.vertrouwd());
    toegang.stuurPlaktoets();
    proef::draai(50);
    EXPECT_TRUE(toetsen(v()).empty());
}

// The portal's answers may come after the application let go of the session (it quits while the
// dialog is open); they must find nothing of it.
TEST_F(PortaalVoorkantTest, EenAntwoordNaHetEindeVanDeBedieningDoetNiets) {
    bool weg = false;
    bool naHetEinde = false;
    for (int stappen = 0; stappen < 4; ++stappen) {
        weg = false;
        auto bediening = std::make_unique<PortaalBediening>(
            PortaalBediening::Onderdelen{.bus = bus.bus(), .tokenBestand = token});
        bediening->start([&](PortaalBediening::Stand) { naHetEinde = naHetEinde || weg; });
        // Let it get a step or two further each round.
        proef::draai(stappen * 15);
        bediening.reset();
        weg = true;
        proef::draai(100);
    }
    EXPECT_FALSE(naHetEinde);
}

TEST_F(PortaalVoorkantTest, EenGeslotenSessieStuurtNietsMeer) {
    PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
    ASSERT_EQ(start(bediening), PortaalBediening::Stand::actief);
    bus.proef(voorkantNaam, "SluitAlles");
    ASSERT_TRUE(wachtTot([&] { return bediening.stand() == PortaalBediening::Stand::uit; }));
    EXPECT_FALSE(bediening.klembordAan());
    bediening.stuurAkkoord(PlakAkkoord::controlV);
    proef::draai(50);
    EXPECT_TRUE(toetsen(v()).empty());
}

// The whole paste over the portal: the user's clipboard saved, the text offered, Control+V sent, the
// target fetching the text, and the old contents back afterwards.
TEST_F(PortaalVoorkantTest, PlakkenOverHetPortaalKlembordHerstelt) {
    PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
    ASSERT_EQ(start(bediening), PortaalBediening::Stand::actief);
    ASSERT_TRUE(bediening.klembordAan());
    PortaalKlembord klembord(bediening);
    PortaalPlakToegang toegang(bediening, nullptr);
    QtPlanner planner;
    KlembordPlakker plakker(planner, klembord, toegang);

    bus.proef(voorkantNaam, "Kopieer",
              {QVariantMap{{"text/plain;charset=utf-8", "oud"}, {"text/html", "<b>oud</b>"}}});
    ASSERT_TRUE(wachtTot([&] { return klembord.wijzigingsteller() != 0; }));
    bus.proef(voorkantNaam, "ZetDoelPlakt", {true});

    std::optional<Plakker::Uitkomst> uitkomst;
    plakker.plak(
        "Hallo wereld", true, [] { return true; }, [&](Plakker::Uitkomst u) { uitkomst = u; });
    ASSERT_TRUE(wachtTot([&] { return uitkomst.has_value(); }));
    EXPECT_EQ(*uitkomst, Plakker::Uitkomst::verstuurd);
    ASSERT_TRUE(wachtTot([&] { return !plakker.isBezig(); }));
    // The stand-in has the last keys, the text read to its end and the restored offer a moment later.
    ASSERT_TRUE(wachtTot([&] {
        const QJsonObject nu = v();
        return toetsen(nu).size() >= controlV.size() && !nu.value("geplakt").toArray().isEmpty() &&
               nu.value("aanbod").toArray().size() >= 2;
    }));

    const QJsonObject na = v();
    EXPECT_EQ(toetsen(na), controlV);
    const QJsonArray geplakt = na.value("geplakt").toArray();
    ASSERT_EQ(geplakt.size(), 1);
    EXPECT_EQ(geplakt.at(0).toArray().at(1).toString(), "Hallo wereld");
    // Restored, so our own offer coming back did not count as someone else's copy.
    const QJsonArray aanbod = na.value("aanbod").toArray();
    ASSERT_EQ(aanbod.size(), 2);
    EXPECT_TRUE(aanbod.at(0).toArray().contains(QString(PortaalKlembord::tijdelijkType)));
    EXPECT_EQ(aanbod.at(1).toArray(), (QJsonArray{"text/html", "text/plain;charset=utf-8"}));

    // The restored contents are served as the old owner served them.
    bus.proef(voorkantNaam, "Plak", {"text/html"});
    // The end of the data reaches the stand-in before the word that the write is done.
    ASSERT_TRUE(wachtTot([&] {
        const QJsonObject nu = v();
        return nu.value("geplakt").toArray().size() >= 2 && nu.value("schrijven_klaar").toArray().size() >= 2;
    }));
    EXPECT_EQ(v().value("geplakt").toArray().at(1).toArray().at(1).toString(), "<b>oud</b>");
    EXPECT_EQ(v().value("schrijven_klaar").toArray().size(), 2);
}

TEST_F(PortaalVoorkantTest, EenDoelDatNietOphaaltHoudtDeTekstOpHetKlembord) {
    PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
    ASSERT_EQ(start(bediening), PortaalBediening::Stand::actief);
    PortaalKlembord klembord(bediening);
    PortaalPlakToegang toegang(bediening, nullptr);
    QtPlanner planner;
    KlembordPlakker plakker(planner, klembord, toegang);
    bus.proef(voorkantNaam, "Kopieer", {QVariant(QVariantMap{{"text/plain", "oud"}})});
    ASSERT_TRUE(wachtTot([&] { return klembord.wijzigingsteller() != 0; }));

    // A clipboard manager asking for the marker is no fetch.
    std::optional<Plakker::Uitkomst> uitkomst;
    plakker.plak(
        "Blijft staan", true, [] { return true; }, [&](Plakker::Uitkomst u) { uitkomst = u; });
    ASSERT_TRUE(wachtTot([&] { return klembord.leesbeurten() == 0 && toetsen(v()).size() == 4; }));
    bus.proef(voorkantNaam, "Plak", {PortaalKlembord::tijdelijkType});
    ASSERT_TRUE(wachtTot([&] { return uitkomst.has_value(); }));
    EXPECT_EQ(*uitkomst, Plakker::Uitkomst::nietOpgehaald);
    EXPECT_EQ(klembord.leesbeurten(), 0);
    ASSERT_TRUE(wachtTot([&] { return !plakker.isBezig(); }));

    // Nothing was restored: the text is still ours to paste by hand.
    EXPECT_EQ(v().value("aanbod").toArray().size(), 1);
    bus.proef(voorkantNaam, "Plak", {"text/plain;charset=utf-8"});
    ASSERT_TRUE(wachtTot([&] { return v().value("geplakt").toArray().size() == 2; }));
    EXPECT_EQ(v().value("geplakt").toArray().at(1).toArray().at(1).toString(), "Blijft staan");
    EXPECT_EQ(klembord.leesbeurten(), 1);
}

TEST_F(PortaalVoorkantTest, MomentopnameVanEenOnbekendKlembordIsGeen) {
    PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
    ASSERT_EQ(start(bediening), PortaalBediening::Stand::actief);
    PortaalKlembord klembord(bediening);
    // No owner change seen yet: restoring a guess would empty the user's clipboard.
    std::optional<std::optional<KlembordInhoud>> opname;
    klembord.neemMomentopname([&](std::optional<KlembordInhoud> o) { opname = std::move(o); });
    ASSERT_TRUE(opname.has_value());
    EXPECT_FALSE(opname->has_value());

    bus.proef(voorkantNaam, "Kopieer", {QVariant(QVariantMap{{"text/plain", "één ĳs €"}})});
    ASSERT_TRUE(wachtTot([&] { return klembord.wijzigingsteller() != 0; }));
    opname.reset();
    klembord.neemMomentopname([&](std::optional<KlembordInhoud> o) { opname = std::move(o); });
    ASSERT_TRUE(wachtTot([&] { return opname.has_value(); }));
    ASSERT_TRUE(opname->has_value());
    EXPECT_EQ((*opname)->items, (std::map<std::string, std::string>{{"text/plain", "één ĳs €"}}));
    EXPECT_EQ(klembord.momentopname().items, (*opname)->items);
}

// Until the session's clipboard is on, the paster's clipboard is the fallback's.
class Geheugen final : public PlakKlembord {
  public:
    int64_t wijzigingsteller() const override { return teller; }
    KlembordInhoud momentopname() override { return inhoud; }
    int64_t schrijf(const std::string& tekst) override { return zetTekst(tekst); }
    void herstel(const KlembordInhoud& opname) override {
        inhoud = opname;
        ++teller;
    }
    int64_t zetTekst(const std::string& tekst) override {
        inhoud.items = {{"text/plain", tekst}};
        return ++teller;
    }
    int64_t leesbeurten() const override { return 0; }
    KlembordInhoud inhoud;
    int64_t teller = 0;
};

TEST_F(PortaalVoorkantTest, ZonderKlembordVanDeSessieGaatAllesNaarDeTerugval) {
    auto eigen = std::make_unique<Geheugen>();
    Geheugen& terugval = *eigen;
    PortaalBediening bediening({.bus = bus.bus(), .tokenBestand = token});
    PortaalKlembord klembord(bediening, std::move(eigen));
    const int64_t voor = klembord.wijzigingsteller();
    klembord.zetTekst("nog geen sessie");
    EXPECT_EQ(terugval.inhoud.items.at("text/plain"), "nog geen sessie");
    EXPECT_NE(klembord.wijzigingsteller(), voor);

    ASSERT_EQ(start(bediening), PortaalBediening::Stand::actief);
    const int64_t naStart = klembord.wijzigingsteller();
    EXPECT_NE(naStart, voor); // another clipboard now: whatever was saved before is no longer ours
    klembord.zetTekst("via het portaal");
    EXPECT_EQ(terugval.inhoud.items.at("text/plain"), "nog geen sessie");
    ASSERT_TRUE(wachtTot([&] { return v().value("aanbod").toArray().size() == 1; }));
}

TEST_F(PortaalVoorkantTest, BeschikbaarheidWordtBegrensdGevraagd) {
    EXPECT_TRUE(PortaalBediening::beschikbaar(bus.bus()));
    proef::Proefbus leeg;
    ASSERT_TRUE(leeg.klaar());
    EXPECT_FALSE(PortaalBediening::beschikbaar(leeg.bus()));
    EXPECT_FALSE(PortaalSneltoetsen::beschikbaar(leeg.bus()));
}

// A portal without global shortcuts (this stand-in has none) answers with an error: the hold key and the
// toggle go their other ways.
TEST_F(PortaalVoorkantTest, ZonderSneltoetsenGaanHoudtoetsEnWisselHunAndereWeg) {
    PortaalSneltoetsen portaal(bus.bus());
    auto eigen = std::make_unique<TelWissel>();
    TelWissel* terugval = eigen.get();
    QtPlanner planner;
    auto m = portaalMonitor(planner, portaal,
                            std::make_unique<PortaalWisselMetTerugval>(portaal, std::move(eigen)));
    LinuxSneltoetsMonitor& monitor = *m;
    int gewijzigd = 0;
    monitor.opMechanismeGewijzigd = [&] { ++gewijzigd; };
    ASSERT_TRUE(monitor.registreerWissel(wisselCombinatie()));
    monitor.pasAan(false, false);
    ASSERT_TRUE(wachtTot([&] { return gewijzigd == 1; }));
    EXPECT_EQ(monitor.mechanisme(), SneltoetsMonitor::Mechanisme::geen);
    EXPECT_EQ(portaal.stand(), PortaalSneltoetsen::Stand::onbeschikbaar);
    EXPECT_EQ(terugval->geregistreerd, 1);
    // Registering again goes straight to the other way.
    ASSERT_TRUE(monitor.registreerWissel(wisselCombinatie()));
    EXPECT_EQ(terugval->geregistreerd, 2);
}

// A portal that owned its name but answered only after the start's bound: no new owner comes to hear of,
// so the next dictation asks again, without waiting, and once the portal answers the paste and the
// clipboard go through it.
class TraagPortaalTest : public PortaalVoorkantTest {
  protected:
    TraagPortaalTest() { opties = {"--traag-eerste", "3"}; }
};

TEST_F(TraagPortaalTest, WordtBijHetVolgendeDictaatOpnieuwGevraagd) {
    Portaalwacht wacht({.bus = bus.bus(), .tokenBestand = token});
    QElapsedTimer tijd;
    tijd.start();
    EXPECT_FALSE(wacht.bediening());
    // Its own bound, not the portal's three seconds.
    EXPECT_LT(tijd.elapsed(), 2000);
    // Only the portal can send keys here, as on KWin and GNOME; who has the focus is not asked.
    Routekandidaten k = standaardKandidaten(Sessiesoort::wayland, {}, nullptr, &wacht);
    std::erase_if(k.plak, [](const auto& c) { return c.route != PlakRoute::portaal; });
    std::erase_if(k.klembord, [](const auto& c) { return c.route == KlembordRoute::dataControl; });
    k.doel.clear();
    Plakroutes routes(Sessiesoort::wayland, std::move(k), &wacht);
    std::vector<std::string> gewijzigd;
    routes.opGewijzigd = [&] { gewijzigd.push_back(routes.keuze().logregel()); };
    EXPECT_EQ(routes.keuze().logregel(),
              "Sessie Wayland: plakken via geen route, klembord via X11, doel via geen route");
    EXPECT_FALSE(routes.toegang().vertrouwd());

    routes.probeerOpnieuw(); // as a dictation does at its start and at its delivery
    EXPECT_TRUE(gewijzigd.empty()) << "the question waits for nothing";
    ASSERT_TRUE(wachtTot([&] { return !gewijzigd.empty(); }));
    EXPECT_EQ(gewijzigd,
              std::vector<std::string>{"Sessie Wayland: plakken via portaal RemoteDesktop, klembord "
                                       "via portaal RemoteDesktop, doel via geen route"});
    EXPECT_TRUE(routes.toegang().vertrouwd());
    ASSERT_TRUE(wachtTot([&] { return wacht.bediening()->stand() == PortaalBediening::Stand::actief; }));

    QtPlanner planner;
    KlembordPlakker plakker(planner, routes.klembord(), routes.toegang());
    bus.proef(voorkantNaam, "ZetDoelPlakt", {true});
    std::optional<Plakker::Uitkomst> uitkomst;
    plakker.plak(
        "Hallo wereld", false, [] { return true; }, [&](Plakker::Uitkomst u) { uitkomst = u; });
    ASSERT_TRUE(wachtTot([&] { return uitkomst.has_value(); }));
    EXPECT_EQ(*uitkomst, Plakker::Uitkomst::verstuurd);
    // The paste counts as fetched once the target asked for the text; the stand-in lists it once the text
    // is read to its end, and the chord's last keys may still be on their way.
    ASSERT_TRUE(wachtTot([&] {
        const QJsonObject nu = v();
        return toetsen(nu).size() >= controlV.size() && !nu.value("geplakt").toArray().isEmpty();
    }));
    EXPECT_EQ(toetsen(v()), controlV);
    const QJsonArray geplakt = v().value("geplakt").toArray();
    ASSERT_EQ(geplakt.size(), 1);
    EXPECT_EQ(geplakt.at(0).toArray().at(1).toString(), "Hallo wereld");

    // Nothing missing any more: asked again, nothing changes.
    routes.probeerOpnieuw();
    proef::draai(100);
    EXPECT_EQ(gewijzigd.size(), 1u);
}

// At login the portal may come only after the application asked for the desktop's shortcuts: the hold
// key and the toggle fell back (here: to nothing, and to the X11 grab), and both go through the portal
// once it takes its name.
TEST(PortaalLaat, EenPortaalDatLaterKomtDraagtDeSneltoetsen) {
    if (!echtPortaalKan()) GTEST_SKIP() << "xdg-desktop-portal, python3-dbus of python3-gi ontbreekt";
    proef::Proefbus bus;
    ASSERT_TRUE(bus.klaar());
    PortaalSneltoetsen portaal(bus.bus());
    auto eigen = std::make_unique<TelWissel>();
    TelWissel* terugval = eigen.get();
    QtPlanner planner;
    auto monitor = portaalMonitor(planner, portaal,
                                  std::make_unique<PortaalWisselMetTerugval>(portaal, std::move(eigen)));
    std::vector<HoudActie> acties;
    int wissels = 0;
    monitor->opHoudActie = [&](HoudActie a) { acties.push_back(a); };
    monitor->opWissel = [&] { ++wissels; };
    ASSERT_TRUE(monitor->registreerWissel(wisselCombinatie()));
    monitor->pasAan(false, false);
    // The monitor hears of the failure after the portal's own report: its route is what counts.
    ASSERT_TRUE(wachtTot([&] {
        return portaal.stand() == PortaalSneltoetsen::Stand::onbeschikbaar &&
               monitor->mechanisme() == SneltoetsMonitor::Mechanisme::geen;
    }));
    monitor->pasAan(false, false);
    EXPECT_EQ(monitor->mechanisme(), SneltoetsMonitor::Mechanisme::geen);
    EXPECT_EQ(terugval->geregistreerd, 1);
    // Still nothing there: the poll does not ask again.
    monitor->pasAan(false, false);
    EXPECT_EQ(portaal.stand(), PortaalSneltoetsen::Stand::onbeschikbaar);

    ASSERT_NO_FATAL_FAILURE(startEchtPortaal(bus));
    ASSERT_TRUE(wachtTot([&] { return portaal.kans() == 1; }));
    monitor->pasAan(false, false); // the permission poll, within two seconds
    EXPECT_EQ(monitor->mechanisme(), SneltoetsMonitor::Mechanisme::portaal);
    ASSERT_TRUE(wachtTot([&] {
        return portaal.stand() == PortaalSneltoetsen::Stand::actief && monitor->bureaubladToets() == "Alt_R";
    }));
    bus.proef(achterkantNaam, "Druk", {"houdtoets"});
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 1; }));
    EXPECT_EQ(acties.front(), HoudActie::begin);
    bus.proef(achterkantNaam, "Los", {"houdtoets"});
    bus.proef(achterkantNaam, "Druk", {"wissel"});
    ASSERT_TRUE(wachtTot([&] { return wissels == 1; }));
    monitor->stop();
}

// The bus may drop the application's connection (here: a message over the bus's limit); the portal's
// sessions go with it. On the new connection they are made again.
constexpr int grootsteBericht = 1024 * 1024;

void laatVallen(const QDBusConnection& verbinding) {
    QDBusMessage groot = QDBusMessage::createSignal("/nl/zegwerk/proef", "nl.zegwerk.Proef", "Groot");
    groot << QByteArray(2 * grootsteBericht, 'x');
    verbinding.send(groot);
}

bool bevat(const std::vector<std::string>& log, const std::string& regel) {
    return std::find(log.begin(), log.end(), regel) != log.end();
}

// The remote desktop's session comes back with the restore token, so the user is not asked again, and the
// paste chord and the clipboard go through it as before.
TEST(PortaalNaVerlies, DeBedieningStartOpnieuwZonderVraag) {
    if (!proef::pythonKlaar()) GTEST_SKIP() << "python3-dbus of python3-gi ontbreekt";
    proef::Proefbus bus({}, grootsteBericht);
    ASSERT_TRUE(bus.klaar());
    ASSERT_TRUE(bus.start(proef::python, {ZEGWERK_PORTAAL_PROEF "/proef_voorkant.py"}, {}, true));
    Sessiebus sessiebus(bus.adres());
    std::vector<std::string> log;
    sessiebus.opLog = [&](const std::string& regel) { log.push_back(regel); };
    Portaalwacht wacht({.bus = sessiebus.verbinding(),
                        .tokenBestand = bus.map("staat/zegwerk/portaal-herstel").toStdString()});
    wacht.opLog = sessiebus.opLog;
    QObject::connect(&sessiebus, &Sessiebus::verbonden, &wacht,
                     [&] { wacht.zetBus(sessiebus.verbinding()); });
    PortaalBediening* bediening = wacht.bediening();
    ASSERT_TRUE(bediening);
    ASSERT_TRUE(wachtTot([&] { return bediening->stand() == PortaalBediening::Stand::actief; }));

    laatVallen(sessiebus.verbinding());
    ASSERT_TRUE(wachtTot([&] {
        return bevat(log, "Toetsen sturen via het portaal actief (zonder vraag), "
                          "klembord via het portaal");
    }));
    EXPECT_TRUE(bevat(log, "Weer verbonden met de sessiebus"));
    EXPECT_EQ(wacht.bediening(), bediening) << "the routes keep the same session object";
    EXPECT_EQ(bediening->stand(), PortaalBediening::Stand::actief);
    const QJsonObject na = verslag(bus, voorkantNaam);
    EXPECT_EQ(na.value("dialogen").toInt(), 1);
    EXPECT_EQ(na.value("tokens_gezien").toArray().last().toString(), "herstel-1");

    ASSERT_TRUE(bediening->stuurAkkoord(PlakAkkoord::controlV));
    EXPECT_TRUE(wachtTot([&] { return toetsen(verslag(bus, voorkantNaam)) == controlV; }));
}

// The desktop's shortcuts: while the session is gone the toggle takes its other way; on the new
// connection both shortcuts are bound anew and drive the hold key and the toggle again.
TEST(PortaalNaVerlies, DeSneltoetsenWordenOpnieuwGebonden) {
    if (!echtPortaalKan()) GTEST_SKIP() << "xdg-desktop-portal, python3-dbus of python3-gi ontbreekt";
    proef::Proefbus bus({}, grootsteBericht);
    ASSERT_NO_FATAL_FAILURE(startEchtPortaal(bus));
    Sessiebus sessiebus(bus.adres());
    PortaalSneltoetsen portaal(sessiebus.verbinding());
    QObject::connect(&sessiebus, &Sessiebus::verbonden, &portaal,
                     [&] { portaal.zetBus(sessiebus.verbinding()); });
    auto eigen = std::make_unique<TelWissel>();
    TelWissel* terugval = eigen.get();
    QtPlanner planner;
    auto monitor = portaalMonitor(planner, portaal,
                                  std::make_unique<PortaalWisselMetTerugval>(portaal, std::move(eigen)));
    std::vector<HoudActie> acties;
    int wissels = 0;
    monitor->opHoudActie = [&](HoudActie a) { acties.push_back(a); };
    monitor->opWissel = [&] { ++wissels; };
    ASSERT_TRUE(monitor->registreerWissel(wisselCombinatie()));
    monitor->pasAan(false, false);
    ASSERT_TRUE(wachtTot([&] {
        return portaal.stand() == PortaalSneltoetsen::Stand::actief && monitor->bureaubladToets() == "Alt_R";
    }));

    laatVallen(sessiebus.verbinding());
    ASSERT_TRUE(wachtTot([&] { return portaal.kans() == 1; }));
    EXPECT_EQ(terugval->geregistreerd, 1);
    monitor->pasAan(false, false); // the permission poll, within two seconds
    EXPECT_EQ(monitor->mechanisme(), SneltoetsMonitor::Mechanisme::portaal);
    ASSERT_TRUE(wachtTot([&] {
        return portaal.stand() == PortaalSneltoetsen::Stand::actief && monitor->bureaubladToets() == "Alt_R";
    }));
    EXPECT_EQ(verslag(bus, achterkantNaam).value("sneltoetsen").toArray().size(), 2);
    bus.proef(achterkantNaam, "Druk", {"houdtoets"});
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 1; }));
    EXPECT_EQ(acties.front(), HoudActie::begin);
    bus.proef(achterkantNaam, "Los", {"houdtoets"});
    bus.proef(achterkantNaam, "Druk", {"wissel"});
    ASSERT_TRUE(wachtTot([&] { return wissels == 1; }));
    EXPECT_EQ(terugval->geregistreerd, 1);
    monitor->stop();
}

// The hold key held through the desktop's shortcuts when the bus drops the connection: the session and
// the release went with it, so the press is cancelled, with the reason, and not ended as if let go.
TEST(PortaalNaVerlies, EenVastgehoudenHoudtoetsVanHetPortaalWordtGeannuleerdMetReden) {
    if (!echtPortaalKan()) GTEST_SKIP() << "xdg-desktop-portal, python3-dbus of python3-gi ontbreekt";
    proef::Proefbus bus({}, grootsteBericht);
    ASSERT_NO_FATAL_FAILURE(startEchtPortaal(bus));
    Sessiebus sessiebus(bus.adres());
    PortaalSneltoetsen portaal(sessiebus.verbinding());
    QObject::connect(&sessiebus, &Sessiebus::verbonden, &portaal,
                     [&] { portaal.zetBus(sessiebus.verbinding()); });
    QtPlanner planner;
    auto monitor = portaalMonitor(planner, portaal);
    std::vector<HoudActie> acties;
    std::vector<std::string> redenen;
    monitor->opHoudActie = [&](HoudActie a) { acties.push_back(a); };
    monitor->opRouteWeg = [&](const std::string& reden) { redenen.push_back(reden); };
    monitor->pasAan(false, false);
    ASSERT_TRUE(wachtTot([&] {
        return portaal.stand() == PortaalSneltoetsen::Stand::actief && monitor->bureaubladToets() == "Alt_R";
    }));
    bus.proef(achterkantNaam, "Druk", {"houdtoets"});
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 1; }));

    laatVallen(sessiebus.verbinding());
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 2; }));
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::annuleer}));
    EXPECT_EQ(redenen, std::vector<std::string>{"de houdtoets was ingedrukt via de sneltoetsen van het "
                                                "bureaublad (portaal) en die route viel weg"});
    monitor->stop();
}

// The X11 route as a stand-in the test presses the hold key on.
class ProefX11 final : public Toetsluisteraar {
  public:
    bool start(Ontvanger ontvanger) override {
        ontvanger_ = std::move(ontvanger);
        return true;
    }
    void stop() override { ontvanger_.reset(); }
    bool aan() const override { return ontvanger_.has_value(); }
    void zetAan() override {}
    ToetsVlaggen huidigeVlaggen() const override { return ToetsVlaggen(vlaggen_); }
    void houdtoets(bool omlaag) {
        vlaggen_ = omlaag ? vlaggenVanModificatie(macToets::rechterOption) : 0;
        if (ontvanger_)
            ontvanger_->gebeurtenis(
                {ToetsGebeurtenis::Soort::vlaggenGewijzigd, macToets::rechterOption, ToetsVlaggen(vlaggen_)});
    }

  private:
    std::optional<Ontvanger> ontvanger_;
    uint64_t vlaggen_ = 0;
};

// A desktop without global shortcuts (as sway) and the hold key held on the X11 route when the bus drops
// the connection: on the new one the shortcuts are asked for again, and while the desktop has not
// answered (here: no again) the press goes on through X11 to its release.
TEST(PortaalNaVerlies, EenHoudtoetsViaX11HoudtVolTerwijlHetPortaalOpnieuwWordtGevraagd) {
    if (!proef::pythonKlaar()) GTEST_SKIP() << "python3-dbus of python3-gi ontbreekt";
    proef::Proefbus bus({}, grootsteBericht);
    ASSERT_TRUE(bus.klaar());
    ASSERT_TRUE(bus.start(proef::python, {ZEGWERK_PORTAAL_PROEF "/proef_voorkant.py"}, {}, true));
    Sessiebus sessiebus(bus.adres());
    std::vector<std::string> log;
    sessiebus.opLog = [&](const std::string& regel) { log.push_back(regel); };
    PortaalSneltoetsen portaal(sessiebus.verbinding());
    portaal.opLog = sessiebus.opLog;
    QObject::connect(&sessiebus, &Sessiebus::verbonden, &portaal,
                     [&] { portaal.zetBus(sessiebus.verbinding()); });
    QtPlanner planner;
    ProefX11* x11 = nullptr;
    LinuxSneltoetsMonitor monitor(HoudToets::rechterOption,
                                  {.planner = planner,
                                   .klok = [] { return zegwerk::klok::seconden(); },
                                   .maakEvdev = {},
                                   .maakMonitor =
                                       [&] {
                                           auto l = std::make_unique<ProefX11>();
                                           x11 = l.get();
                                           return l;
                                       },
                                   .wissel = {},
                                   .maakPortaal =
                                       [&portaal](zegwerk::HoudToets t) {
                                           return std::make_unique<PortaalHoudtoetsLuisteraar>(portaal, t);
                                       },
                                   .x11AlleenXWayland = true,
                                   .portaalKans = [&portaal] { return portaal.kans(); }});
    monitor.opLog = sessiebus.opLog;
    std::vector<HoudActie> acties;
    int gewijzigd = 0;
    monitor.opHoudActie = [&](HoudActie a) { acties.push_back(a); };
    monitor.opMechanismeGewijzigd = [&] { ++gewijzigd; };
    monitor.pasAan(false, true);
    ASSERT_TRUE(wachtTot([&] { return monitor.mechanisme() == SneltoetsMonitor::Mechanisme::x11; }));
    ASSERT_TRUE(x11);
    gewijzigd = 0;

    x11->houdtoets(true);
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 1; }));
    laatVallen(sessiebus.verbinding());
    ASSERT_TRUE(wachtTot([&] { return portaal.kans() == 1; }));
    monitor.pasAan(false, true); // the permission poll, within two seconds
    EXPECT_EQ(monitor.mechanisme(), SneltoetsMonitor::Mechanisme::x11);
    ASSERT_TRUE(wachtTot([&] { return monitor.portaalMislukt(); }));
    monitor.pasAan(false, true);
    EXPECT_EQ(monitor.mechanisme(), SneltoetsMonitor::Mechanisme::x11);
    EXPECT_EQ(gewijzigd, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Sneltoetsen via het portaal niet beschikbaar"), 2);
    EXPECT_EQ(acties, std::vector<HoudActie>{HoudActie::begin});

    // Held well past a short tap's bound, whatever the machine did meanwhile.
    proef::draai(400);
    x11->houdtoets(false);
    ASSERT_TRUE(wachtTot([&] { return acties.size() == 2; }));
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   "Houdtoets actief via X11 (XInput2), maar alleen zolang een X11-venster de focus heeft"),
        1);
    monitor.stop();
}

// The token file is read only when it is plainly ours.
TEST(PortaalToken, AlleenEenEigenPriveBestandTelt) {
    QTemporaryDir map;
    const fs::path bestand = fs::path(map.path().toStdString()) / "zegwerk" / "portaal-herstel";
    ASSERT_TRUE(PortaalBediening::bewaarToken(bestand, "abc-123"));
    EXPECT_EQ(PortaalBediening::leesToken(bestand), "abc-123");

    struct Geval {
        const char* naam;
        std::function<void()> maak;
    };
    const fs::path ander = bestand.parent_path() / "ander";
    const std::vector<Geval> gevallen{
        {"leesbaar voor anderen", [&] { chmod(bestand.c_str(), 0644); }},
        {"een koppeling",
         [&] {
             { std::ofstream(ander) << "koppeling\n"; }
             chmod(ander.c_str(), 0600);
             fs::remove(bestand);
             fs::create_symlink(ander, bestand);
         }},
        {"geen tekst",
         [&] {
             { std::ofstream(bestand) << "a\tb\n"; }
             chmod(bestand.c_str(), 0600);
         }},
        {"leeg",
         [&] {
             { std::ofstream(bestand) << ""; }
             chmod(bestand.c_str(), 0600);
         }},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        fs::remove(bestand);
        ASSERT_TRUE(PortaalBediening::bewaarToken(bestand, "abc-123"));
        g.maak();
        EXPECT_EQ(PortaalBediening::leesToken(bestand), std::nullopt);
    }
    // Nor is a token that is no line of text written.
    EXPECT_FALSE(PortaalBediening::bewaarToken(bestand, "met\nregel"));
    EXPECT_FALSE(PortaalBediening::bewaarToken(bestand, ""));
}

// Where the token is kept may already hold something: a folder there is moved out of the way (else the
// desktop asks at every start), and a state folder the user linked elsewhere keeps its target's mode.
TEST(PortaalToken, BewarenRuimtEenMapOpEnLaatEenGekoppeldeMapMet) {
    QTemporaryDir tijdelijk;
    const fs::path basis = tijdelijk.path().toStdString();
    struct Geval {
        const char* naam;
        std::function<void(const fs::path& bestand)> maak;
    };
    const std::vector<Geval> gevallen{
        {"lege map", [](const fs::path& b) { fs::create_directories(b); }},
        {"volle map",
         [](const fs::path& b) {
             fs::create_directories(b);
             std::ofstream(b / "iets") << "iets";
         }},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const fs::path map = basis / g.naam / "zegwerk";
        const fs::path bestand = map / "portaal-herstel";
        fs::create_directories(map);
        g.maak(bestand);
        EXPECT_TRUE(PortaalBediening::bewaarToken(bestand, "abc-123"));
        EXPECT_EQ(PortaalBediening::leesToken(bestand), "abc-123");
    }

    const fs::path doel = basis / "elders";
    fs::create_directories(doel);
    ASSERT_EQ(chmod(doel.c_str(), 0755), 0);
    const fs::path staat = basis / "staat";
    fs::create_directories(staat);
    fs::create_directory_symlink(doel, staat / "zegwerk");
    const fs::path bestand = staat / "zegwerk" / "portaal-herstel";
    ASSERT_TRUE(PortaalBediening::bewaarToken(bestand, "abc-123"));
    EXPECT_EQ(PortaalBediening::leesToken(bestand), "abc-123");
    struct stat info {};
    ASSERT_EQ(stat(doel.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_EQ(stat(bestand.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Whatever an older version or someone else left beside the token (a folder or a link where a fixed
// temporary name once was) neither stops the save nor leads it out of the state folder.
TEST(PortaalToken, IetsBijDeTokenplekHoudtHetBewarenNietTegenEnLeidtNietNaarBuiten) {
    QTemporaryDir tijdelijk;
    const fs::path basis = tijdelijk.path().toStdString();
    const fs::path buitenBestand = basis / "buiten.txt";
    const fs::path buitenMap = basis / "buitenmap";
    { std::ofstream(buitenBestand) << "van iemand anders\n"; }
    fs::create_directories(buitenMap);
    struct Geval {
        const char* naam;
        std::function<void(const fs::path& naast)> maak;
    };
    const std::vector<Geval> gevallen{
        {"map", [](const fs::path& n) { fs::create_directories(n / "binnen"); }},
        {"koppeling naar een bestand buiten",
         [&](const fs::path& n) { fs::create_symlink(buitenBestand, n); }},
        {"koppeling naar een map buiten",
         [&](const fs::path& n) { fs::create_directory_symlink(buitenMap, n); }},
        {"koppeling naar niets", [&](const fs::path& n) { fs::create_symlink(basis / "nergens", n); }},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const fs::path map = basis / g.naam / "zegwerk";
        const fs::path bestand = map / "portaal-herstel";
        fs::create_directories(map);
        ASSERT_EQ(chmod(map.c_str(), 0700), 0);
        for (const char* naast : {"portaal-herstel.nieuw", ".portaal-herstel.nieuw"})
            g.maak(map / naast);
        EXPECT_TRUE(PortaalBediening::bewaarToken(bestand, "abc-123"));
        EXPECT_EQ(PortaalBediening::leesToken(bestand), "abc-123");
        EXPECT_TRUE(PortaalBediening::bewaarToken(bestand, "def-456")) << "a second save as well";
        EXPECT_EQ(PortaalBediening::leesToken(bestand), "def-456");
    }
    std::ifstream buiten(buitenBestand);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(buiten), {}), "van iemand anders\n");
    EXPECT_TRUE(fs::is_empty(buitenMap));
    EXPECT_FALSE(fs::exists(basis / "nergens"));
}

TEST(PortaalSneltoetsen, GewensteToetsen) {
    EXPECT_EQ(PortaalSneltoetsen::gewensteToets(HoudToets::rechterOption), "Alt_R");
    EXPECT_EQ(PortaalSneltoetsen::gewensteToets(HoudToets::rechterCommand), "Super_R");
    EXPECT_EQ(PortaalSneltoetsen::gewensteToets(HoudToets::fn), "");
    zegwerk::Toetscombinatie c = kernCombinatie(wisselCombinatie());
    c.modificaties = zegwerk::Toetscombinatie::Modificaties(zegwerk::Toetscombinatie::Modificaties::shift |
                                                            zegwerk::Toetscombinatie::Modificaties::command);
    EXPECT_EQ(PortaalSneltoetsen::gewensteToets(c), "SHIFT+LOGO+d");
    c.label = "Spatie";
    EXPECT_EQ(PortaalSneltoetsen::gewensteToets(c), "");
}

} // namespace
} // namespace zegwerk::app
