// Whole pastes in a real Wayland session (the sway test-bed of scripts/met-diensten) into Wayland-native
// programs: GTK 3, Qt 6 and the foot terminal, through the routes the compositor offers (virtual
// keyboard, data control, sway's IPC). Skips without the test-bed. Texts are compared without printing.
#include "Regelaar/KlembordPlakker.h"
#include "Wachten.h"
#include "platform/Portaalwacht.h"
#include "platform/QtPlanner.h"
#include "platform/Routekeuze.h"
#include "platform/Sessie.h"
#include "platform/WaylandDoel.h"
#include "platform/WaylandToetsen.h"
#include "platform/WaylandVerbinding.h"
#include "portaal/Proefbus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace zegwerk;
using namespace zegwerk::app;

using ::proef::wacht;
using ::proef::wachtTot;

namespace {

// A program run to its end without a pipe: wl-copy leaves a server behind that would hold a pipe open.
bool draai(const QString& programma, const QStringList& argumenten) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(programma, argumenten);
    return wachtTot([&] { return p.state() == QProcess::NotRunning; }, 20000) && p.exitCode() == 0;
}

// What a program outside this process reads from the clipboard; none when it is empty.
std::optional<std::string> klembordVanBuiten() {
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start("wl-paste", {"--no-newline"});
    if (!wachtTot([&] { return p.state() == QProcess::NotRunning; })) {
        p.kill();
        p.waitForFinished(1000);
        return "<geen antwoord>";
    }
    if (p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}

const std::string dictaat = "Hallo Wayland — één keer ✓";
const std::string oud = "oud klembord ✓";

enum class Soort { gtk, qt, foot };

// A Wayland-native target program and a way to read back what it holds.
class Doel {
  public:
    Doel(Soort soort, const QString& map) : soort_(soort), bestand_(map + "/tekst") {}
    ~Doel() {
        proces_.closeWriteChannel();
        proces_.terminate();
        if (!proces_.waitForFinished(2000)) {
            proces_.kill();
            proces_.waitForFinished(2000);
        }
    }

    bool start() {
        auto omgeving = QProcessEnvironment::systemEnvironment();
        omgeving.insert("ASAN_OPTIONS", "detect_leaks=0");
        omgeving.remove("DISPLAY"); // Wayland-native, not through XWayland
        proces_.setStandardErrorFile(QProcess::nullDevice());
        switch (soort_) {
        case Soort::gtk:
            omgeving.insert("GDK_BACKEND", "wayland");
            proces_.setProcessEnvironment(omgeving);
            proces_.start("python3", {ZEGWERK_DOEL_GTK, appId(), bestand_});
            return leesRegel().starts_with("klaar");
        case Soort::qt:
            omgeving.insert("QT_QPA_PLATFORM", "wayland");
            omgeving.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
            proces_.setProcessEnvironment(omgeving);
            proces_.start(ZEGWERK_DOELVELD, {"--klasse", appId()});
            return leesRegel().starts_with("klaar");
        case Soort::foot:
            // The shell's line discipline off, so what is pasted reaches the file at once.
            proces_.setProcessEnvironment(omgeving);
            proces_.setStandardOutputFile(QProcess::nullDevice());
            proces_.start("foot", {"--", "sh", "-c", "stty raw -echo; exec cat > \"$0\"", bestand_});
            return proces_.waitForStarted(5000);
        }
        return false;
    }

    // What the application id is in the compositor's tree.
    QString appId() const {
        switch (soort_) {
        case Soort::gtk:
            return "nl.zegwerk.proef.gtk";
        case Soort::qt:
            return "plak_doelveld";
        case Soort::foot:
            return "foot";
        }
        return {};
    }

    std::string tekst() {
        if (soort_ == Soort::qt) {
            proces_.write("veld\n");
            const std::string regel = leesRegel();
            const auto stukken = QByteArray::fromStdString(regel).split(' ');
            if (stukken.size() != 3) return "<onleesbaar>";
            return stukken[1] == "-" ? std::string() : QByteArray::fromBase64(stukken[1]).toStdString();
        }
        QFile f(bestand_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }

    qint64 pid() const { return proces_.processId(); }

  private:
    std::string leesRegel() {
        if (!wachtTot([&] { return proces_.canReadLine() || proces_.state() == QProcess::NotRunning; },
                      20000))
            return {};
        return proces_.readLine().trimmed().toStdString();
    }

    Soort soort_;
    QString bestand_;
    QProcess proces_;
};

struct WaylandPlakken : ::testing::Test {
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("SWAYSOCK"))
            GTEST_SKIP() << "geen Wayland-proefbed (scripts/met-diensten start sway)";
        const auto omgeving = SessieOmgeving::uitOmgeving();
        ASSERT_EQ(bepaalSessie(omgeving), Sessiesoort::wayland);
        kandidaten = standaardKandidaten(Sessiesoort::wayland, omgeving);
    }

    void maakPlakker() {
        delen = kiesPlakonderdelen(Sessiesoort::wayland, kandidaten);
        plakker = std::make_unique<KlembordPlakker>(planner, *delen.klembord, *delen.toegang);
        // A keyboard that has just joined the seat loses its first keys in some programs.
        wacht(150);
    }

    std::optional<DesktopPlakDoel> doelMet(const QString& appId) {
        std::optional<DesktopPlakDoel> doel;
        if (!wachtTot([&] {
                doel = delen.toegang->huidigPlakDoel();
                return doel && doel->bundleId == appId.toStdString();
            }))
            return std::nullopt;
        return doel;
    }

    std::optional<Plakker::Uitkomst> plak(const std::string& tekst, bool doelKlopt = true) {
        std::optional<Plakker::Uitkomst> uitkomst;
        plakker->plak(
            tekst, true, [doelKlopt] { return doelKlopt; }, [&](Plakker::Uitkomst u) { uitkomst = u; });
        wachtTot([&] { return uitkomst.has_value(); }, 20000);
        return uitkomst;
    }

    bool rustig() {
        return wachtTot([&] { return !plakker->isBezig(); }, 20000);
    }

    QTemporaryDir map;
    QtPlanner planner;
    Routekandidaten kandidaten;
    Plakonderdelen delen;
    std::unique_ptr<KlembordPlakker> plakker;
};

