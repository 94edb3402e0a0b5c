// User notifications as freedesktop notifications on the session bus. Sending never waits and never
// fails. A notice that falls due while the bus is away, or finds no notification service on it (none, or
// one that fails to start or leaves without answering), is kept (the last few, one per title) and shown
// once the connection or the service is back. A notice is shown once: one that a slow service has not
// answered in time is not sent again. A service that takes a notice and goes without answering (it
// crashed) gets it a few times, then it is dropped with a log line: a service the bus starts anew for each
// try would otherwise crash for ever.
#pragma once

#include "Regelaar/Poorten.h"

#include <QDBusConnection>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QObject;
class QDBusServiceWatcher;

namespace zegwerk::app {

class Sessiebus;

class DbusNotificaties : public Notificaties {
  public:
    static constexpr std::size_t bewaarHoogstens = 5;
    // How long a notice's call waits for the service's answer; kept notices go out one after the other.
    static constexpr int antwoordHoogstensMs = 3000;
    // How often a notice goes to a service that takes it and leaves without answering.
    static constexpr int hoogstensPogingen = 3;

    // Over Qt's session bus connection.
    DbusNotificaties();
    // Over `bus`'s connection of the moment: a lost connection's successor carries them.
    explicit DbusNotificaties(Sessiebus& bus);
    // `bus`: the name of a connection made with QDBusConnection::connectToBus.
    explicit DbusNotificaties(QString bus);
    ~DbusNotificaties() override;
    DbusNotificaties(const DbusNotificaties&) = delete;
    DbusNotificaties& operator=(const DbusNotificaties&) = delete;

    void toon(const std::string& titel, const std::string& tekst) override;
    bool aangekomen() const override { return aangekomen_; }

    // The notices kept until they can be shown.
    std::size_t bewaard() const { return bewaard_.size(); }

    // A log line, never with a notice's text.
    std::function<void(const std::string&)> opLog;

  private:
    struct Melding {
        std::string titel, tekst;
        uint64_t volgnummer = 0; // answers to a bus that went come back in any order
        int pogingen = 0;        // taken by a service that left without answering
    };
    QDBusConnection verbinding() const;
    // `uitBewaarde`: the one of the kept notices under way now.
    void verstuur(Melding melding, bool uitBewaarde);
    void bewaar(Melding melding);
    void verstuurBewaarde();
    void volgDienst();

    Sessiebus* sessiebus_ = nullptr;
    QString bus_;
    std::deque<Melding> bewaard_;
    bool aangekomen_ = false;
    uint64_t volgnummer_ = 0;
    bool onderweg_ = false;
    // Counts the chances a notice that could not be shown gets: a new connection, a service that came.
    uint64_t kansen_ = 0;
    // The context of the answers and of the bus's signals: what comes after we are gone reaches nobody.
    std::unique_ptr<QObject> ontvanger_;
    std::unique_ptr<QDBusServiceWatcher> dienstwacht_;
};

// The body as plain text for servers that read markup in it.
QString zonderOpmaak(const QString& tekst);

} // namespace zegwerk::app
