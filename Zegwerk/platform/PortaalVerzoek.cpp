/*
 * Sends one asynchronous portal request and reports its outcome exactly once, and closes portal
 * sessions without waiting. vraag creates a Wachter owned by `eigenaar` and puts a fresh handle
 * token into the options. It subscribes to the Response on the path it predicts from our unique
 * name, then makes the call. If the portal's reply names another path, the subscription moves
 * there. The first of Response, call error or timer goes to `klaar`; later ones are ignored, and
 * the Wachter then deletes itself.
 */
#include "platform/PortaalVerzoek.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <atomic>
#include <memory>

namespace zegwerk::app::portaal {

namespace {

// One request on its way: it listens for the Response of the path the portal will use, and answers
// once, whichever comes first: the Response, an error, or the time limit.
class Wachter : public QObject {
    Q_OBJECT
  public:
    Wachter(QDBusConnection bus, Afhandeling klaar) : bus_(std::move(bus)), klaar_(std::move(klaar)) {}

    // Following only one path at a time: a path equal to the current one keeps the existing
    // subscription and returns true, otherwise the old one is dropped first. The result is whether
    // connecting succeeded.
    bool luister(const QString& verzoekPad) {
        if (verzoekPad == pad_) return true;
        if (!pad_.isEmpty())
            bus_.disconnect(dienst, pad_, "org.freedesktop.portal.Request", "Response", this,
                            SLOT(antwoord(uint, QVariantMap)));
        pad_ = verzoekPad;
        return bus_.connect(dienst, pad_, "org.freedesktop.portal.Request", "Response", this,
                            SLOT(antwoord(uint, QVariantMap)));
    }

    // `gemeld_` makes the first caller win, so the timer, the call's error and the Response can
    // all fire without a second report. `klaar` is moved out before the call, so a report
    // re-entered from inside it finds `gemeld_` set.
    void meld(Antwoord a, const QVariantMap& resultaten) {
        if (gemeld_) return;
        gemeld_ = true;
        if (!pad_.isEmpty())
            bus_.disconnect(dienst, pad_, "org.freedesktop.portal.Request", "Response", this,
                            SLOT(antwoord(uint, QVariantMap)));
        Afhandeling klaar = std::move(klaar_);
        deleteLater();
        if (klaar) klaar(a, resultaten);
    }

  public slots:
    // Codes 0 to 2 map one to one onto Antwoord; any larger code, for example 5, becomes `anders`.
    void antwoord(uint code, const QVariantMap& resultaten) {
        meld(code <= 2 ? static_cast<Antwoord>(code) : Antwoord::anders, resultaten);
    }

  private:
    QDBusConnection bus_;
    Afhandeling klaar_;
    QString pad_;
    bool gemeld_ = false;
};

// The request path the portal makes from our unique name and the token.
QString verzoekPad(const QDBusConnection& bus, const QString& token) {
    // A unique name such as ":1.42" becomes "1_42", giving ".../request/1_42/<token>".
    QString afzender = bus.baseService();
    afzender.remove(0, 1).replace('.', '_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(afzender, token);
}

} // namespace

QString nieuwToken(const char* soort) {
    // The atomic static counter keeps tokens distinct even across threads: "verzoek" gives
    // "zegwerk_verzoek_1", then "zegwerk_verzoek_2".
    static std::atomic<unsigned> teller{0};
    return QStringLiteral("zegwerk_%1_%2").arg(QString::fromLatin1(soort)).arg(++teller);
}

void vraag(QObject* eigenaar, QDBusConnection bus, const QString& interface, const QString& methode,
           QVariantList argumenten, Afhandeling klaar, int tijdslimietMs) {
    // As a child of `eigenaar` the Wachter, with its call watcher and its timer context, dies with
    // the owner, so `klaar` is then never called.
    auto* wachter = new Wachter(bus, std::move(klaar));
    wachter->setParent(eigenaar);
    // Without a connection or an options argument the answer is `mislukt` at once, before vraag
    // returns.
    if (!bus.isConnected() || argumenten.isEmpty()) {
        wachter->meld(Antwoord::mislukt, {});
        return;
    }
    const QString token = nieuwToken("verzoek");
    QVariantMap opties = argumenten.last().toMap();
    opties.insert(QStringLiteral("handle_token"), token);
    argumenten.last() = opties;
    // Listening starts before the call, or a quick answer could pass unseen.
    wachter->luister(verzoekPad(bus, token));

    QDBusMessage bericht = QDBusMessage::createMethodCall(dienst, pad, interface, methode);
    bericht.setArguments(argumenten);
    // The bus call uses the same limit, and its watcher is a child of the Wachter.
    auto* kijker = new QDBusPendingCallWatcher(bus.asyncCall(bericht, tijdslimietMs), wachter);
    QObject::connect(kijker, &QDBusPendingCallWatcher::finished, wachter,
                     [wachter](QDBusPendingCallWatcher* k) {
                         k->deleteLater();
                         QDBusPendingReply<QDBusObjectPath> antwoord = *k;
                         if (antwoord.isError()) {
                             wachter->meld(Antwoord::mislukt, {});
                             return;
                         }
                         // Portals older than the handle token choose their own path.
                         wachter->luister(antwoord.value().path());
                     });
    // The timer counts from the call, so a dialog left open longer than `tijdslimietMs` ends as
    // `mislukt`.
    QTimer::singleShot(tijdslimietMs, wachter, [wachter] { wachter->meld(Antwoord::mislukt, {}); });
}

// Nothing is sent without a connection or a session path.
void sluitSessie(QDBusConnection bus, const QString& sessie) {
    if (!bus.isConnected() || sessie.isEmpty()) return;
    bus.send(QDBusMessage::createMethodCall(dienst, sessie, sessieInterface, QStringLiteral("Close")));
}

} // namespace zegwerk::app::portaal

#include "PortaalVerzoek.moc"
