// The small system services: permissions, notifications, the login item and the relaunch.
#include "Echt.h"
#include "PriveBus.h"
#include "platform/Herstart.h"
#include "platform/Inlogitem.h"
#include "platform/Meldingen.h"
#include "platform/ToestemmingenLinux.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace zegwerk::app {
namespace {

// --- permissions ---

TEST(LinuxToestemmingen, ZonderToetsenbordEnZonderSchermOntbrekenBeide) {
    QTemporaryDir leeg;
    LinuxToestemmingen bron(leeg.path(), ":9999");
    Toestemmingen t = bron.huidig();
    EXPECT_EQ(t.samenvatting(), "microfoon ja, toetsenborden lezen nee, plakken nee");
    // Nothing changed: two reads are equal, so the controller logs nothing new.
    EXPECT_EQ(bron.huidig(), t);
}

TEST(LinuxToestemmingen, XSessieGeeftToegankelijkheid) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display (run under scripts/met-diensten)";
    QTemporaryDir leeg;
    EXPECT_TRUE(LinuxToestemmingen(leeg.path()).huidig().toegankelijkheid);
}

TEST(PrivacyUitleg, DrieAnkersEnVerderNiets) {
    for (const char* anker : {"Privacy_Microphone", "Privacy_ListenEvent", "Privacy_Accessibility"}) {
        auto uitleg = privacyUitleg(anker);
        ASSERT_TRUE(uitleg) << anker;
        EXPECT_FALSE(uitleg->titel.empty());
        EXPECT_FALSE(uitleg->tekst.empty());
    }
    EXPECT_NE(privacyUitleg("Privacy_ListenEvent")->tekst.find("input"), std::string::npos);
    EXPECT_FALSE(privacyUitleg("Privacy_Camera"));
    EXPECT_FALSE(privacyUitleg(""));
}

// --- notifications ---

// Stands in for the desktop's notification service on the test's session bus.
class NepMeldingsdienst : public QDBusVirtualObject {
  public:
    struct Melding {
        QString programma, titel, tekst;
        int verloop = 0;
    };
    std::vector<Melding> ontvangen;
    bool weiger = false;

