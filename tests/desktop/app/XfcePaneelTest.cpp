// The tray item in a real Xfce panel: its status tray plugin reads our item and draws its menu with
// libdbusmenu-gtk, and an entry chosen there with the keyboard must come back to us as that entry. The
// panel gets an X server, a session bus and a configuration of its own, so the shared display and bus
// of the other tests never see it.
#include "Afdruk.h"
#include "RegelaarOpNep.h"
#include "fakes/Nep.h"
#include "gezicht/Ikonen.h"
#include "platform/StatusNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Last: Xlib's macros would clash with the names of the headers above.
#include "Paneelproef.h"

#include <X11/keysym.h>

using namespace zegwerk;
using namespace zegwerk::app;
using namespace paneelproef;

namespace {

// dbus-monitor on the panel's bus: which menu calls the panel makes and how they are answered.
class BusVerloop {
  public:
    BusVerloop(const QString& adres, const QProcessEnvironment& omgeving, const QString& foutenBestand)
        : kind_("dbus-monitor",
                {"--address", adres, "--monitor", "interface='com.canonical.dbusmenu'",
                 "type='method_return'", "type='error'"},
                omgeving, foutenBestand) {}

    // Once it watches: the bus takes its name away when it becomes a monitor.
    bool kijkt() {
        return wachtTot([&] {
            lees();
            return kijkt_;
        });
    }
    void lees() {
        static const QRegularExpression vraag(
            R"(^method call .* sender=(\S+) -> destination=\S+ serial=(\d+) .*member=(\w+))");
        static const QRegularExpression antwoord(
            R"(^(method return|error) .* -> destination=(\S+) (?:serial=\d+ )?(?:error_name=(\S+) )?reply_serial=(\d+))");
        QProcess& p = kind_.proces();
        while (p.canReadLine()) {
            const QString regel = QString::fromUtf8(p.readLine()).trimmed();
            if (regel.contains("member=NameLost")) kijkt_ = true;
            if (auto m = vraag.match(regel); m.hasMatch()) {
                vragen_.insert(m.captured(1) + ' ' + m.captured(2), m.captured(3));
            } else if (auto m = antwoord.match(regel); m.hasMatch()) {
                const QString methode = vragen_.take(m.captured(2) + ' ' + m.captured(4));
                if (methode.isEmpty()) continue;
                const bool fout = m.captured(1) == "error";
                verloop_ << methode + (fout ? " -> " + m.captured(3) : QString());
                if (!fout) beantwoord_.insert(methode);
            }
        }
    }
    // libdbusmenu makes its entries only once it has the layout and then their properties; until
    // then a click on the icon opens nothing.
    bool menuGelezen() {
        lees();
        return beantwoord_.contains("GetLayout") && beantwoord_.contains("GetGroupProperties") &&
               vragen_.isEmpty();
    }
    // The menu calls so far, each with its error when it got one.
    std::string verloop() {
        lees();
        return verloop_.join(", ").toStdString();
    }

