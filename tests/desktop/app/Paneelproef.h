// A real tray host's panel for the tray item's tests: an X server, a session bus and a home of its own
// for it, so the shared display and bus of the other tests never see it; its programs as children that
// go down with the test; and our own connection to its screen.
#pragma once

#include "Wachten.h"
#include "gezicht/Thema.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace paneelproef {

using proef::wachtTot;

// A program of the panel's session, in a process group of its own: a panel starts its plugins as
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

    // What the screen shows in `vak` (the whole screen without one).
    QImage beeld(QRect vak = {}) {
        const QRect scherm(0, 0, DisplayWidth(d_, DefaultScreen(d_)), DisplayHeight(d_, DefaultScreen(d_)));
        vak = vak.isNull() ? scherm : vak & scherm;
        XImage* x = XGetImage(d_, DefaultRootWindow(d_), vak.x(), vak.y(), unsigned(vak.width()),
                              unsigned(vak.height()), AllPlanes, ZPixmap);
        if (!x) return {};
        QImage uit(vak.size(), QImage::Format_RGB32);
        for (int y = 0; y < vak.height(); ++y)
            for (int x0 = 0; x0 < vak.width(); ++x0)
                uit.setPixel(x0, y, QRgb(XGetPixel(x, x0, y)) | 0xff000000u);
        XDestroyImage(x);
        return uit;
    }

    // Where pure red is drawn: our marker, for nothing else on the panel is red.
    std::optional<QRect> rood() {
        const QImage b = beeld();
        QRect plek;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const QRgb p = b.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40) plek |= QRect(x, y, 1, 1);
            }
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

// How many pixels of a panel's picture stand out by at least 3:1 from their row's own colour (what most
// of the row shows: the panel, plain or in a vertical gradient).
inline int afstekendInRijen(const QImage& beeld) {
    auto rgba = [](QRgb p) { return zegwerk::app::Rgba::van255(qRed(p), qGreen(p), qBlue(p)); };
    int aantal = 0;
    for (int y = 0; y < beeld.height(); ++y) {
        std::map<QRgb, int> tellingen;
        for (int x = 0; x < beeld.width(); ++x)
            ++tellingen[beeld.pixel(x, y)];
        QRgb rij = 0;
        int meeste = 0;
        for (const auto& [kleur, n] : tellingen)
            if (n > meeste) std::tie(rij, meeste) = std::pair(kleur, n);
        for (int x = 0; x < beeld.width(); ++x)
            aantal += zegwerk::app::contrastVerhouding(rgba(beeld.pixel(x, y)), rgba(rij)) >= 3.0;
    }
    return aantal;
}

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

inline bool schrijf(const QString& pad, const QByteArray& inhoud) {
    QFile f(pad);
    return QDir().mkpath(QFileInfo(pad).path()) && f.open(QIODevice::WriteOnly) &&
           f.write(inhoud) == inhoud.size();
}

// The panel's X server and session bus, a home for its settings, and the environment its programs get.
struct Paneelsessie {
    QTemporaryDir map;
    QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
    // Torn down last to first: the bus and the X server at the end, which ends whatever still hangs
    // on to them.
    std::unique_ptr<Kind> xserver, bus;
    QString beeld, busAdres;
    // Our connection to the panel's bus, by this name.
    const QString verbindingsnaam;

    explicit Paneelsessie(QString naam) : verbindingsnaam(std::move(naam)) {}
    ~Paneelsessie() {
        if (!busAdres.isEmpty()) QDBusConnection::disconnectFromBus(verbindingsnaam);
        bus.reset();
        xserver.reset();
    }

    QString pad(const QString& naam) const { return map.filePath(naam); }
    std::string log(const char* naam) const {
        QFile f(pad(naam));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(2000).toStdString() : std::string();
    }
    QDBusConnection verbinding() const { return QDBusConnection(verbindingsnaam); }

    // The X server and the bus, each waited for; a fatal failure with the program's own output when one
    // does not come up.
    void start() {
        ASSERT_TRUE(map.isValid());
        xserver = std::make_unique<Kind>(
            "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"},
            omgeving, pad("xvfb.log"));
        const auto schermNummer = xserver->eersteRegel(10000);
        ASSERT_TRUE(schermNummer) << "Xvfb: " << log("xvfb.log");
        beeld = ":" + *schermNummer;

        ASSERT_TRUE(schrijf(pad("bus.conf"), QString(busInstellingen).arg(map.path()).toUtf8()));
        bus = std::make_unique<Kind>(
            "dbus-daemon", QStringList{"--config-file=" + pad("bus.conf"), "--nofork", "--print-address=1"},
            omgeving, pad("bus.log"));
        const auto adres = bus->eersteRegel(10000);
        ASSERT_TRUE(adres) << "dbus-daemon: " << log("bus.log");
        busAdres = *adres;

        QDir().mkpath(pad("run"));
        QFile::setPermissions(pad("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        omgeving.insert("DISPLAY", beeld);
        omgeving.insert("DBUS_SESSION_BUS_ADDRESS", busAdres);
        omgeving.insert("HOME", map.path());
        omgeving.insert("XDG_CONFIG_HOME", pad("config"));
        omgeving.insert("XDG_CACHE_HOME", pad("cache"));
        omgeving.insert("XDG_DATA_HOME", pad("data"));
        omgeving.insert("XDG_RUNTIME_DIR", pad("run"));
        // Nothing the bus would have to start: no accessibility bus, no dconf.
        omgeving.insert("NO_AT_BRIDGE", "1");
        for (const char* weg : {"WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY"})
            omgeving.remove(weg);

        QDBusConnection v = QDBusConnection::connectToBus(busAdres, verbindingsnaam);
        ASSERT_TRUE(v.isConnected()) << v.lastError().message().toStdString();
    }

    // Whether a name on the panel's bus has an owner.
    bool heeftNaam(const QString& naam) const { return verbinding().interface()->isServiceRegistered(naam); }
};

} // namespace paneelproef
