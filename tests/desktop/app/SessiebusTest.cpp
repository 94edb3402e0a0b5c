// A session bus connection that is lost while the application runs: the bus drops it (a message over its
// size limit), or the bus itself goes and comes back. The tray item and the notifications come back on a
// new connection, as a panel and a notification service on a connection of their own see it.
#include "platform/Sessiebus.h"
#include "Opslag/GedeeldeOpslag.h"
#include "Opslag/StandaardOpslag.h"
#include "PriveBus.h"
#include "Wachten.h"
#include "fakes/Nep.h"
#include "gezicht/Bureaublad.h"
#include "platform/Meldingen.h"
#include "platform/StatusNotifier.h"
#include "platform/Systeemvakitem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

using namespace zegwerk;
using namespace zegwerk::app;

using proef::wacht;
using proef::wachtTot;

namespace {

// The watcher a panel runs, and the desktop's notification service.
class NepDiensten : public QDBusVirtualObject {
  public:
    QStringList aangemeld;
    QStringList meldingen;
    QStringList teksten; // "title: body"

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& vraag, const QDBusConnection& bus) override {
        if (vraag.member() == "RegisterStatusNotifierItem") {
            aangemeld << vraag.arguments().value(0).toString();
            bus.send(vraag.createReply());
            return true;
        }
        if (vraag.member() == "Notify" && vraag.arguments().size() == 8) {
            meldingen << vraag.arguments().value(3).toString();
            teksten << vraag.arguments().value(3).toString() + ": " + vraag.arguments().value(4).toString();
            bus.send(vraag.createReply(QVariant::fromValue(1u)));
            return true;
        }
        return false;
    }
};

// The panel and the notification service on a connection of their own.
class Paneel {
  public:
    Paneel(const QString& adres, QString naam)
        : naam_(std::move(naam)), bus_(QDBusConnection::connectToBus(adres, naam_)) {
        registreerSniTypen();
        bus_.registerVirtualObject(sniWachterPad, &diensten);
        bus_.registerVirtualObject("/org/freedesktop/Notifications", &diensten);
        bus_.registerService(sniWachter);
        bus_.registerService("org.freedesktop.Notifications");
    }
    ~Paneel() {
        bus_.unregisterObject(sniWachterPad);
        bus_.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus(naam_);
    }

    bool klaar() const { return bus_.isConnected(); }
    bool heeftEigenaar(const QString& naam) { return bus_.interface()->isServiceRegistered(naam).value(); }
    // A property of the item, asked as a host asks it.
    QDBusMessage eigenschap(const QString& dienst, const char* naam) {
        QDBusMessage m =
            QDBusMessage::createMethodCall(dienst, sniPad, "org.freedesktop.DBus.Properties", "Get");
        m << QString("org.kde.StatusNotifierItem") << QString(naam);
        QDBusPendingCall antwoord = bus_.asyncCall(m, 5000);
        wachtTot([&] { return antwoord.isFinished(); });
        return antwoord.reply();
    }

    NepDiensten diensten;

  private:
    QString naam_;
    QDBusConnection bus_;
};

struct Verlies {
    const char* naam;
    bool busStartOpnieuw; // else the bus drops our connection alone
};

void PrintTo(const Verlies& v, std::ostream* os) {
    *os << v.naam;
}

class SessiebusVerlies : public ::testing::TestWithParam<Verlies> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus.start());
        toestemmingen.nu = nep::NepToestemmingen::alles();
        regelaar = std::make_unique<Regelaar>(
            nep::nepOnderdelen(klok, toestemmingen, opnemers, uiterlijk, standaard));
        regelaar->opstarten();
    }
    void TearDown() override { Bureaublad::gedeeld().zetSignalen(vooraf); }

    // Large enough for everything the item sends unasked, too small for its pictures.
    proef::PriveBus bus{16 * 1024};
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    nep::NepOpnemers opnemers;
    nep::NepUiterlijk uiterlijk;
    std::shared_ptr<StandaardOpslag> standaard = std::make_shared<GeheugenStandaardOpslag>();
    std::unique_ptr<Regelaar> regelaar;
    BureaubladSignalen vooraf = Bureaublad::gedeeld().signalen();
};

