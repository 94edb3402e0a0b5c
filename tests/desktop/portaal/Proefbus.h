// A private session bus for one test, with the stand-in portal programs on it. Nothing of the machine's
// own session is touched: the bus, its socket and the portal folder live in a temporary folder.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace zegwerk::app::proef {

inline constexpr const char* python = "/usr/bin/python3";
inline constexpr const char* echteVoorkant = "/usr/libexec/xdg-desktop-portal";

// Runs the event loop until `klaar` holds or `ms` have passed; answers whether it holds. The bound is for
// a busy machine: it costs nothing when the state comes.
inline bool wachtTot(const std::function<bool()>& klaar, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!klaar()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for `ms`.
inline void draai(int ms) {
    QElapsedTimer t;
    t.start();
    wachtTot([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// Whether python3 with its D-Bus and GLib bindings is there for the stand-ins.
inline bool pythonKlaar() {
    QProcess p;
    p.start(python, {"-c", "import dbus, gi"});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A service the bus starts by itself on the first call for its name, as a desktop's portal is started.
struct Activeerbaar {
    QString naam;
    QString programma; // the command line, as a service file has it
};

class Proefbus {
  public:
    // `grootsteBericht`: the largest message the bus takes, in bytes; 0 leaves the bus's own limit.
    explicit Proefbus(const std::vector<Activeerbaar>& activeerbaar = {}, int grootsteBericht = 0) {
        naam_ = QStringLiteral("proefbus-%1").arg(++teller());
        auto* bus = nieuwProces();
        // A session bus of its own configuration: the standard one would start the machine's own portal
        // on the first question for it. This one starts only the services the test names.
        const QString adres = "unix:path=" + map_.filePath("bus");
        QDir().mkpath(map_.filePath("diensten"));
        for (const Activeerbaar& a : activeerbaar) {
            QFile dienst(map_.filePath("diensten/" + a.naam + ".service"));
            if (!dienst.open(QIODevice::WriteOnly)) return;
            dienst.write(("[D-BUS Service]\nName=" + a.naam +
                          "\nExec=/usr/bin/env DBUS_SESSION_BUS_ADDRESS=" + adres + " " + a.programma + "\n")
                             .toUtf8());
        }
        QFile opzet(map_.filePath("bus.conf"));
        if (!opzet.open(QIODevice::WriteOnly)) return;
        opzet.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>"
                     "<type>session</type><listen>" +
                     adres + "</listen><servicedir>" + map_.filePath("diensten") +
                     "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                     "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>" +
                     (grootsteBericht > 0 ? "<limit name=\"max_message_size\">" +
                                                QString::number(grootsteBericht) + "</limit>"
                                          : QString()) +
                     "</busconfig>\n")
                        .toUtf8());
        opzet.close();
        const QStringList argumenten{"--config-file=" + map_.filePath("bus.conf"), "--nofork",
                                     "--print-address=1"};
        bus->start("dbus-daemon", argumenten);
        if (!bus->waitForReadyRead(5000)) return;
        adres_ = QString::fromUtf8(bus->readLine()).trimmed();
        verbinding_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(adres_, naam_));
    }

    ~Proefbus() {
        verbinding_.reset();
        QDBusConnection::disconnectFromBus(naam_);
        // The bus last: the programs on it end with it otherwise.
        for (auto it = processen_.rbegin(); it != processen_.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(3000)) {
                (*it)->kill();
                (*it)->waitForFinished(3000);
            }
        }
    }

    bool klaar() const { return verbinding_ && verbinding_->isConnected(); }
    QDBusConnection bus() const { return *verbinding_; }
    QString adres() const { return adres_; }
    QString map(const QString& naam) const { return map_.filePath(naam); }

    // Starts a program on this bus; waits for "klaar" on its output when asked.
    bool start(const QString& programma, const QStringList& argumenten, const QProcessEnvironment& extra = {},
               bool wachtOpKlaar = false) {
        auto* p = nieuwProces();
        QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
        omgeving.insert("DBUS_SESSION_BUS_ADDRESS", adres_);
        for (const QString& sleutel : extra.keys())
            omgeving.insert(sleutel, extra.value(sleutel));
        p->setProcessEnvironment(omgeving);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(programma, argumenten);
        if (!p->waitForStarted(5000)) return false;
        if (!wachtOpKlaar) return true;
        return wachtTot([p] { return p->canReadLine() || p->state() != QProcess::Running; }, 10000) &&
               p->readLine().startsWith("klaar");
    }

    bool wachtOpNaam(const QString& naam, int ms = 10000) {
        return wachtTot([&] { return bus().interface()->isServiceRegistered(naam).value(); }, ms);
    }

    // A call to a stand-in's test interface, waited for (tests only).
    QDBusMessage proef(const QString& dienst, const QString& methode, const QVariantList& argumenten = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(dienst, "/org/freedesktop/portal/desktop",
                                                        "nl.zegwerk.Proef", methode);
        m.setArguments(argumenten);
        return bus().call(m, QDBus::Block, 5000);
    }

  private:
    static int& teller() {
        static int n = 0;
        return n;
    }
    QProcess* nieuwProces() {
        processen_.push_back(std::make_unique<QProcess>());
        return processen_.back().get();
    }

    QTemporaryDir map_;
    QString naam_;
    QString adres_;
    std::vector<std::unique_ptr<QProcess>> processen_;
    std::unique_ptr<QDBusConnection> verbinding_;
};

} // namespace zegwerk::app::proef
