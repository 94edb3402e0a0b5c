#include "platform/AtspiFocus.h"

#include "platform/Hoofdthread.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The accessibility bus is spoken to through QtDBus, which does its own reading and writing on a thread
// of its own and lets any thread wait for an answer. libatspi cannot be used off the main thread: it
// hands its connections (at its start, and to every application that offers a direct one) to GLib's
// default context, which Qt's main loop runs, so the main thread would handle the same connection
// beside the thread that asks, and libdbus aborts.

namespace zegwerk::app {

namespace {

// The protocol's state numbers.
constexpr int staatActief = 1;
constexpr int staatGefocust = 12;
constexpr int staatZichtbaar = 25;

const QString interfaceAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString wortelPad = QStringLiteral("/org/a11y/atspi/accessible/root");

// An object on the bus: its application's bus name and its path.
struct Verwijzing {
    QString bus;
    QString pad;
};

struct Zoektocht {
    std::chrono::steady_clock::time_point grens;
    int bezocht = 0;
    static constexpr int maximum = 5000;

    bool opTijd() { return ++bezocht <= maximum && std::chrono::steady_clock::now() < grens; }
    // Each call waits at most what is left of the search, and never less than a moment.
    int wachtMs() const {
        const auto rest =
            std::chrono::duration_cast<std::chrono::milliseconds>(grens - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 1));
    }
};

// The accessibility bus's address: as the desktop gives it, or from the session bus's bus launcher.
QString busAdres() {
    if (const char* adres = std::getenv("AT_SPI_BUS_ADDRESS"); adres && *adres)
        return QString::fromUtf8(adres);
    auto vraag =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage antwoord = QDBusConnection::sessionBus().call(vraag, QDBus::Block, 3000);
    if (antwoord.type() != QDBusMessage::ReplyMessage || antwoord.arguments().isEmpty()) return {};
    return antwoord.arguments().constFirst().toString();
}

class Bus {
  public:
    // Once per run: without a bus now there is none later either.
    bool verbonden() {
        if (!geprobeerd_) {
            geprobeerd_ = true;
            const QString adres = busAdres();
            if (!adres.isEmpty())
                verbinding_ = QDBusConnection::connectToBus(adres, QStringLiteral("zegwerk-atspi"));
        }
        return verbinding_.isConnected();
    }

    std::optional<QList<QVariant>> vraag(const Verwijzing& o, const QString& interface,
                                         const QString& methode, const QList<QVariant>& argumenten,
                                         const Zoektocht& z) {
        auto bericht = QDBusMessage::createMethodCall(o.bus, o.pad, interface, methode);
        bericht.setArguments(argumenten);
        const QDBusMessage antwoord = verbinding_.call(bericht, QDBus::Block, z.wachtMs());
        if (antwoord.type() != QDBusMessage::ReplyMessage) return std::nullopt;
        return antwoord.arguments();
    }

    std::optional<QVariant> eigenschap(const Verwijzing& o, const QString& naam, const Zoektocht& z) {
        auto a = vraag(o, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                       {interfaceAccessible, naam}, z);
        if (!a || a->isEmpty()) return std::nullopt;
        return qvariant_cast<QDBusVariant>(a->constFirst()).variant();
    }

    int aantalKinderen(const Verwijzing& o, const Zoektocht& z) {
        const auto a = eigenschap(o, QStringLiteral("ChildCount"), z);
        return a ? a->toInt() : 0;
    }

    std::optional<Verwijzing> kind(const Verwijzing& o, int i, const Zoektocht& z) {
        auto a = vraag(o, interfaceAccessible, QStringLiteral("GetChildAtIndex"), {i}, z);
        if (!a || a->isEmpty() || a->constFirst().userType() != qMetaTypeId<QDBusArgument>())
            return std::nullopt;
        const auto arg = qvariant_cast<QDBusArgument>(a->constFirst());
        if (arg.currentSignature() != QLatin1String("(so)")) return std::nullopt;
        Verwijzing k;
        QDBusObjectPath pad;
        arg.beginStructure();
        arg >> k.bus >> pad;
        arg.endStructure();
        k.pad = pad.path();
        if (k.bus.isEmpty() || k.pad == QLatin1String("/org/a11y/atspi/null")) return std::nullopt;
        return k;
    }

    // The object's states read afresh: focus moves all the time.
    bool heeft(const Verwijzing& o, int staat, bool& zichtbaar, const Zoektocht& z) {
        auto a = vraag(o, interfaceAccessible, QStringLiteral("GetState"), {}, z);
        if (!a || a->isEmpty() || a->constFirst().userType() != qMetaTypeId<QDBusArgument>()) return false;
        const auto arg = qvariant_cast<QDBusArgument>(a->constFirst());
        if (arg.currentSignature() != QLatin1String("au")) return false;
        QList<uint> woorden;
        arg >> woorden;
        const auto aan = [&](int s) {
            const auto w = static_cast<qsizetype>(s / 32);
            return w < woorden.size() && (woorden[w] >> (s % 32) & 1u) != 0;
        };
        zichtbaar = aan(staatZichtbaar);
        return aan(staat);
    }

