#include "platform/Meldingen.h"

#include "platform/Sessiebus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace zegwerk::app {

namespace {

const QString dienstNaam = QStringLiteral("org.freedesktop.Notifications");

enum class Afloop {
    aangenomen,     // shown, or at least taken by a slow service that may show it yet: never sent again
    nietAangenomen, // no connection, no service, a service that could not be started: waits for the next
    dienstViel,     // the service took it and left without answering, as one that crashes on it
};

Afloop afloop(const QDBusPendingCall& antwoord, const QDBusConnection& bus) {
    const QDBusError fout = antwoord.error();
    switch (fout.type()) {
    case QDBusError::NoError:
        return Afloop::aangenomen;
    case QDBusError::Disconnected:
    case QDBusError::ServiceUnknown:
        return Afloop::nietAangenomen;
    case QDBusError::NoReply:
        // The bus says so when the service's connection closed during the call; our own library when our
        // connection went, or when the time ran out.
        if (!bus.isConnected()) return Afloop::nietAangenomen;
        return antwoord.reply().service() == QLatin1String("org.freedesktop.DBus") ? Afloop::dienstViel
                                                                                   : Afloop::aangenomen;
    default:
        return fout.name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))
                   ? Afloop::nietAangenomen
                   : Afloop::aangenomen;
    }
}

} // namespace

QString zonderOpmaak(const QString& tekst) {
    return tekst.toHtmlEscaped();
}

DbusNotificaties::DbusNotificaties() : DbusNotificaties(QString()) {}

DbusNotificaties::DbusNotificaties(Sessiebus& bus)
    : sessiebus_(&bus), ontvanger_(std::make_unique<QObject>()) {
    QObject::connect(&bus, &Sessiebus::verbonden, ontvanger_.get(), [this] {
        volgDienst();
        verstuurBewaarde();
    });
    volgDienst();
}

DbusNotificaties::DbusNotificaties(QString bus)
    : bus_(std::move(bus)), ontvanger_(std::make_unique<QObject>()) {
    volgDienst();
}

DbusNotificaties::~DbusNotificaties() = default;

QDBusConnection DbusNotificaties::verbinding() const {
    return sessiebus_       ? sessiebus_->verbinding()
           : bus_.isEmpty() ? QDBusConnection::sessionBus()
                            : QDBusConnection(bus_);
}

// The service may come after us (at start, or after the bus came back): what waits for it goes then.
void DbusNotificaties::volgDienst() {
    ++kansen_;
    const QDBusConnection bus = verbinding();
    if (!bus.isConnected()) return;
    dienstwacht_ =
        std::make_unique<QDBusServiceWatcher>(dienstNaam, bus, QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(dienstwacht_.get(), &QDBusServiceWatcher::serviceRegistered, ontvanger_.get(), [this] {
        ++kansen_;
        verstuurBewaarde();
    });
}

void DbusNotificaties::toon(const std::string& titel, const std::string& tekst) {
    Melding melding{titel, tekst, ++volgnummer_};
    // Behind those that wait, so they keep their order.
    if (!bewaard_.empty() || onderweg_) {
        bewaar(std::move(melding));
        return verstuurBewaarde();
    }
    verstuur(std::move(melding), false);
}

void DbusNotificaties::verstuur(Melding melding, bool uitBewaarde) {
    QDBusConnection bus = verbinding();
    if (!bus.isConnected()) return bewaar(std::move(melding));
    QDBusMessage verzoek = QDBusMessage::createMethodCall(
        dienstNaam, QStringLiteral("/org/freedesktop/Notifications"), dienstNaam, QStringLiteral("Notify"));
    verzoek << QStringLiteral("Zegwerk") << 0u << QString() << QString::fromStdString(melding.titel)
            << zonderOpmaak(QString::fromStdString(melding.tekst)) << QStringList() << QVariantMap() << -1;
    if (uitBewaarde) onderweg_ = true;
    // Nobody waits for the answer: it tells whether the desktop took the notice, or it has to wait.
    auto* wachter =
        new QDBusPendingCallWatcher(bus.asyncCall(verzoek, antwoordHoogstensMs), ontvanger_.get());
    QObject::connect(
        wachter, &QDBusPendingCallWatcher::finished, ontvanger_.get(),
        [this, wachter, bus, uitBewaarde, kans = kansen_, melding = std::move(melding)]() mutable {
            wachter->deleteLater();
            if (uitBewaarde) onderweg_ = false;
            if (!wachter->isError()) {
                if (!aangekomen_) {
                    aangekomen_ = true;
                    if (opAangekomen) opAangekomen();
                }
                return verstuurBewaarde();
            }
            switch (afloop(*wachter, bus)) {
            case Afloop::aangenomen:
                return verstuurBewaarde();
            case Afloop::dienstViel:
                if (++melding.pogingen >= hoogstensPogingen) {
                    if (opLog)
                        opLog("Een melding is niet getoond: de meldingendienst van het bureaublad ging " +
                              std::to_string(hoogstensPogingen) + " keer weg zonder antwoord");
                    return verstuurBewaarde();
                }
                break;
            case Afloop::nietAangenomen:
                break;
            }
            // It waits for the next chance, unless that came while it was under way.
            bewaar(std::move(melding));
            if (kans != kansen_) verstuurBewaarde();
        });
}

void DbusNotificaties::bewaar(Melding melding) {
    // The newest of a kind stays; the oldest go first.
    for (const Melding& m : bewaard_)
        if (m.titel == melding.titel && m.volgnummer > melding.volgnummer) return;
    std::erase_if(bewaard_, [&](const Melding& m) { return m.titel == melding.titel; });
    const auto plaats = std::upper_bound(bewaard_.begin(), bewaard_.end(), melding.volgnummer,
                                         [](uint64_t v, const Melding& m) { return v < m.volgnummer; });
    bewaard_.insert(plaats, std::move(melding));
    while (bewaard_.size() > bewaarHoogstens)
        bewaard_.pop_front();
}

// One at a time, each after the one before was answered or its time ran out: a service that is not there
// yet keeps them all, in their order, and a slow one holds them back no longer than that time.
void DbusNotificaties::verstuurBewaarde() {
    if (onderweg_ || bewaard_.empty() || !verbinding().isConnected()) return;
    Melding eerste = std::move(bewaard_.front());
    bewaard_.pop_front();
    verstuur(std::move(eerste), true);
}

} // namespace zegwerk::app
