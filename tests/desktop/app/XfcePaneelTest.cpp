// The tray item in a real Xfce panel: its status tray plugin reads our item and draws its menu with
// libdbusmenu-gtk, and an entry chosen there with the keyboard must come back to us as that entry. The
// panel gets an X server, a session bus and a configuration of its own, so the shared display and bus
// of the other tests never see it.
#include "Wachten.h"
#include "fakes/Nep.h"
#include "platform/StatusNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace zegwerk;
using namespace zegwerk::app;

using proef::wachtTot;

namespace {

// A program of the panel's session, in a process group of its own: the panel starts its plugins as
// processes of their own, and they go down with it.
class Kind {
  public:
    Kind(const QString& programma, const QStringList& argumenten, const QProcessEnvironment& omgeving,
         const QString& foutenBestand) {
        p_.setProgram(programma);
        p_.setArguments(argumenten);
        p_.setProcessEnvironment(omgeving);
        p_.setStandardErrorFile(foutenBestand);
        p_.setChildProcessModifier([] {
            ::setsid();
            // Not left behind when the test itself is killed, at a time-out.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        p_.start();
    }
    ~Kind() {
        if (p_.state() == QProcess::NotRunning) return;
        // Not yet reaped, so the group is still this one.
        const pid_t groep = pid_t(p_.processId());
        ::kill(-groep, SIGTERM);
        if (!p_.waitForFinished(5000)) {
            ::kill(-groep, SIGKILL);
            p_.waitForFinished(5000);
        }
    }
    Kind(const Kind&) = delete;
    Kind& operator=(const Kind&) = delete;

    QProcess& proces() { return p_; }
    // The first line it prints, within `ms`.
    std::optional<QString> eersteRegel(int ms) {
        if (!wachtTot([&] { return p_.canReadLine() || p_.state() == QProcess::NotRunning; }, ms) ||
            !p_.canReadLine())
            return std::nullopt;
        return QString::fromUtf8(p_.readLine()).trimmed();
    }

  private:
    QProcess p_;
};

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

// Our own connection to the panel's X server: its picture, its keyboard grabs and XTest input.
class PaneelScherm {
  public:
    explicit PaneelScherm(const QString& naam) : d_(XOpenDisplay(naam.toLatin1().constData())) {
        // A grab moves the focus, and the root window hears of it.
        if (d_) XSelectInput(d_, DefaultRootWindow(d_), FocusChangeMask);
    }
    ~PaneelScherm() {
        if (d_) XCloseDisplay(d_);
    }
    PaneelScherm(const PaneelScherm&) = delete;
    PaneelScherm& operator=(const PaneelScherm&) = delete;

    bool open() const { return d_ != nullptr; }

    // Where pure red is drawn: our icon, for nothing else on the panel is red.
    std::optional<QRect> rood() {
        const int b = DisplayWidth(d_, DefaultScreen(d_)), h = DisplayHeight(d_, DefaultScreen(d_));
        XImage* beeld = XGetImage(d_, DefaultRootWindow(d_), 0, 0, b, h, AllPlanes, ZPixmap);
        if (!beeld) return std::nullopt;
        QRect plek;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < b; ++x) {
                const unsigned long p = XGetPixel(beeld, x, y);
                if (((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 40 && (p & 0xff) < 40)
                    plek |= QRect(x, y, 1, 1);
            }
        XDestroyImage(beeld);
        if (plek.isEmpty()) return std::nullopt;
        return plek;
    }

    // Whether a client holds the keyboard: an open GTK menu does.
    bool gegrepen() {
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == FocusIn || e.type == FocusOut) {
                if (e.xfocus.mode == NotifyGrab) gegrepen_ = true;
                if (e.xfocus.mode == NotifyUngrab) gegrepen_ = false;
            }
        }
        return gegrepen_;
    }

    void klik(QPoint plek) {
        XTestFakeMotionEvent(d_, DefaultScreen(d_), plek.x(), plek.y(), 0);
        XTestFakeButtonEvent(d_, 1, True, 0);
        XTestFakeButtonEvent(d_, 1, False, 0);
        XFlush(d_);
    }
    void beweeg(QPoint plek) {
        XTestFakeMotionEvent(d_, DefaultScreen(d_), plek.x(), plek.y(), 0);
        XFlush(d_);
    }
    void toets(KeySym teken) {
        const KeyCode code = XKeysymToKeycode(d_, teken);
        XTestFakeKeyEvent(d_, code, True, 0);
        XTestFakeKeyEvent(d_, code, False, 0);
        XFlush(d_);
    }
    QPoint hoek() const {
        return {DisplayWidth(d_, DefaultScreen(d_)) - 1, DisplayHeight(d_, DefaultScreen(d_)) - 1};
    }

  private:
    Display* d_;
    bool gegrepen_ = false;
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

// A session bus that starts nothing by itself: every program on it is one of ours.
constexpr char busInstellingen[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The settings daemon the panel reads its configuration from, as its D-Bus service names it.
QString xfconfd() {
    QFile dienst("/usr/share/dbus-1/services/org.xfce.Xfconf.service");
    if (!dienst.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& regel : dienst.readAll().split('\n'))
        if (regel.startsWith("Exec=")) return QString::fromUtf8(regel.mid(5)).trimmed();
    return {};
}

bool schrijf(const QString& pad, const QByteArray& inhoud) {
    QFile f(pad);
    return QDir().mkpath(QFileInfo(pad).path()) && f.open(QIODevice::WriteOnly) &&
           f.write(inhoud) == inhoud.size();
}

struct XfcePaneel : ::testing::Test {
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    nep::NepOpnemers opnemers;
    nep::NepUiterlijk uiterlijk;
    std::shared_ptr<StandaardOpslag> standaard = std::make_shared<GeheugenStandaardOpslag>();
    std::unique_ptr<Regelaar> regelaar;

    QTemporaryDir map;
    QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
    // Torn down last to first: the X server and the bus at the end, which ends whatever still hangs
    // on to them.
    std::unique_ptr<Kind> xserver, bus, instellingen, paneel;
    std::unique_ptr<BusVerloop> verloop;
    std::unique_ptr<PaneelScherm> scherm;
    QString busAdres;
    std::unique_ptr<StatusNotifierItem> item;
    std::vector<MenuRegel> gekozen;

    void SetUp() override {
        for (const char* programma : {"xfce4-panel", "Xvfb", "dbus-daemon", "dbus-monitor"})
            if (QStandardPaths::findExecutable(programma).isEmpty())
                GTEST_SKIP() << programma << " is not installed";
        if (xfconfd().isEmpty()) GTEST_SKIP() << "xfconf is not installed";
        ASSERT_TRUE(map.isValid());
        toestemmingen.nu = nep::NepToestemmingen::alles();
        regelaar = std::make_unique<Regelaar>(
            nep::nepOnderdelen(klok, toestemmingen, opnemers, uiterlijk, standaard));
        regelaar->opstarten();
    }
    void TearDown() override {
        item.reset();
        if (!busAdres.isEmpty()) QDBusConnection::disconnectFromBus("xfce-paneel");
        scherm.reset();
        paneel.reset();
        instellingen.reset();
        verloop.reset();
        bus.reset();
        xserver.reset();
    }

    QString pad(const QString& naam) const { return map.filePath(naam); }
    std::string log(const char* naam) const {
        QFile f(pad(naam));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(2000).toStdString() : std::string();
    }

    // The panel's own X server, bus, settings daemon and the panel, each of them waited for; a fatal
    // failure with the program's own output when one does not come up.
    void startPaneel() {
        xserver = std::make_unique<Kind>(
            "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"},
            omgeving, pad("xvfb.log"));
        const auto schermNummer = xserver->eersteRegel(10000);
        ASSERT_TRUE(schermNummer) << "Xvfb: " << log("xvfb.log");
        const QString beeld = ":" + *schermNummer;

        ASSERT_TRUE(schrijf(pad("bus.conf"), QString(busInstellingen).arg(map.path()).toUtf8()));
        bus = std::make_unique<Kind>(
            "dbus-daemon", QStringList{"--config-file=" + pad("bus.conf"), "--nofork", "--print-address=1"},
            omgeving, pad("bus.log"));
        const auto adres = bus->eersteRegel(10000);
        ASSERT_TRUE(adres) << "dbus-daemon: " << log("bus.log");
        busAdres = *adres;

        ASSERT_TRUE(
            schrijf(pad("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"), paneelInstellingen));
        QDir().mkpath(pad("run"));
        QFile::setPermissions(pad("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        omgeving.insert("DISPLAY", beeld);
        omgeving.insert("DBUS_SESSION_BUS_ADDRESS", busAdres);
        omgeving.insert("HOME", map.path());
        omgeving.insert("XDG_CONFIG_HOME", pad("config"));
        omgeving.insert("XDG_CACHE_HOME", pad("cache"));
        omgeving.insert("XDG_DATA_HOME", pad("data"));
        omgeving.insert("XDG_RUNTIME_DIR", pad("run"));
        omgeving.insert("GDK_BACKEND", "x11");
        // Nothing the bus would have to start: no accessibility bus, no dconf.
        omgeving.insert("NO_AT_BRIDGE", "1");
        omgeving.insert("GSETTINGS_BACKEND", "memory");
        omgeving.insert("GIO_USE_VFS", "local");
        for (const char* weg : {"WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY"})
            omgeving.remove(weg);

        QDBusConnection verbinding = QDBusConnection::connectToBus(busAdres, "xfce-paneel");
        ASSERT_TRUE(verbinding.isConnected()) << verbinding.lastError().message().toStdString();
        verloop = std::make_unique<BusVerloop>(busAdres, omgeving, pad("monitor.log"));
        ASSERT_TRUE(verloop->kijkt()) << "dbus-monitor: " << log("monitor.log");

        instellingen = std::make_unique<Kind>(xfconfd(), QStringList{}, omgeving, pad("xfconfd.log"));
        ASSERT_TRUE(wachtTot([&] { return verbinding.interface()->isServiceRegistered("org.xfce.Xfconf"); }))
            << "xfconfd: " << log("xfconfd.log");
        // No window manager runs on this X server; the panel would wait for one.
        paneel = std::make_unique<Kind>("xfce4-panel", QStringList{"--disable-wm-check"}, omgeving,
                                        pad("paneel.log"));
        ASSERT_TRUE(wachtTot([&] { return verbinding.interface()->isServiceRegistered(sniWachter); }, 20000))
            << "the panel's tray never took the watcher: " << log("paneel.log");

        scherm = std::make_unique<PaneelScherm>(beeld);
        ASSERT_TRUE(scherm->open());
    }

    QDBusConnection verbinding() const { return QDBusConnection("xfce-paneel"); }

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
        verbinding(), map.path(),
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
