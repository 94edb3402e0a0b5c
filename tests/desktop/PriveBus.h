// A session bus of a test's own, always at the same address, that can be stopped and started again. With
// `grootsteBericht` its messages may be no larger than that, so a test can have it drop a connection. On
// request a keyring runs on it, keeping its items in the bus's folder from one start to the next, or a
// stand-in Secret Service. A service file given before the start has the bus start that program for a
// call to a name nobody owns.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace proef {

class PriveBus {
  public:
    explicit PriveBus(int grootsteBericht = 0) : grootsteBericht_(grootsteBericht) {
        QDir(map_.path()).mkpath("diensten");
        QFile opzet(map_.filePath("bus.conf"));
        if (!opzet.open(QIODevice::WriteOnly)) return;
        opzet.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>"
                     "<type>session</type><listen>unix:path=" +
                     map_.filePath("bus") + "</listen><servicedir>" + map_.filePath("diensten") +
                     "</servicedir>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>" +
                     (grootsteBericht > 0 ? "<limit name=\"max_message_size\">" +
                                                QString::number(grootsteBericht) + "</limit>"
                                          : QString()) +
                     "</busconfig>\n")
                        .toUtf8());
    }
    ~PriveBus() { stop(); }

    bool start() {
        QFile::remove(map_.filePath("bus"));
        daemon_.start("dbus-daemon",
                      {"--config-file=" + map_.filePath("bus.conf"), "--nofork", "--print-address=1"});
        return daemon_.waitForReadyRead(5000) && daemon_.readLine().startsWith("unix:");
    }
    void stop() {
        stopSleutelbos();
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    // A keyring unlocked with a throw-away word; true once it holds its name on the bus.
    bool startSleutelbos() {
        QDir(map_.path()).mkpath("thuis/gegevens");
        QDir(map_.path()).mkpath("run");
        QFile::setPermissions(map_.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
        omgeving.insert("DBUS_SESSION_BUS_ADDRESS", adres());
        omgeving.insert("HOME", map_.filePath("thuis"));
        omgeving.insert("XDG_DATA_HOME", map_.filePath("thuis/gegevens"));
        omgeving.insert("XDG_RUNTIME_DIR", map_.filePath("run"));
        sleutelbos_.setProcessEnvironment(omgeving);
        sleutelbos_.setStandardOutputFile(QProcess::nullDevice());
        sleutelbos_.setStandardErrorFile(QProcess::nullDevice());
        sleutelbos_.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        if (!sleutelbos_.waitForStarted(5000)) return false;
        // Written now: nothing runs the event loop that would write it later.
        sleutelbos_.write("proef");
        sleutelbos_.waitForBytesWritten(5000);
        sleutelbos_.closeWriteChannel();
        const QString naam = "prive-bus-sleutelbos-kijker";
        bool heeft = false;
        {
            QDBusConnection kijker = QDBusConnection::connectToBus(adres(), naam);
            const QDeadlineTimer tot(20000);
            while (kijker.isConnected() && !tot.hasExpired() &&
                   !(heeft = kijker.interface()->isServiceRegistered("org.freedesktop.secrets").value()))
                QThread::msleep(20);
        }
        QDBusConnection::disconnectFromBus(naam);
        return heeft;
    }
    // In place of a keyring, the stand-in Secret Service at `proef` (tests/desktop/linux/
    // proef_sleutelbos.py) in `modus`, holding `geheim` as the relay access token; true once it holds its
    // name on the bus.
    bool startProefSleutelbos(const QString& proef, const QString& modus, const QByteArray& geheim) {
        QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
        omgeving.insert("DBUS_SESSION_BUS_ADDRESS", adres());
        sleutelbos_.setProcessEnvironment(omgeving);
        sleutelbos_.setStandardOutputFile({});
        sleutelbos_.setStandardErrorFile(QProcess::nullDevice());
        sleutelbos_.start("/usr/bin/python3",
                          {proef, modus, "design.korbelin.zegwerk.api-sleutels", "zegwerk-toegang"});
        if (!sleutelbos_.waitForStarted(5000)) return false;
        sleutelbos_.write(geheim + "\n");
        sleutelbos_.waitForBytesWritten(5000);
        sleutelbos_.closeWriteChannel();
        // Its first line says it holds the name; what it prints after that is not read.
        return sleutelbos_.waitForReadyRead(20000) && sleutelbos_.readLine().startsWith("klaar");
    }
    void stopSleutelbos() {
        if (sleutelbos_.state() == QProcess::NotRunning) return;
        sleutelbos_.kill();
        sleutelbos_.waitForFinished(5000);
    }
    QString adres() const { return "unix:path=" + map_.filePath("bus"); }
    // Whether the keyring or stand-in started last still runs: one that died (an abort) has ended.
    bool sleutelbosDraait() {
        return sleutelbos_.state() != QProcess::NotRunning && !sleutelbos_.waitForFinished(0);
    }

    // `naam` is started as `programma` (a command line).
    bool dienstbestand(const QString& naam, const QString& programma) const {
        QFile bestand(map_.filePath("diensten/" + naam + ".service"));
        return bestand.open(QIODevice::WriteOnly) &&
               bestand.write(("[D-BUS Service]\nName=" + naam + "\nExec=" + programma + "\n").toUtf8()) > 0;
    }

    // Has the bus drop `verbinding`: a message over its limit.
    void laatVallen(const QDBusConnection& verbinding) const {
        QDBusMessage groot = QDBusMessage::createSignal("/nl/zegwerk/proef", "nl.zegwerk.Proef", "Groot");
        groot << QByteArray(2 * grootsteBericht_, 'x');
        verbinding.send(groot);
    }

  private:
    int grootsteBericht_;
    QTemporaryDir map_;
    QProcess daemon_;
    QProcess sleutelbos_;
};

} // namespace proef
