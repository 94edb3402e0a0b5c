// A session bus of a test's own, always at the same address, that can be stopped and started again. With
// `grootsteBericht` its messages may be no larger than that, so a test can have it drop a connection.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace proef {

class PriveBus {
  public:
    explicit PriveBus(int grootsteBericht = 0) : grootsteBericht_(grootsteBericht) {
        QFile opzet(map_.filePath("bus.conf"));
        if (!opzet.open(QIODevice::WriteOnly)) return;
        opzet.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>"
                     "<type>session</type><listen>unix:path=" +
                     map_.filePath("bus") +
                     "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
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
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    QString adres() const { return "unix:path=" + map_.filePath("bus"); }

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
};

} // namespace proef