    bool handleMessage(const QDBusMessage& bericht, const QDBusConnection& verbinding) override {
        if (bericht.member() != QLatin1String("Notify")) return false;
        const QList<QVariant> a = bericht.arguments();
        if (a.size() != 8) return false;
        ontvangen.push_back({a[0].toString(), a[3].toString(), a[4].toString(), a[7].toInt()});
        verbinding.send(weiger ? bericht.createErrorReply(QDBusError::AccessDenied, "nee")
                               : bericht.createReply(QVariant::fromValue(1u)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// On a bus of its own: another test's stand-in never holds the service's name there.
TEST(DbusNotificaties, BereiktDeDienstAlsPlatteTekst) {
    proef::PriveBus bus;
    ASSERT_TRUE(bus.start());
    QDBusConnection dienstBus = QDBusConnection::connectToBus(bus.adres(), "nep-meldingsdienst");
    NepMeldingsdienst dienst;
    ASSERT_TRUE(dienstBus.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(dienstBus.registerVirtualObject("/org/freedesktop/Notifications", &dienst));
    ASSERT_TRUE(QDBusConnection::connectToBus(bus.adres(), "meldingen-afzender").isConnected());

    {
        DbusNotificaties meldingen(QStringLiteral("meldingen-afzender"));
        int aangekomen = 0;
        meldingen.opAangekomen = [&] { ++aangekomen; };
        meldingen.toon("Tekst staat op het klembord", "Plak met <Ctrl+V> & ga door");
        EXPECT_TRUE(wachtTot([&] { return !dienst.ontvangen.empty(); }));
        ASSERT_EQ(dienst.ontvangen.size(), 1u);
        EXPECT_EQ(dienst.ontvangen[0].programma, "Zegwerk");
        EXPECT_EQ(dienst.ontvangen[0].titel, "Tekst staat op het klembord");
        EXPECT_EQ(dienst.ontvangen[0].tekst, "Plak met &lt;Ctrl+V&gt; &amp; ga door");
        EXPECT_EQ(dienst.ontvangen[0].verloop, -1);
        // The desktop took it.
        EXPECT_TRUE(wachtTot([&] { return meldingen.aangekomen(); }));
        EXPECT_EQ(aangekomen, 1);

        // A service that refuses a notice: not taken, and not kept to try again.
        dienst.weiger = true;
        DbusNotificaties geweigerd(QStringLiteral("meldingen-afzender"));
        geweigerd.toon("Geweigerd", "tekst");
        EXPECT_TRUE(wachtTot([&] { return dienst.ontvangen.size() == 2; }));
        wacht(100);
        EXPECT_FALSE(geweigerd.aangekomen());
        EXPECT_EQ(geweigerd.bewaard(), 0u);
    }

    dienstBus.unregisterObject("/org/freedesktop/Notifications");
    dienstBus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("nep-meldingsdienst");
    QDBusConnection::disconnectFromBus("meldingen-afzender");
}

TEST(DbusNotificaties, ZonderBusGebeurtNiets) {
    DbusNotificaties meldingen(QStringLiteral("bestaat-niet"));
    meldingen.toon("titel", "tekst"); // no bus of that name: nothing is sent, nothing fails
}

// A notification service on a connection of its own: it answers at once, or holds its answers until told,
// and can leave with the calls it holds unanswered.
class StuurbareMeldingsdienst : public QDBusVirtualObject {
  public:
    StuurbareMeldingsdienst(const QString& adres, QString naam, bool houdVast)
        : naam_(std::move(naam)), houdVast_(houdVast) {
        // Only Qt holds the connection, so leaving closes it.
        QDBusConnection bus = QDBusConnection::connectToBus(adres, naam_);
        klaar_ = bus.registerVirtualObject(pad, this) && bus.registerService(naamVanDienst);
    }
    ~StuurbareMeldingsdienst() override { gaWeg(); }
    StuurbareMeldingsdienst(const StuurbareMeldingsdienst&) = delete;
    StuurbareMeldingsdienst& operator=(const StuurbareMeldingsdienst&) = delete;

    bool klaar() const { return klaar_; }
    // What it held is answered now, and what comes later at once.
    void laatGaan() {
        houdVast_ = false;
        for (const QDBusMessage& vraag : vast_)
            QDBusConnection(naam_).send(vraag.createReply(QVariant::fromValue(1u)));
        vast_.clear();
    }
    void gaWeg() {
        if (weg_) return;
        weg_ = true;
        QDBusConnection(naam_).unregisterObject(pad);
        QDBusConnection::disconnectFromBus(naam_);
    }

    QStringList titels; // in the order they came

    bool handleMessage(const QDBusMessage& vraag, const QDBusConnection& verbinding) override {
        if (vraag.member() != QLatin1String("Notify") || vraag.arguments().size() != 8) return false;
        titels << vraag.arguments().value(3).toString();
        if (houdVast_)
            vast_.push_back(vraag);
        else
            verbinding.send(vraag.createReply(QVariant::fromValue(1u)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    static constexpr const char* naamVanDienst = "org.freedesktop.Notifications";
    static constexpr const char* pad = "/org/freedesktop/Notifications";

  private:
    QString naam_;
    bool houdVast_;
    bool klaar_ = false;
    bool weg_ = false;
    std::vector<QDBusMessage> vast_;
};

struct DienstLater {
    const char* naam;
    const char* programma; // what the bus starts for the service's name; none: it has nothing to start
    bool eersteGaatWeg;    // a first service leaves with a notice's call unanswered
    bool traag;            // the service that comes last answers only after the calls' time ran out
};

void PrintTo(const DienstLater& d, std::ostream* os) {
    *os << d.naam;
}

class MeldingenDienstLater : public ::testing::TestWithParam<DienstLater> {
  protected:
    // A connection of that name left behind would be the next case's.
    void TearDown() override { QDBusConnection::disconnectFromBus(afzender); }
    const QString afzender = QStringLiteral("meldingen-later");
};

// Notices that no service took (there was none, it could not be started, it left without answering) are
// kept and shown by the service that comes later, each once and in the order they fell due. A service that
// answers late shows each once too, and the notices behind one it is slow to answer do not wait for that.
TEST_P(MeldingenDienstLater, ElkeMeldingEenKeerInVolgorde) {
    const DienstLater& geval = GetParam();
    proef::PriveBus bus;
    if (geval.programma)
        ASSERT_TRUE(bus.dienstbestand(StuurbareMeldingsdienst::naamVanDienst, geval.programma));
    ASSERT_TRUE(bus.start());
    ASSERT_TRUE(QDBusConnection::connectToBus(bus.adres(), afzender).isConnected());
    DbusNotificaties meldingen(afzender);
    for (const char* titel : {"A", "B", "C"})
        meldingen.toon(titel, "tekst");
    ASSERT_TRUE(wachtTot([&] { return meldingen.bewaard() == 3; }));

    if (geval.eersteGaatWeg) {
        StuurbareMeldingsdienst eerste(bus.adres(), "meldingsdienst-eerste", true);
        ASSERT_TRUE(eerste.klaar());
        ASSERT_TRUE(wachtTot([&] { return eerste.titels == QStringList{"A"}; }));
        eerste.gaWeg();
        ASSERT_TRUE(wachtTot([&] { return meldingen.bewaard() == 3; }));
    }

    StuurbareMeldingsdienst dienst(bus.adres(), "meldingsdienst", geval.traag);
    ASSERT_TRUE(dienst.klaar());
    if (geval.traag) {
        // B comes while A's answer is still held, well before a bus library's own limit of 25 s.
        ASSERT_TRUE(wachtTot([&] { return dienst.titels.size() >= 2; }, 12000))
            << dienst.titels.join(" ").toStdString();
        dienst.laatGaan();
    }
    ASSERT_TRUE(wachtTot([&] { return dienst.titels.size() >= 3; }, 15000))
        << dienst.titels.join(" ").toStdString();
    // One more: whatever were still kept would go out before it.
    meldingen.toon("D", "tekst");
    ASSERT_TRUE(wachtTot([&] { return dienst.titels.contains("D"); }));
    EXPECT_EQ(dienst.titels, (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(meldingen.bewaard(), 0u);
    EXPECT_TRUE(wachtTot([&] { return meldingen.aangekomen(); }));
}

INSTANTIATE_TEST_SUITE_P(
    DbusNotificaties, MeldingenDienstLater,
    ::testing::Values(DienstLater{"programmaStoptMeteen", "/bin/false", false, false},
                      DienstLater{"programmaBestaatNiet", "/bestaat/niet/meldingsdienst", false, false},
                      DienstLater{"dienstGaatWegZonderAntwoord", nullptr, true, false},
                      DienstLater{"dienstAntwoordtTeLaat", nullptr, false, true},
                      DienstLater{"programmaStoptEersteGaatWegLaatsteTraag", "/bin/false", true, true}),
    [](const auto& info) { return std::string(info.param.naam); });

// A service that the bus starts for each notice and that crashes inside Notify: a notice is tried a few
// times, then dropped with a log line, where it went to every new start of the service without end; a
// later notice still reaches a service that works.
TEST(DbusNotificaties, EenDienstDieValtKrijgtEenMeldingEenPaarKeer) {
    if (std::system("/usr/bin/python3 -c 'import dbus, gi' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-dbus or python3-gi is not installed";
    QTemporaryDir map;
    const QString starts = map.filePath("starts");
    auto aantalStarts = [&] {
        QFile f(starts);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    proef::PriveBus bus;
    ASSERT_TRUE(
        bus.dienstbestand(StuurbareMeldingsdienst::naamVanDienst,
                          QStringLiteral("/usr/bin/python3 " ZEGWERK_MELDINGSDIENST_VALT " ") + starts));
    ASSERT_TRUE(bus.start());
    const QString afzender = QStringLiteral("meldingen-valt");
    ASSERT_TRUE(QDBusConnection::connectToBus(bus.adres(), afzender).isConnected());
    {
        DbusNotificaties meldingen(afzender);
        QStringList log;
        meldingen.opLog = [&](const std::string& regel) { log << QString::fromStdString(regel); };
        meldingen.toon("A", "tekst");
        ASSERT_TRUE(wachtTot([&] { return !log.isEmpty(); }, 30000)) << aantalStarts() << " starts";
        EXPECT_EQ(log,
                  QStringList{"Een melding is niet getoond: de meldingendienst van het bureaublad ging 3 "
                              "keer weg zonder antwoord"});
        EXPECT_EQ(meldingen.bewaard(), 0u);
        // And no start after that.
        wacht(1500);
        EXPECT_EQ(aantalStarts(), DbusNotificaties::hoogstensPogingen);

        // A service that works now: the next notice reaches it, alone.
        StuurbareMeldingsdienst dienst(bus.adres(), "meldingsdienst-werkt", false);
        ASSERT_TRUE(dienst.klaar());
        meldingen.toon("B", "tekst");
        ASSERT_TRUE(wachtTot([&] { return !dienst.titels.isEmpty(); }));
        wacht(300);
        EXPECT_EQ(dienst.titels, QStringList{"B"});
        EXPECT_EQ(log.size(), 1);
    }
    QDBusConnection::disconnectFromBus(afzender);
}

// --- login item ---

class InlogitemTest : public ::testing::Test {
  protected:
    QTemporaryDir map;
    QString bestand() const { return map.path() + "/autostart/zegwerk.desktop"; }
    QString inhoud() const {
        QFile f(bestand());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(InlogitemTest, AanEnUit) {
    AutostartInlogitem item(bestand(), "/opt/zegwerk/bin/zegwerk");
    EXPECT_EQ(item.stand(), InlogStand::uit);
    // Off when it was never on: nothing changes, nothing to say.
    EXPECT_EQ(item.zetStartBijInloggen(false), std::nullopt);
    EXPECT_FALSE(QFile::exists(bestand()));

    EXPECT_EQ(item.zetStartBijInloggen(true), std::nullopt);
    EXPECT_EQ(item.stand(), InlogStand::aan);
    EXPECT_TRUE(inhoud().contains("\nExec=/opt/zegwerk/bin/zegwerk\n"));
    EXPECT_TRUE(inhoud().startsWith("[Desktop Entry]\n"));
    EXPECT_EQ(item.zetStartBijInloggen(true), std::nullopt);
    EXPECT_EQ(item.melding(), std::nullopt);

    EXPECT_EQ(item.zetStartBijInloggen(false), std::nullopt);
    EXPECT_FALSE(QFile::exists(bestand()));
    EXPECT_EQ(item.stand(), InlogStand::uit);
}

TEST_F(InlogitemTest, UitgezetDoorDeGebruikerTeltAlsUit) {
    for (const char* regel : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        ASSERT_TRUE(QDir().mkpath(map.path() + "/autostart"));
        QFile f(bestand());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[Desktop Entry]\nType=Application\nExec=zegwerk\n") + regel + "\n");
        f.close();
        AutostartInlogitem item(bestand(), "/usr/bin/zegwerk");
        EXPECT_EQ(item.stand(), InlogStand::uit) << regel;
        EXPECT_EQ(item.zetStartBijInloggen(true), std::nullopt);
        EXPECT_EQ(item.stand(), InlogStand::aan) << regel;
    }
}

TEST_F(InlogitemTest, MisluktSchrijvenGeeftDeMelding) {
    // The folder cannot be made: a file stands in its place.
    QFile blok(map.path() + "/autostart");
    ASSERT_TRUE(blok.open(QIODevice::WriteOnly));
    blok.close();
    AutostartInlogitem item(bestand(), "/usr/bin/zegwerk");
    EXPECT_EQ(item.zetStartBijInloggen(true),
              "Instellen mislukt. Zegwerk kan niet schrijven in ~/.config/autostart.");
    EXPECT_EQ(item.stand(), InlogStand::uit);
}

TEST(DesktopExec, PadWordtVeiligGeciteerd) {
    struct Geval {
        QString pad, exec;
    };
    for (const Geval& g : {
             Geval{"/usr/bin/zegwerk", "/usr/bin/zegwerk"},
             Geval{"/opt/Zeg werk/zegwerk", "\"/opt/Zeg werk/zegwerk\""},
             Geval{"/opt/100%/zegwerk", "/opt/100%%/zegwerk"},
             // Inside quotes " ` $ \ get a backslash, and every backslash is doubled once more.
             Geval{"/a/$b\"c`d\\e;f", "\"/a/\\\\$b\\\\\"c\\\\`d\\\\\\\\e;f\""},
             Geval{"/a/x\ny", "\"/a/x\\ny\""},
         })
        EXPECT_EQ(desktopExec(g.pad), g.exec) << g.pad.toStdString();
}

// --- relaunch ---

class HerstartTest : public ::testing::Test {
  protected:
    QTemporaryDir tijdelijk;
    QString map() const { return tijdelijk.path() + "/run"; }
    int gestopt = 0, mislukt = 0;

    void start(Herstart& h) {
        h.start([this] { ++gestopt; }, [this] { ++mislukt; });
    }
};

TEST_F(HerstartTest, NieuweInstantieDraaitEnPasDanStoptDeze) {
    Herstart h(QCoreApplication::applicationFilePath(), map());
    start(h);
    EXPECT_TRUE(h.bezig());
    ASSERT_TRUE(wachtTot([&] { return gestopt + mislukt > 0; }, 20000));
    EXPECT_EQ(gestopt, 1);
    EXPECT_EQ(mislukt, 0);
    EXPECT_FALSE(h.bezig());
}

TEST_F(HerstartTest, ProgrammaDatNietStartLaatDezeDraaien) {
    Herstart h(tijdelijk.path() + "/bestaat-niet", map());
    start(h);
    ASSERT_TRUE(wachtTot([&] { return gestopt + mislukt > 0; }));
    EXPECT_EQ(mislukt, 1);
    EXPECT_EQ(gestopt, 0);
}

TEST_F(HerstartTest, ProgrammaDatMeteenStoptLaatDezeDraaien) {
    Herstart h("/bin/false", map());
    start(h);
    ASSERT_TRUE(wachtTot([&] { return gestopt + mislukt > 0; }, 5000));
    EXPECT_EQ(mislukt, 1);
    EXPECT_EQ(gestopt, 0);
}

TEST_F(HerstartTest, ZwijgendProgrammaLooptAfNaDeWachttijd) {
    Herstart h("/bin/sleep", map(), 500);
    start(h); // "sleep --herstart ..." does not start, or sleeps without a word
    ASSERT_TRUE(wachtTot([&] { return gestopt + mislukt > 0; }, 5000));
    EXPECT_EQ(mislukt, 1);
    EXPECT_EQ(gestopt, 0);
}

TEST(HerstartAfronden, ZonderVlagOfZonderOudeInstantie) {
    EXPECT_EQ(herstartAfronden({"zegwerk"}), HerstartStap::geen);
    EXPECT_EQ(herstartAfronden({"zegwerk", herstartVlag}), HerstartStap::stoppen);
    QTemporaryDir leeg;
    EXPECT_EQ(herstartAfronden({"zegwerk", herstartVlag, leeg.path() + "/weg"}), HerstartStap::stoppen);
}

} // namespace
} // namespace zegwerk::app
