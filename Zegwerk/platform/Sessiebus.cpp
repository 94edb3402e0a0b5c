#include "platform/Sessiebus.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

// GIO names struct fields after Qt's keywords.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <atomic>

namespace zegwerk::app {

namespace {

QString nieuweNaam() {
    static std::atomic<unsigned> volgnummer{0};
    return QStringLiteral("zegwerk-sessiebus-%1").arg(++volgnummer);
}

// GLib's shared session bus connection, made or found, with its end of the process on the bus's end turned
// off: its users (GSettings' dconf) get the same one. GLib hands out a lost one for as long as anybody
// holds it and makes a new one only after that, so this is done again after each loss.
GDBusConnection* glibZonderAfsluiten() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

} // namespace

Sessiebus::Sessiebus() : verbinding_(QDBusConnection::sessionBus()) {
    if (verbinding_.isConnected()) glib_ = glibZonderAfsluiten();
    volg();
}

Sessiebus::Sessiebus(QString adres)
    : adres_(std::move(adres)), naam_(nieuweNaam()),
      verbinding_(QDBusConnection::connectToBus(adres_, naam_)) {
    volg();
}

Sessiebus::~Sessiebus() {
    if (!naam_.isEmpty()) QDBusConnection::disconnectFromBus(naam_);
    if (glib_) g_object_unref(glib_);
}

void Sessiebus::log(const std::string& regel) {
    if (opLog) opLog(regel);
}

void Sessiebus::volg() {
    // A bus that was never there has nothing to lose: without one at start the run goes without.
    if (!verbinding_.isConnected()) return;
    sinds_.start();
    verbinding_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                        QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                        SLOT(verbroken()));
}

QDBusConnection Sessiebus::verbinding() {
    // A loss that the bus library's word has not (yet) brought.
    if (!kwijt_ && sinds_.isValid() && !verbinding_.isConnected())
        QMetaObject::invokeMethod(this, &Sessiebus::verbroken, Qt::QueuedConnection);
    return verbinding_;
}

void Sessiebus::verbroken() {
    if (kwijt_ || !sinds_.isValid() || verbinding_.isConnected()) return;
    kwijt_ = true;
    pogingen_ = 0;
    if (sinds_.elapsed() >= stabielMs) wachtMs_ = eersteWachtMs;
    log("Verbinding met de sessiebus verloren; Zegwerk verbindt opnieuw zodra de bus dat toelaat");
    emit verloren();
    plan();
}

void Sessiebus::plan() {
    QTimer::singleShot(wachtMs_, this, &Sessiebus::probeer);
    wachtMs_ = std::min(wachtMs_ * 2, langsteWachtMs);
}

void Sessiebus::probeer() {
    ++pogingen_;
    const QString naam = nieuweNaam();
    // Connecting waits for the bus's first answer, which a bus that hangs may not give: off the main
    // thread. A connection made after we are gone is let go again.
    QThreadPool::globalInstance()->start([zwak = std::weak_ptr<Sessiebus*>(zelf_), naam, adres = adres_] {
        QDBusConnection nieuw = adres.isEmpty()
                                    ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, naam)
                                    : QDBusConnection::connectToBus(adres, naam);
        GDBusConnection* glib = adres.isEmpty() && nieuw.isConnected() ? glibZonderAfsluiten() : nullptr;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [zwak, nieuw, naam, glib] {
                if (auto z = zwak.lock()) {
                    (*z)->neem(nieuw, naam, glib);
                    return;
                }
                QDBusConnection::disconnectFromBus(naam);
                if (glib) g_object_unref(glib);
            },
            Qt::QueuedConnection);
    });
}

void Sessiebus::neem(QDBusConnection nieuw, const QString& naam, GDBusConnection* glib) {
    if (glib) {
        if (glib_) g_object_unref(glib_);
        glib_ = glib;
    }
    if (!nieuw.isConnected()) {
        QDBusConnection::disconnectFromBus(naam);
        plan();
        return;
    }
    if (!naam_.isEmpty()) QDBusConnection::disconnectFromBus(naam_);
    verbinding_ = std::move(nieuw);
    naam_ = naam;
    kwijt_ = false;
    volg();
    log("Weer verbonden met de sessiebus");
    emit verbonden();
    // Lost again before the bus library's word could reach us.
    if (!verbinding_.isConnected()) verbroken();
}

} // namespace zegwerk::app
