// The XDG desktop portal's way of answering: a method returns a request object at once, and the answer
// comes later as that object's Response signal (the user may first see a dialog). Everything here is
// asynchronous and runs on the thread that owns the connection's receiver, the main thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace zegwerk::app::portaal {

inline constexpr const char* dienst = "org.freedesktop.portal.Desktop";
inline constexpr const char* pad = "/org/freedesktop/portal/desktop";
inline constexpr const char* sessieInterface = "org.freedesktop.portal.Session";

// Response codes: 0 done, 1 cancelled by the user, 2 anything else. The portal's own codes, with one of
// ours for a call that failed before the portal answered (no such interface, no portal, no answer).
enum class Antwoord : uint32_t { gelukt = 0, geannuleerd = 1, anders = 2, mislukt = 100 };

using Afhandeling = std::function<void(Antwoord, const QVariantMap& resultaten)>;

// Calls `methode` of `interface`; its last argument must be the options, which get a handle token. The
// answer goes to `klaar` once, on the main thread; after `tijdslimietMs` without one it is `mislukt`.
// A dialog can keep the answer waiting for a long time, which costs nothing but a pending object. When
// `eigenaar` is destroyed first, `klaar` is never called.
void vraag(QObject* eigenaar, QDBusConnection bus, const QString& interface, const QString& methode,
           QVariantList argumenten, Afhandeling klaar, int tijdslimietMs);

// A fresh token for handles, unique in this process.
QString nieuwToken(const char* soort);

// Closes a portal session; nobody waits for the answer.
void sluitSessie(QDBusConnection bus, const QString& sessie);

} // namespace zegwerk::app::portaal