TEST_P(SessiebusVerlies, TrayItemEnMeldingenKomenTerug) {
    auto paneel = std::make_unique<Paneel>(bus.adres(), "paneel-1");
    ASSERT_TRUE(paneel->klaar());
    Sessiebus sessiebus(bus.adres());
    std::vector<std::string> log;
    sessiebus.opLog = [&](const std::string& regel) { log.push_back(regel); };
    Systeemvakitem item(*regelaar, {}, sessiebus.verbinding());
    QObject::connect(&sessiebus, &Sessiebus::verbonden, &item, [&] { item.zetBus(sessiebus.verbinding()); });
    DbusNotificaties meldingen(sessiebus);

    ASSERT_TRUE(wachtTot([&] { return paneel->diensten.aangemeld.size() == 1; }));
    const QString eerste = paneel->diensten.aangemeld.front();
    meldingen.toon("Voor het verlies", "tekst");
    ASSERT_TRUE(wachtTot([&] { return paneel->diensten.meldingen == QStringList{"Voor het verlies"}; }));

    if (GetParam().busStartOpnieuw) {
        bus.stop();
        paneel.reset();
        wacht(2000);
        // Tried now and then meanwhile, not over and over.
        EXPECT_LE(sessiebus.pogingen(), 4u);
        ASSERT_TRUE(bus.start());
        paneel = std::make_unique<Paneel>(bus.adres(), "paneel-2");
        ASSERT_TRUE(paneel->klaar());
    } else {
        // The host asks for the pictures: the answer is over the bus's limit, and the bus drops us.
        EXPECT_EQ(paneel->eigenschap(eerste, "IconPixmap").type(), QDBusMessage::ErrorMessage);
    }

    const QStringList& aangemeld = paneel->diensten.aangemeld;
    ASSERT_TRUE(wachtTot([&] { return !aangemeld.isEmpty() && aangemeld.back() != eerste; }, 20000));
    const QString nieuw = aangemeld.back();
    EXPECT_TRUE(paneel->heeftEigenaar(nieuw));
    if (!GetParam().busStartOpnieuw) EXPECT_FALSE(paneel->heeftEigenaar(eerste));
    EXPECT_EQ(paneel->eigenschap(nieuw, "Title").arguments().value(0).value<QDBusVariant>().variant(),
              QString("Zegwerk"));
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  "Verbinding met de sessiebus verloren; Zegwerk verbindt opnieuw zodra de bus dat toelaat",
                  "Weer verbonden met de sessiebus"}));

    meldingen.toon("Na het verlies", "tekst");
    ASSERT_TRUE(wachtTot([&] { return paneel->diensten.meldingen.contains("Na het verlies"); }));
}

struct Wegval {
    const char* naam;
    bool busStartOpnieuw; // else the bus drops our connection alone
    bool dienstLater;     // the notification service comes back after us
};

void PrintTo(const Wegval& w, std::ostream* os) {
    *os << w.naam;
}

class MeldingenZonderBus : public ::testing::TestWithParam<Wegval> {};

// Notices that fall due while the bus is away are kept, the last of each kind and no more than a few, and
// shown once the connection and the notification service are back: each once, in the order they fell due.
TEST_P(MeldingenZonderBus, KomenAanAlsDeBusTerugIs) {
    proef::PriveBus bus{16 * 1024};
    ASSERT_TRUE(bus.start());
    auto paneel = std::make_unique<Paneel>(bus.adres(), "meldingen-1");
    ASSERT_TRUE(paneel->klaar());
    Sessiebus sessiebus(bus.adres());
    DbusNotificaties meldingen(sessiebus);
    int aangekomen = 0;
    meldingen.opAangekomen = [&] { ++aangekomen; };
    EXPECT_FALSE(meldingen.aangekomen());

    const std::vector<std::pair<std::string, std::string>> tijdensVerlies = {
        {"Instellingen hersteld", "eerste"},
        {"B", "b"},
        {"C", "c"},
        {"Instellingen hersteld", "tweede"},
        {"D", "d"},
        {"E", "e"},
        {"F", "f"},
    };
    if (GetParam().busStartOpnieuw) {
        bus.stop();
        paneel.reset();
        ASSERT_TRUE(wachtTot([&] { return !sessiebus.verbinding().isConnected(); }));
        for (const auto& [titel, tekst] : tijdensVerlies)
            meldingen.toon(titel, tekst);
        EXPECT_EQ(meldingen.bewaard(), DbusNotificaties::bewaarHoogstens);
        ASSERT_TRUE(bus.start());
    } else {
        // Sent while the bus drops us: lost on the way, or kept before they left.
        bus.laatVallen(sessiebus.verbinding());
        for (const auto& [titel, tekst] : tijdensVerlies)
            meldingen.toon(titel, tekst);
        paneel.reset();
    }
    ASSERT_TRUE(wachtTot([&] { return sessiebus.verbinding().isConnected(); }, 20000));
    if (GetParam().dienstLater) {
        wacht(500);
        EXPECT_FALSE(meldingen.aangekomen());
    }
    paneel = std::make_unique<Paneel>(bus.adres(), "meldingen-2");
    ASSERT_TRUE(paneel->klaar());

    const QStringList verwacht = {"C: c", "Instellingen hersteld: tweede", "D: d", "E: e", "F: f"};
    ASSERT_TRUE(wachtTot([&] { return paneel->diensten.teksten.size() >= verwacht.size(); }, 20000))
        << paneel->diensten.teksten.join(" | ").toStdString();
    wacht(300);
    EXPECT_EQ(paneel->diensten.teksten, verwacht);
    EXPECT_TRUE(meldingen.aangekomen());
    EXPECT_EQ(aangekomen, 1);
    EXPECT_EQ(meldingen.bewaard(), 0u);

    // And the next goes straight out.
    meldingen.toon("Daarna", "g");
    ASSERT_TRUE(wachtTot([&] { return paneel->diensten.teksten.contains("Daarna: g"); }));
    EXPECT_EQ(aangekomen, 1);
}