    std::optional<uint> procesVan(const QString& busNaam, const Zoektocht& z) {
        auto a = vraag({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                       {busNaam}, z);
        if (!a || a->isEmpty()) return std::nullopt;
        return a->constFirst().toUInt();
    }

  private:
    bool geprobeerd_ = false;
    QDBusConnection verbinding_{QString()};
};

// Depth first through what is on screen; the focused object always is.
std::optional<Verwijzing> zoekFocus(Bus& bus, const Verwijzing& app, Zoektocht& z) {
    std::vector<std::pair<Verwijzing, bool>> stapel{{app, true}}; // object, is the application itself
    while (!stapel.empty() && z.opTijd()) {
        auto [object, isApp] = std::move(stapel.back());
        stapel.pop_back();
        bool zichtbaar = false;
        if (!isApp && bus.heeft(object, staatGefocust, zichtbaar, z)) return object;
        if (!isApp && !zichtbaar) continue;
        const int aantal = bus.aantalKinderen(object, z);
        for (int i = aantal - 1; i >= 0 && std::chrono::steady_clock::now() < z.grens; --i)
            if (auto k = bus.kind(object, i, z)) stapel.emplace_back(std::move(*k), false);
    }
    return std::nullopt;
}

// Whether one of the application's top-level windows is the active one.
bool heeftActiefVenster(Bus& bus, const Verwijzing& app, Zoektocht& z) {
    const int aantal = bus.aantalKinderen(app, z);
    for (int i = 0; i < aantal && z.opTijd(); ++i) {
        bool zichtbaar = false;
        if (auto venster = bus.kind(app, i, z); venster && bus.heeft(*venster, staatActief, zichtbaar, z))
            return true;
    }
    return false;
}

// Process id 0: the application with the active window, whichever it is.
std::optional<ToegankelijkObject> atspiFocus(Bus& bus, int32_t procesId,
                                             std::chrono::milliseconds tijdslimiet) {
    if (procesId < 0 || !bus.verbonden()) return std::nullopt;
    Zoektocht z{std::chrono::steady_clock::now() + tijdslimiet};
    const Verwijzing bureaublad{QStringLiteral("org.a11y.atspi.Registry"), wortelPad};
    const int apps = bus.aantalKinderen(bureaublad, z);
    // Without a process: first the applications with an active window; a compositor that does not
    // tell its clients they are active leaves only the focused object to go by.
    const int rondes = procesId ? 1 : 2;
    for (int ronde = 0; ronde < rondes; ++ronde) {
        for (int i = 0; i < apps && z.opTijd(); ++i) {
            const auto app = bus.kind(bureaublad, i, z);
            if (!app) continue;
            const auto pid = bus.procesVan(app->bus, z);
            if (!pid) continue;
            if (procesId && *pid != static_cast<uint>(procesId)) continue;
            if (!procesId &&
                (*pid == static_cast<uint>(::getpid()) || (ronde == 0 && !heeftActiefVenster(bus, *app, z))))
                continue;
            const auto gevonden = zoekFocus(bus, *app, z);
            if (!gevonden) continue;
            const auto naam = bus.eigenschap(*app, QStringLiteral("Name"), z);
            return ToegankelijkObject{gevonden->bus.toStdString(), gevonden->pad.toStdString(),
                                      static_cast<int32_t>(*pid), naam ? naam->toString().toStdString() : ""};
        }
    }
    return std::nullopt;
}

// The one thread that asks the bus, with its queue.
struct Draad {
    struct Vraag {
        int32_t procesId;
        std::chrono::milliseconds tijdslimiet;
        std::function<void(std::optional<ToegankelijkObject>)> klaar;
    };
    std::mutex slot;
    std::condition_variable sein;
    std::deque<Vraag> rij;
    Bus bus;

    void loop() {
        for (;;) {
            Vraag v;
            {
                std::unique_lock lock(slot);
                sein.wait(lock, [&] { return !rij.empty(); });
                v = std::move(rij.front());
                rij.pop_front();
            }
            std::optional<ToegankelijkObject> antwoord;
            try {
                antwoord = atspiFocus(bus, v.procesId, v.tijdslimiet);
            } catch (...) {
            }
            if (v.klaar) v.klaar(std::move(antwoord));
        }
    }
};

Draad& draad() {
    // Lives until the process ends; the thread may wait for an answer from the bus when it does.
    static Draad* d = [] {
        auto* nieuw = new Draad;
        std::thread([nieuw] { nieuw->loop(); }).detach();
        return nieuw;
    }();
    return *d;
}

void vraag(int32_t procesId, std::chrono::milliseconds tijdslimiet,
           std::function<void(std::optional<ToegankelijkObject>)> klaar) {
    Draad& d = draad();
    {
        std::lock_guard lock(d.slot);
        d.rij.push_back({procesId, tijdslimiet, std::move(klaar)});
    }
    d.sein.notify_one();
}

} // namespace

void atspiFocusLater(int32_t procesId, std::chrono::milliseconds tijdslimiet,
                     std::function<void(std::optional<ToegankelijkObject>)> klaar) {
    // No process: nothing to look for (0 would mean whichever application is active).
    vraag(procesId <= 0 ? -1 : procesId, tijdslimiet, std::move(klaar));
}

void atspiActieveFocusLater(std::chrono::milliseconds tijdslimiet,
                            std::function<void(std::optional<ToegankelijkObject>)> klaar) {
    vraag(0, tijdslimiet, std::move(klaar));
}

void atspiVeldLater(int32_t procesId, std::chrono::milliseconds tijdslimiet, std::weak_ptr<void> levend,
                    std::function<void(std::optional<FocusVeld>)> klaar) {
    atspiFocusLater(procesId, tijdslimiet,
                    [levend, klaar = std::move(klaar)](std::optional<ToegankelijkObject> object) mutable {
                        std::optional<FocusVeld> veld;
                        if (object) veld = FocusVeld{.venster = 0, .bus = object->bus, .pad = object->pad};
                        geefAanHoofdthread(levend, std::move(klaar), std::move(veld));
                    });
}

} // namespace zegwerk::app
