#include "platform/Meldingen.h"

#include "platform/Sessiebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace zegwerk::app {

QString zonderOpmaak(const QString& tekst) {
    return tekst.toHtmlEscaped();
}

void DbusNotificaties::toon(const std::string& titel, const std::string& tekst) {
    QDBusConnection bus = sessiebus_       ? sessiebus_->verbinding()
                          : bus_.isEmpty() ? QDBusConnection::sessionBus()
                                           : QDBusConnection(bus_);
    if (!bus.isConnected()) return;
    QDBusMessage verzoek = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    verzoek << QStringLiteral("Zegwerk") << 0u << QString() << QString::fromStdString(titel)
            << zonderOpmaak(QString::fromStdString(tekst)) << QStringList() << QVariantMap() << -1;
    // The answer (the notification's id) is of no use; nobody waits for it.
    bus.send(verzoek);
}

} // namespace zegwerk::app