struct WaylandDictaat : WaylandPlakken, ::testing::WithParamInterface<Soort> {};

TEST_P(WaylandDictaat, LandtInHetDoelEnHetOudeKlembordKomtTerug) {
    maakPlakker();
    EXPECT_EQ(delen.keuze.plak, PlakRoute::virtueelToetsenbord);
    EXPECT_EQ(delen.keuze.klembord, KlembordRoute::dataControl);
    EXPECT_EQ(delen.keuze.doel, DoelRoute::sway);

    Doel doel(GetParam(), map.path());
    ASSERT_TRUE(doel.start());
    auto gevonden = doelMet(doel.appId());
    ASSERT_TRUE(gevonden) << "focus niet gezien";
    EXPECT_EQ(gevonden->procesId, doel.pid());
    ASSERT_TRUE(gevonden->veld);
    ASSERT_TRUE(draai("wl-copy", {QString::fromStdString(oud)}));
    ASSERT_TRUE(wachtTot([&] { return klembordVanBuiten() == oud; }));

    EXPECT_EQ(plak(dictaat), Plakker::Uitkomst::verstuurd) << "het doel haalde de tekst niet op";
    EXPECT_TRUE(wachtTot([&] { return doel.tekst() == dictaat; })) << "tekst niet in het doel";
    ASSERT_TRUE(rustig());
    EXPECT_TRUE(klembordVanBuiten() == oud) << "oude klembord niet terug";
}

INSTANTIATE_TEST_SUITE_P(Doelen, WaylandDictaat, ::testing::Values(Soort::gtk, Soort::qt, Soort::foot),
                         [](const auto& info) {
                             switch (info.param) {
                             case Soort::gtk:
                                 return std::string("Gtk3");
                             case Soort::qt:
                                 return std::string("Qt6");
                             case Soort::foot:
                                 return std::string("Foot");
                             }
                             return std::string();
                         });