  private:
    Kind kind_;
    bool kijkt_ = false;
    QSet<QString> beantwoord_;
    QHash<QString, QString> vragen_; // "sender serial" -> method, unanswered
    QStringList verloop_;
};

// One panel on the top edge, with only the status tray: an existing configuration, so the panel
// asks nothing at its first start.
constexpr char paneelInstellingen[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="1"/>
      <property name="length-adjust" type="bool" value="true"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// The settings daemon the panel reads its configuration from, as its D-Bus service names it.
QString xfconfd() {
    QFile dienst("/usr/share/dbus-1/services/org.xfce.Xfconf.service");
    if (!dienst.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& regel : dienst.readAll().split('\n'))
        if (regel.startsWith("Exec=")) return QString::fromUtf8(regel.mid(5)).trimmed();
    return {};
}

struct XfcePaneel : ::testing::Test, RegelaarOpNep {

    // Torn down last to first: the session's X server and bus at the end.
    Paneelsessie sessie{"xfce-paneel"};
    std::unique_ptr<Kind> instellingen, paneel;
    std::unique_ptr<BusVerloop> verloop;
    std::unique_ptr<PaneelScherm> scherm;
    std::unique_ptr<StatusNotifierItem> item;
    std::vector<MenuRegel> gekozen;

    void SetUp() override {
        for (const char* programma : {"xfce4-panel", "Xvfb", "dbus-daemon", "dbus-monitor"})
            if (QStandardPaths::findExecutable(programma).isEmpty())
                GTEST_SKIP() << programma << " is not installed";
        if (xfconfd().isEmpty()) GTEST_SKIP() << "xfconf is not installed";
        startRegelaar();
    }
    void TearDown() override {
        item.reset();
        scherm.reset();
        paneel.reset();
        instellingen.reset();
        verloop.reset();
    }

    QString pad(const QString& naam) const { return sessie.pad(naam); }
    std::string log(const char* naam) const { return sessie.log(naam); }

    // The panel's settings daemon and the panel on the session's X server and bus, each of them waited
    // for; a fatal failure with the program's own output when one does not come up.
    void startPaneel() {
        ASSERT_NO_FATAL_FAILURE(sessie.start());
        QProcessEnvironment& omgeving = sessie.omgeving;
        omgeving.insert("GDK_BACKEND", "x11");
        omgeving.insert("GSETTINGS_BACKEND", "memory");
        omgeving.insert("GIO_USE_VFS", "local");
        ASSERT_TRUE(
            schrijf(pad("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"), paneelInstellingen));

        verloop = std::make_unique<BusVerloop>(sessie.busAdres, omgeving, pad("monitor.log"));
        ASSERT_TRUE(verloop->kijkt()) << "dbus-monitor: " << log("monitor.log");

        instellingen = std::make_unique<Kind>(xfconfd(), QStringList{}, omgeving, pad("xfconfd.log"));
        ASSERT_TRUE(wachtTot([&] { return sessie.heeftNaam("org.xfce.Xfconf"); }))
            << "xfconfd: " << log("xfconfd.log");
        // No window manager runs on this X server; the panel would wait for one.
        paneel = std::make_unique<Kind>("xfce4-panel", QStringList{"--disable-wm-check"}, omgeving,
                                        pad("paneel.log"));
        ASSERT_TRUE(wachtTot([&] { return sessie.heeftNaam(sniWachter); }, 20000))
            << "the panel's tray never took the watcher: " << log("paneel.log");

        scherm = std::make_unique<PaneelScherm>(sessie.beeld);
        ASSERT_TRUE(scherm->open());
    }

    QDBusConnection verbinding() const { return sessie.verbinding(); }

    // A call to the panel's tray, answered from its main loop after everything the bus gave it before.
    bool heenEnWeer() {
        QDBusMessage m = QDBusMessage::createMethodCall(sniWachter, sniWachterPad,
                                                        "org.freedesktop.DBus.Properties", "Get");
        m << QString(sniWachter) << QString("IsStatusNotifierHostRegistered");
        QDBusPendingCall antwoord = verbinding().asyncCall(m, 5000);
        return wachtTot([&] { return antwoord.isFinished(); }) && !antwoord.isError();
    }
};

} // namespace

TEST_F(XfcePaneel, EenKeuzeInHetMenuVanHetPaneelBereiktHetItem) {
    ASSERT_NO_FATAL_FAILURE(startPaneel());

    QPixmap rood(48, 48);
    rood.fill(Qt::red);
    item = std::make_unique<StatusNotifierItem>(
        verbinding(), sessie.map.path(),
        StatusNotifierItem::Onderdelen{[this](const MenuRegel& r) { gekozen.push_back(r); }, {}});
    // No name: the panel draws the pictures, red, which is how we find the icon on its screen.
    item->zetIcoon(QString(), QIcon(rood));
    const std::vector<MenuRegel> regels = menuInhoud(*regelaar);
    item->zetMenu(regels);

    std::optional<QRect> icoon;
    ASSERT_TRUE(wachtTot([&] { return (icoon = scherm->rood()).has_value(); }))
        << "the panel never showed the icon: " << log("paneel.log");
    // The menu has to be in the panel before a click can open it; a call made after the last answer
    // is handled after that answer.
    ASSERT_TRUE(wachtTot([&] { return verloop->menuGelezen(); }))
        << "the panel never read the menu: " << verloop->verloop();
    ASSERT_TRUE(heenEnWeer());

    // The first entry that can be chosen, and the last, reached from the top with the arrow keys as
    // GTK skips the lines that only tell and the separators.
    for (const char* doel : {"Start dicteren", "Stop Zegwerk"}) {
        SCOPED_TRACE(doel);
        int omlaag = -1;
        bool gevonden = false;
        for (const MenuRegel& r : regels) {
            if (r.soort == MenuRegel::Soort::knop || r.soort == MenuRegel::Soort::schakelaar) ++omlaag;
            if ((gevonden = r.titel == doel)) break;
        }
        ASSERT_TRUE(gevonden);
        gekozen.clear();

        ASSERT_TRUE(wachtTot([&] { return !scherm->gegrepen(); })) << "the last menu stays open";
        scherm->klik(icoon->center());
        ASSERT_TRUE(wachtTot([&] { return scherm->gegrepen(); }))
            << "no menu opened; menu calls: " << verloop->verloop();
        // Away from the menu, so only the keys choose.
        scherm->beweeg(scherm->hoek());
        scherm->toets(XK_Home);
        for (int i = 0; i < omlaag; ++i)
            scherm->toets(XK_Down);
        scherm->toets(XK_Return);

        ASSERT_TRUE(wachtTot([&] { return !gekozen.empty(); })) << "menu calls: " << verloop->verloop();
        ASSERT_EQ(gekozen.size(), 1u);
        EXPECT_EQ(gekozen.front().titel, doel);
    }
}

// Xfce's status tray colours a symbolic icon itself, with GTK, which leaves the edge meant for hosts that
// colour nothing out: the icon it draws is the one it drew before there was an edge, in its own colour.
TEST_F(XfcePaneel, HetPaneelKleurtHetIcoonZonderRand) {
    ASSERT_NO_FATAL_FAILURE(startPaneel());
    const QByteArray svg = symbolischIkoon("mic", QColor(255, 0, 0));
    // The same file without the edge's shape: the symbol alone, as a host that colours it should draw it.
    QByteArray kaal = svg;
    const qsizetype rand = kaal.indexOf("<path class=\"ColorScheme-Background rand\"");
    ASSERT_GE(rand, 0);
    kaal.remove(rand, kaal.indexOf("/>", rand) + 2 - rand);
    const QString iconen = pad("iconen");
    ASSERT_TRUE(schrijf(iconen + "/zegwerk-proef-rand-symbolic.svg", svg));
    ASSERT_TRUE(schrijf(iconen + "/zegwerk-proef-kaal-symbolic.svg", kaal));

    QPixmap rood(48, 48);
    rood.fill(Qt::red);
    item = std::make_unique<StatusNotifierItem>(verbinding(), iconen, StatusNotifierItem::Onderdelen{});
    // Each icon after the red pictures: once the red is gone, the panel drew the named one in its place,
    // in its own colour (the file's is red). What comes back is the panel's strip of rows around it.
    auto toon = [&](const QString& naam) -> std::optional<QImage> {
        item->zetIcoon(QString(), QIcon(rood));
        std::optional<QRect> plek;
        if (!wachtTot([&] { return (plek = scherm->rood()).has_value(); })) return std::nullopt;
        item->zetIcoon(naam, QIcon());
        if (!wachtTot([&] { return !scherm->rood(); })) return std::nullopt;
        return scherm->beeld(QRect(0, plek->top() - 2, scherm->hoek().x() + 1, plek->height() + 4));
    };
    const auto metRand = toon("zegwerk-proef-rand-symbolic");
    ASSERT_TRUE(metRand) << "the panel never showed the icon in its own colour: " << log("paneel.log");
    const auto zonder = toon("zegwerk-proef-kaal-symbolic");
    ASSERT_TRUE(zonder) << "the panel never showed the icon in its own colour: " << log("paneel.log");
    metRand->save(proef::afdrukPad("xfce-paneel-icoon"));

    EXPECT_GT(afstekendInRijen(*zonder), 20) << "the symbol is drawn";
    EXPECT_TRUE(*metRand == *zonder) << "the edge shows in Xfce's panel";
}
