// User notifications as freedesktop notifications on the session bus. Sending never waits and never
// fails: without a bus or a notification service the user simply sees nothing.
#pragma once

#include "Regelaar/Poorten.h"

#include <QString>

namespace zegwerk::app {

class Sessiebus;

class DbusNotificaties : public Notificaties {
  public:
    // Over Qt's session bus connection.
    DbusNotificaties() = default;
    // Over `bus`'s connection of the moment: a lost connection's successor carries them.
    explicit DbusNotificaties(Sessiebus& bus) : sessiebus_(&bus) {}
    // `bus`: the name of a connection made with QDBusConnection::connectToBus.
    explicit DbusNotificaties(QString bus) : bus_(std::move(bus)) {}
    void toon(const std::string& titel, const std::string& tekst) override;

  private:
    Sessiebus* sessiebus_ = nullptr;
    QString bus_;
};

// The body as plain text for servers that read markup in it.
QString zonderOpmaak(const QString& tekst);

} // namespace zegwerk::app