TEST_F(WaylandPlakken, DoelGewijzigdOfGeenRouteLaatDeTekstOpHetKlembord) {
    Doel doel(Soort::gtk, map.path());
    ASSERT_TRUE(doel.start());

    // The target moved just before the keystroke: nothing is typed, the text stays on the clipboard.
    maakPlakker();
    ASSERT_TRUE(doelMet(doel.appId()));
    EXPECT_EQ(plak(dictaat, false), Plakker::Uitkomst::doelGewijzigd);
    EXPECT_TRUE(wachtTot([&] { return klembordVanBuiten() == dictaat; }));

    // A session without any route for the keystroke: the text goes to the clipboard at once.
    plakker.reset();
    kandidaten.plak.clear();
    maakPlakker();
    EXPECT_EQ(delen.keuze.plak, PlakRoute::geen);
    EXPECT_FALSE(delen.toegang->vertrouwd());
    auto zonder = doelMet(doel.appId());
    ASSERT_TRUE(zonder);
    EXPECT_FALSE(zonder->veld);
    const std::string ander = dictaat + " (2)";
    EXPECT_EQ(plak(ander), Plakker::Uitkomst::opKlembord);
    EXPECT_TRUE(wachtTot([&] { return klembordVanBuiten() == ander; }));
    wacht(300);
    EXPECT_EQ(doel.tekst(), "") << "er werd toch getypt";
}

// A desktop portal that takes its bus name only seconds after the application started, as one that the
// application's own question starts at login (4 s on KWin and GNOME): the paste route it offers is made
// when it comes, the log line follows, and the first dictation after that is pasted through it.
TEST_F(WaylandPlakken, EenPortaalDatLaterKomtPlaktHetVolgendeDictaat) {
    namespace bus = zegwerk::app::proef;
    if (!bus::pythonKlaar()) GTEST_SKIP() << "python3-dbus of python3-gi ontbreekt";
    // Started by the bus on the first question for it, and slow to take its name.
    bus::Proefbus sessie({{"org.freedesktop.portal.Desktop",
                           QString(bus::python) + " " ZEGWERK_PORTAAL_PROEF "/proef_voorkant.py --laat 2"}});
    ASSERT_TRUE(sessie.klaar());
    Portaalwacht portaal({.bus = sessie.bus(),
                          .tokenBestand = (map.path() + "/portaal-herstel").toStdString(),
                          .klembord = false});
    QElapsedTimer tijd;
    tijd.start();
    EXPECT_FALSE(portaal.bediening()) << "het portaal was er al";
    EXPECT_LT(tijd.elapsed(), 1500);
    // Only the portal can send keys here, as on KWin and GNOME.
    Routekandidaten k =
        standaardKandidaten(Sessiesoort::wayland, SessieOmgeving::uitOmgeving(), nullptr, &portaal);
    std::erase_if(k.plak, [](const auto& c) { return c.route != PlakRoute::portaal; });
    Plakroutes routes(Sessiesoort::wayland, std::move(k), &portaal);
    std::vector<std::string> regels;
    routes.opGewijzigd = [&] { regels.push_back(routes.keuze().logregel()); };
    EXPECT_EQ(routes.keuze().plak, PlakRoute::geen);
    EXPECT_FALSE(routes.toegang().vertrouwd());

    Doel doel(Soort::gtk, map.path());
    ASSERT_TRUE(doel.start());
    ASSERT_TRUE(wachtTot([&] { return !regels.empty(); }, 15000)) << "het late portaal werd niet gebruikt";
    EXPECT_EQ(regels,
              std::vector<std::string>{"Sessie Wayland: plakken via portaal RemoteDesktop, klembord via "
                                       "data-control (Wayland), doel via sway"});
    ASSERT_TRUE(wachtTot([&] { return portaal.bediening()->stand() == PortaalBediening::Stand::actief; }));
    ASSERT_TRUE(wachtTot([&] {
        auto nu = routes.toegang().huidigPlakDoel();
        return nu && nu->bundleId == doel.appId().toStdString();
    })) << "focus niet gezien";
    ASSERT_TRUE(draai("wl-copy", {QString::fromStdString(oud)}));
    ASSERT_TRUE(wachtTot([&] { return klembordVanBuiten() == oud; }));

    // The desktop's side: each Control+V the portal is sent reaches the compositor through a keyboard.
    auto toetsenbord = VirtueelToetsenbord::maak(WaylandVerbinding::gedeeld());
    ASSERT_TRUE(toetsenbord);
    wacht(150);
    int doorgegeven = 0;
    auto geefDoor = [&] {
        const QDBusMessage antwoord = sessie.proef("org.freedesktop.portal.Desktop", "Verslag");
        const QJsonArray ontvangen =
            QJsonDocument::fromJson(antwoord.arguments().value(0).toString().toUtf8())
                .object()
                .value("toetsen")
                .toArray();
        for (; doorgegeven < ontvangen.size(); ++doorgegeven) {
            const QJsonArray toets = ontvangen.at(doorgegeven).toArray();
            if (toets.at(0).toInt() == 47 && toets.at(1).toInt() == 1)
                toetsenbord->stuur(PlakAkkoord::controlV);
        }
    };

    KlembordPlakker plakker(planner, routes.klembord(), routes.toegang());
    std::optional<Plakker::Uitkomst> uitkomst;
    plakker.plak(
        dictaat, true, [] { return true; }, [&](Plakker::Uitkomst u) { uitkomst = u; });
    ASSERT_TRUE(wachtTot(
        [&] {
            geefDoor();
            return uitkomst.has_value();
        },
        20000));
    EXPECT_EQ(*uitkomst, Plakker::Uitkomst::verstuurd) << "het doel haalde de tekst niet op";
    EXPECT_TRUE(wachtTot([&] { return doel.tekst() == dictaat; })) << "tekst niet in het doel";
    ASSERT_TRUE(wachtTot([&] { return !plakker.isBezig(); }, 20000));
    EXPECT_TRUE(klembordVanBuiten() == oud) << "oude klembord niet terug";
}