INSTANTIATE_TEST_SUITE_P(Sessiebus, MeldingenZonderBus,
                         ::testing::Values(Wegval{"busStartOpnieuw", true, false},
                                           Wegval{"dienstKomtNaDeBus", true, true},
                                           Wegval{"busLaatOnsVallen", false, false}),
                         [](const auto& info) { return std::string(info.param.naam); });

// The application itself while its session bus restarts: it keeps running (a library's own connection to
// the bus would end it by default), logs the loss and the new connection, and its tray item is back.
TEST(Programma, OverleeftEenSessiebusDieOpnieuwStart) {
    proef::PriveBus bus;
    ASSERT_TRUE(bus.start());
    auto paneel = std::make_unique<Paneel>(bus.adres(), "paneel-programma-1");
    ASSERT_TRUE(paneel->klaar());
    QTemporaryDir thuis;
    const QString runtime = thuis.path() + "/run";
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
    omgeving.insert("DBUS_SESSION_BUS_ADDRESS", bus.adres());
    omgeving.insert("HOME", thuis.path());
    omgeving.insert("XDG_CONFIG_HOME", thuis.path() + "/config");
    omgeving.insert("XDG_DATA_HOME", thuis.path() + "/data");
    omgeving.insert("XDG_STATE_HOME", thuis.path() + "/state");
    omgeving.insert("XDG_RUNTIME_DIR", runtime);
    omgeving.insert("NO_AT_BRIDGE", "1");
    omgeving.insert("ASAN_OPTIONS", "detect_leaks=0");
    if (omgeving.value("DISPLAY").isEmpty()) omgeving.insert("QT_QPA_PLATFORM", "offscreen");
    const auto logboek = [&] {
        std::vector<std::string> uit;
        const GedeeldeOpslag opslag(std::make_shared<BestandStandaardOpslag>(
            (thuis.path() + "/config/zegwerk/design.korbelin.zegwerk.json").toStdString()));
        for (const auto& r : opslag.logboek())
            uit.push_back(r.tekst);
        return uit;
    };
    const auto gelogd = [&](const std::string& regel) {
        const auto l = logboek();
        return std::find(l.begin(), l.end(), regel) != l.end();
    };

    QProcess app;
    app.setProcessEnvironment(omgeving);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    app.start(ZEGWERK_APP, {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(wachtTot([&] { return !paneel->diensten.aangemeld.isEmpty(); }, 30000));
    const QString eerste = paneel->diensten.aangemeld.front();

    bus.stop();
    paneel.reset();
    wacht(300);
    ASSERT_TRUE(bus.start());
    paneel = std::make_unique<Paneel>(bus.adres(), "paneel-programma-2");
    ASSERT_TRUE(paneel->klaar());
    const QStringList& aangemeld = paneel->diensten.aangemeld;
    ASSERT_TRUE(wachtTot([&] { return !aangemeld.isEmpty() || app.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(app.state(), QProcess::Running) << ::testing::PrintToString(logboek());
    EXPECT_NE(aangemeld.back(), eerste);
    EXPECT_TRUE(paneel->heeftEigenaar(aangemeld.back()));
    EXPECT_TRUE(wachtTot([&] {
        return gelogd("Verbinding met de sessiebus verloren; Zegwerk verbindt opnieuw zodra de bus dat "
                      "toelaat") &&
               gelogd("Weer verbonden met de sessiebus");
    })) << ::testing::PrintToString(logboek());

    app.terminate();
    ASSERT_TRUE(wachtTot([&] { return app.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
}

INSTANTIATE_TEST_SUITE_P(Sessiebus, SessiebusVerlies,
                         ::testing::Values(Verlies{"busLaatOnsVallen", false},
                                           Verlies{"busStartOpnieuw", true}),
                         [](const auto& info) { return std::string(info.param.naam); });

} // namespace