TEST_F(WaylandPlakken, HetVeldKomtVanAtspi) {
    // The field inside a Wayland-native window, read by the focused program's process as sway names it.
    Doel doel(Soort::gtk, map.path());
    ASSERT_TRUE(doel.start());
    maakPlakker();
    auto gevonden = doelMet(doel.appId());
    ASSERT_TRUE(gevonden);
    std::optional<DesktopPlakDoel> gelezen;
    // The accessibility bus starts on first use; the first questions may go unanswered.
    for (int poging = 0; poging < 10 && !(gelezen && gelezen->veld && gelezen->veld->objectGelezen());
         ++poging) {
        bool klaar = false;
        plakker->leesPlakDoel([&](std::optional<DesktopPlakDoel> d) {
            gelezen = std::move(d);
            klaar = true;
        });
        wachtTot([&] { return klaar; });
    }
    ASSERT_TRUE(gelezen && gelezen->veld);
    EXPECT_EQ(gelezen->procesId, doel.pid());
    EXPECT_TRUE(gelezen->veld->objectGelezen()) << "AT-SPI gaf het veld niet";
    EXPECT_EQ(gelezen->veld->venster, gevonden->veld->venster);

    // Without sway's word (GNOME, KDE) AT-SPI names the focused program and its field itself.
    AtspiDoel atspi;
    auto zelf = atspi.huidig();
    ASSERT_TRUE(zelf) << "AT-SPI gaf geen doel";
    EXPECT_EQ(zelf->procesId, doel.pid());
    EXPECT_EQ(zelf->bundleId, doel.appId().toStdString());
    ASSERT_TRUE(zelf->veld);
    EXPECT_EQ(zelf->veld->bus, gelezen->veld->bus);
    EXPECT_EQ(zelf->veld->pad, gelezen->veld->pad);
}

} // namespace
