/*
 * Binds the hold key and the toggle shortcut through the desktop portal's GlobalShortcuts
 * interface and turns its Activated and Deactivated signals into hold-key presses, releases and
 * toggle calls. PortaalSneltoetsen first creates a session, then binds the shortcut list in it.
 * Each asynchronous answer carries the generation it was sent under and is dropped once generatie_
 * has moved on (stop, rebind, new bus). State changes go out through standGewijzigd, and the
 * hold-key listener and the toggle-with-fallback watch it to switch to another route when the
 * state becomes uit or onbeschikbaar. Both share the one PortaalSneltoetsen through its
 * opHoudtoets and opWissel callbacks, so only one of each is installed at a time; opnieuwMogelijk
 * tells them the portal is worth asking again.
 */
#include "platform/PortaalSneltoetsen.h"

#include "platform/PortaalVerzoek.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QStringList>

namespace zegwerk::app {

namespace {

// Used for every call and for every signal match on the portal object.
constexpr const char* interfaceNaam = "org.freedesktop.portal.GlobalShortcuts";

// One entry of the portal's shortcut list: an id and its properties.
struct PortaalSneltoets {
    QString id;
    QVariantMap eigenschappen;
};

// Written as a D-Bus struct of a string and a string-to-variant dictionary, the element type of
// the list that BindShortcuts takes.
QDBusArgument& operator<<(QDBusArgument& arg, const PortaalSneltoets& s) {
    arg.beginStructure();
    arg << s.id << s.eigenschappen;
    arg.endStructure();
    return arg;
}

// The reverse, used by qdbus_cast when the portal's answer or ShortcutsChanged brings the bound
// list back.
const QDBusArgument& operator>>(const QDBusArgument& arg, PortaalSneltoets& s) {
    arg.beginStructure();
    arg >> s.id >> s.eigenschappen;
    arg.endStructure();
    return arg;
}

} // namespace

} // namespace zegwerk::app

// Q_DECLARE_METATYPE must stand outside any namespace and name the type fully, hence the
// namespaces are closed around it.
Q_DECLARE_METATYPE(zegwerk::app::PortaalSneltoets)

namespace zegwerk::app {

namespace {

// The function-local static runs the registration once per process, however many instances are
// made; both the element and the list type are registered so the list can be sent and read back.
void registreerTypen() {
    static const bool klaar = [] {
        qDBusRegisterMetaType<PortaalSneltoets>();
        qDBusRegisterMetaType<QList<PortaalSneltoets>>();
        return true;
    }();
    (void)klaar;
}

// Handles arrive as strings or object paths, by the portal's version.
QString padTekst(const QVariant& v) {
    // The meta-type check limits this branch to a variant that really holds an object path;
    // anything else, such as a plain string handle, goes through toString.
    if (v.canConvert<QDBusObjectPath>() && v.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return v.toString();
}

} // namespace

// Gives the portal's preferred_trigger name; an empty result means no preference and bind then
// leaves preferred_trigger out.
QString PortaalSneltoetsen::gewensteToets(zegwerk::HoudToets houdToets) {
    switch (houdToets) {
    case zegwerk::HoudToets::rechterOption:
        return QStringLiteral("Alt_R");
    case zegwerk::HoudToets::rechterCommand:
        return QStringLiteral("Super_R");
    case zegwerk::HoudToets::fn: // the keyboard handles Fn itself; no desktop can bind it
    case zegwerk::HoudToets::uit:
        break;
    }
    return {};
}

// Example: Control+Shift with label "K" gives "CTRL+SHIFT+k"; a label such as "F5" (two
// characters) or "é" (above 0x7f) gives an empty string. Modifiers always come in the order CTRL,
// ALT, SHIFT, LOGO.
QString PortaalSneltoetsen::gewensteToets(const zegwerk::Toetscombinatie& combinatie) {
    const QString label = QString::fromStdString(combinatie.label).trimmed();
    // Only a key named by one letter or digit has the same name for the desktop; for any other the
    // desktop chooses.
    if (label.size() != 1 || !label.at(0).isLetterOrNumber() || label.at(0).unicode() > 0x7f) return {};
    using M = zegwerk::Toetscombinatie::Modificaties;
    QStringList delen;
    if (combinatie.modificaties.heeft(M::control)) delen << QStringLiteral("CTRL");
    if (combinatie.modificaties.heeft(M::option)) delen << QStringLiteral("ALT");
    if (combinatie.modificaties.heeft(M::shift)) delen << QStringLiteral("SHIFT");
    if (combinatie.modificaties.heeft(M::command)) delen << QStringLiteral("LOGO");
    delen << label.toLower();
    return delen.join('+');
}

// Blocks the caller up to tijdslimietMs on a Properties.Get of the interface's version; an error
// reply or a timeout both count as not available.
bool PortaalSneltoetsen::beschikbaar(QDBusConnection bus, int tijdslimietMs) {
    if (!bus.isConnected()) return false;
    QDBusMessage vraag = QDBusMessage::createMethodCall(portaal::dienst, portaal::pad,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    vraag << QString::fromLatin1(interfaceNaam) << QStringLiteral("version");
    return bus.call(vraag, QDBus::Block, tijdslimietMs).type() == QDBusMessage::ReplyMessage;
}

// Types are registered before the signals are connected, so the lists in the portal's messages can
// be read.
PortaalSneltoetsen::PortaalSneltoetsen(QDBusConnection bus) : bus_(std::move(bus)) {
    registreerTypen();
    volgBus();
}

// Called from the constructor and from zetBus; every connection is made on the current bus_.
void PortaalSneltoetsen::volgBus() {
    // Whole messages: until QtDBus has marshalled its first object path in this process, it refuses a
    // slot that takes one.
    bus_.connect(portaal::dienst, portaal::pad, interfaceNaam, QStringLiteral("Activated"), this,
                 SLOT(geactiveerd(QDBusMessage)));
    bus_.connect(portaal::dienst, portaal::pad, interfaceNaam, QStringLiteral("Deactivated"), this,
                 SLOT(gedeactiveerd(QDBusMessage)));
    // The user may give the shortcuts other keys in the desktop's settings (or a first one).
    bus_.connect(portaal::dienst, portaal::pad, interfaceNaam, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(sneltoetsenGewijzigd(QDBusMessage)));
    // A portal that was not there (or failed) may come up later: at login it can take seconds.
    wachter_ = new QDBusServiceWatcher(QString::fromLatin1(portaal::dienst), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(wachter_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& nieuw) {
                // Only when the name gains an owner, only after the last attempt found the portal
                // unavailable, and never after the user refused.
                if (nieuw.isEmpty() || stand_ != Stand::onbeschikbaar || geweigerd_) return;
                geefKans("Het portaal van het bureaublad is er nu: de sneltoetsen worden opnieuw gevraagd");
            });
}

// Sets uit directly, without zet, so no standGewijzigd is emitted and no klaar callback runs;
// receivers of opnieuwMogelijk then register again, which starts a new session because the state
// is uit.
void PortaalSneltoetsen::geefKans(const std::string& regel) {
    stand_ = Stand::uit;
    ++kans_;
    log(regel);
    emit opnieuwMogelijk();
}

void PortaalSneltoetsen::zetBus(QDBusConnection bus) {
    // The session, its bindings and every answer on its way went with the old connection, which delivers
    // nothing any more.
    const bool hadSessie = stand_ == Stand::actief || stand_ == Stand::bezig;
    // A retry is due only for a session that ran or was on its way, or for a portal found
    // unavailable; a refusal blocks it for the whole run.
    const bool opnieuw = (hadSessie || stand_ == Stand::onbeschikbaar) && !geweigerd_;
    // Any answer still pending on the old connection is dropped by its generation check.
    ++generatie_;
    sessie_.clear();
    toetsen_.clear();
    // The watcher watches the old connection; volgBus makes a new one on the new bus.
    delete wachter_;
    wachter_ = nullptr;
    bus_ = std::move(bus);
    volgBus();
    // A hold that was running ends with the old session, unreleased; the listeners take their other ways.
    if (hadSessie) zet(Stand::uit);
    if (!opnieuw) return;
    // Then, as when the portal's bus name gets an owner, the shortcuts are worth asking for again: after
    // the listeners above have let go of the old session, so the chance is one they have not yet had.
    QMetaObject::invokeMethod(
        this,
        [this, generatie = generatie_] {
            // Queued, so it runs after the listeners have handled the state change; skipped when
            // another zetBus, stop or session start bumped the generation, after a refusal, or
            // when a session is already under way.
            if (generatie != generatie_ || geweigerd_ || stand_ == Stand::bezig || stand_ == Stand::actief)
                return;
            geefKans(
                "Weer verbonden met de sessiebus: de sneltoetsen van het portaal worden opnieuw gevraagd");
        },
        Qt::QueuedConnection);
}

PortaalSneltoetsen::~PortaalSneltoetsen() {
    // Closes the portal session so the desktop does not keep the bindings.
    stop();
}

void PortaalSneltoetsen::log(const std::string& regel) {
    if (opLog) opLog(regel);
}

// standGewijzigd fires only on a real change, but klaar_ fires for any state other than bezig,
// even an unchanged one; it is taken out and cleared before the call so the callback may set a new
// one by calling start.
void PortaalSneltoetsen::zet(Stand nieuw) {
    const bool anders = nieuw != stand_;
    stand_ = nieuw;
    if (anders) emit standGewijzigd(nieuw);
    if (nieuw == Stand::bezig) return;
    if (auto klaar = std::move(klaar_)) {
        klaar_ = {};
        klaar(nieuw);
    }
}

// While a session is active, klaar is called at once; while it is on its way, the new klaar
// replaces the waiting one, which is never called. In both cases houdToets and wissel are not
// taken here; zetHoudtoets and zetWissel carry changes.
void PortaalSneltoetsen::start(zegwerk::HoudToets houdToets, std::optional<zegwerk::Toetscombinatie> wissel,
                               std::function<void(Stand)> klaar) {
    if (stand_ == Stand::bezig || stand_ == Stand::actief) {
        if (klaar && stand_ == Stand::actief) klaar(stand_);
        if (klaar && stand_ == Stand::bezig) klaar_ = std::move(klaar);
        return;
    }
    houdToets_ = houdToets;
    wissel_ = std::move(wissel);
    klaar_ = std::move(klaar);
    maakSessie();
}

// A fresh session_handle_token per call; the generation taken here is shared by the BindShortcuts
// step, so a later stop or rebind cancels both.
void PortaalSneltoetsen::maakSessie() {
    zet(Stand::bezig);
    const unsigned generatie = ++generatie_;
    const QVariantMap opties{{QStringLiteral("session_handle_token"), portaal::nieuwToken("sneltoetsen")}};
    portaal::vraag(
        this, bus_, interfaceNaam, QStringLiteral("CreateSession"), {opties},
        [this, generatie](portaal::Antwoord a, const QVariantMap& resultaten) {
            if (generatie != generatie_) return;
            // An empty handle counts as failure even when the request itself succeeded.
            const QString sessie = padTekst(resultaten.value(QStringLiteral("session_handle")));
            if (a != portaal::Antwoord::gelukt || sessie.isEmpty()) {
                log("Sneltoetsen via het portaal niet beschikbaar");
                zet(Stand::onbeschikbaar);
                return;
            }
            sessie_ = sessie;
            // The portal's Closed signal on this session's path leads to gesloten.
            bus_.connect(portaal::dienst, sessie_, portaal::sessieInterface, QStringLiteral("Closed"), this,
                         SLOT(gesloten()));
            bind();
        },
        tijdslimietMs);
}

// The hold key is listed only when it is not uit; the toggle entry is always listed, with or
// without a preferred trigger. Their ids are what geactiveerd matches on.
void PortaalSneltoetsen::bind() {
    QList<PortaalSneltoets> lijst;
    if (houdToets_ != zegwerk::HoudToets::uit) {
        QVariantMap houd{
            {QStringLiteral("description"), QStringLiteral("Houdtoets: ingedrukt houden om te dicteren")}};
        if (const QString toets = gewensteToets(houdToets_); !toets.isEmpty())
            houd.insert(QStringLiteral("preferred_trigger"), toets);
        lijst.append({QString::fromLatin1(houdtoetsId), houd});
    }
    QVariantMap wissel{{QStringLiteral("description"), QStringLiteral("Dicteren starten of stoppen")}};
    if (wissel_)
        if (const QString toets = gewensteToets(*wissel_); !toets.isEmpty())
            wissel.insert(QStringLiteral("preferred_trigger"), toets);
    lijst.append({QString::fromLatin1(wisselId), wissel});

    const unsigned generatie = generatie_;
    portaal::vraag(
        this, bus_, interfaceNaam, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(sessie_)), QVariant::fromValue(lijst), QString(), QVariantMap()},
        [this, generatie](portaal::Antwoord a, const QVariantMap& resultaten) {
            if (generatie != generatie_) return;
            if (a != portaal::Antwoord::gelukt) {
                // Only a cancelled request (the user said no) sets geweigerd_, which stops the
                // watcher and zetBus from asking again; any other failure leaves retries open.
                geweigerd_ = a == portaal::Antwoord::geannuleerd;
                log(geweigerd_ ? "Sneltoetsen via het portaal geweigerd"
                               : "Sneltoetsen via het portaal niet vastgelegd");
                // The half-made session is closed so the desktop keeps nothing bound.
                portaal::sluitSessie(bus_, sessie_);
                sessie_.clear();
                zet(Stand::onbeschikbaar);
                return;
            }
            // The list the desktop actually bound replaces what was known; its triggers may differ
            // from the wishes.
            toetsen_.clear();
            neemToetsenOver(resultaten.value(QStringLiteral("shortcuts")));
            log("Sneltoetsen vastgelegd via het portaal (houdtoets: " + houdtoetsVoorLog() + ")");
            zet(Stand::actief);
        },
        tijdslimietMs);
}

void PortaalSneltoetsen::neemToetsenOver(const QVariant& lijst) {
    // An absent or unreadable list leaves toetsen_ unchanged; each entry maps the shortcut id to
    // its trigger_description.
    if (!lijst.canConvert<QDBusArgument>()) return;
    for (const PortaalSneltoets& s : qdbus_cast<QList<PortaalSneltoets>>(lijst.value<QDBusArgument>()))
        toetsen_.insert(s.id, s.eigenschappen.value(QStringLiteral("trigger_description")));
}

std::string PortaalSneltoetsen::houdtoetsVoorLog() const {
    const QString toets = toetsVan(houdtoetsId);
    return toets.isEmpty() ? std::string("nog geen toets") : toets.toStdString();
}

void PortaalSneltoetsen::sneltoetsenGewijzigd(const QDBusMessage& bericht) {
    const QVariantList argumenten = bericht.arguments();
    // Arguments are the session handle, then the new list; changes for other sessions or while not
    // active are ignored.
    if (argumenten.size() < 2 || stand_ != Stand::actief || padTekst(argumenten.at(0)) != sessie_) return;
    neemToetsenOver(argumenten.at(1));
    log("Het bureaublad legde de sneltoetsen anders vast (houdtoets: " + houdtoetsVoorLog() + ")");
    // The same state with another key: the menu line and the permissions page follow.
    emit standGewijzigd(stand_);
}

// Does nothing when uit or unavailable: the stored wish is used at the next start. A new binding
// needs a new session, so the old one is closed and a new one made.
void PortaalSneltoetsen::herbind() {
    if (stand_ != Stand::actief && stand_ != Stand::bezig) return;
    // The session is still being made: its binding will carry the new wish.
    if (stand_ == Stand::bezig && sessie_.isEmpty()) return;
    // When the BindShortcuts answer is still pending, maakSessie bumps the generation so that
    // answer is dropped.
    portaal::sluitSessie(bus_, sessie_);
    if (!sessie_.isEmpty())
        bus_.disconnect(portaal::dienst, sessie_, portaal::sessieInterface, QStringLiteral("Closed"), this,
                        SLOT(gesloten()));
    sessie_.clear();
    // A hold that was running ends with the old session.
    if (opHoudtoets) opHoudtoets(false);
    maakSessie();
}

// Rebinds only when the preferred trigger or the presence of the hold entry changes. Example: fn
// to uit gives an empty trigger both times but drops the entry, so it rebinds; fn to itself just
// stores.
void PortaalSneltoetsen::zetHoudtoets(zegwerk::HoudToets houdToets) {
    const bool gebonden = houdToets_ != zegwerk::HoudToets::uit;
    if (gewensteToets(houdToets) == gewensteToets(houdToets_) &&
        (houdToets != zegwerk::HoudToets::uit) == gebonden) {
        houdToets_ = houdToets;
        return;
    }
    houdToets_ = houdToets;
    herbind();
}

// Compares only the derived trigger strings: two combinations that both give an empty string cause
// no rebind.
void PortaalSneltoetsen::zetWissel(std::optional<zegwerk::Toetscombinatie> wissel) {
    auto wens = [](const std::optional<zegwerk::Toetscombinatie>& w) {
        return w ? gewensteToets(*w) : QString();
    };
    const bool anders = wens(wissel) != wens(wissel_);
    wissel_ = std::move(wissel);
    if (anders) herbind();
}

// Sets uit directly: no standGewijzigd is emitted and a waiting klaar callback is dropped
// uncalled.
void PortaalSneltoetsen::stop() {
    ++generatie_;
    if (!sessie_.isEmpty()) {
        bus_.disconnect(portaal::dienst, sessie_, portaal::sessieInterface, QStringLiteral("Closed"), this,
                        SLOT(gesloten()));
        portaal::sluitSessie(bus_, sessie_);
    }
    sessie_.clear();
    toetsen_.clear();
    stand_ = Stand::uit;
    klaar_ = {};
}

// The session is gone on the desktop's side, so it is not closed here, only forgotten.
void PortaalSneltoetsen::gesloten() {
    log("Sneltoetsen-sessie van het portaal gesloten");
    sessie_.clear();
    toetsen_.clear();
    // A hold that was running ends unreleased: the key is still down, its route went.
    zet(Stand::uit);
}

// Needs at least the session handle and the shortcut id, and only while active; signals for
// another session's handle are ignored.
std::optional<QString> PortaalSneltoetsen::eigenSneltoets(const QDBusMessage& bericht) const {
    const QVariantList argumenten = bericht.arguments();
    if (argumenten.size() < 2 || stand_ != Stand::actief) return std::nullopt;
    if (padTekst(argumenten.at(0)) != sessie_) return std::nullopt;
    return argumenten.at(1).toString();
}

void PortaalSneltoetsen::geactiveerd(const QDBusMessage& bericht) {
    const std::optional<QString> id = eigenSneltoets(bericht);
    if (!id) return;
    if (*id == QLatin1String(houdtoetsId)) {
        if (opHoudtoets) opHoudtoets(true);
    } else if (*id == QLatin1String(wisselId)) {
        if (opWissel) opWissel();
    }
}

// Only the hold key has a release; deactivating the toggle does nothing.
void PortaalSneltoetsen::gedeactiveerd(const QDBusMessage& bericht) {
    const std::optional<QString> id = eigenSneltoets(bericht);
    if (id && *id == QLatin1String(houdtoetsId) && opHoudtoets) opHoudtoets(false);
}

// The hold key's listener.

PortaalHoudtoetsLuisteraar::PortaalHoudtoetsLuisteraar(PortaalSneltoetsen& portaal,
                                                       std::optional<zegwerk::HoudToets> houdToets)
    : portaal_(portaal), gewenst_(houdToets.value_or(portaal.houdToets())) {}

PortaalHoudtoetsLuisteraar::~PortaalHoudtoetsLuisteraar() {
    stop();
}

// Returns false only when the portal is unavailable, so the caller can take another route;
// otherwise the press callback is installed on the shared PortaalSneltoetsen, replacing any other
// listener's.
bool PortaalHoudtoetsLuisteraar::start(Ontvanger ontvanger) {
    using Stand = PortaalSneltoetsen::Stand;
    if (portaal_.stand() == Stand::onbeschikbaar) return false;
    stop();
    ontvanger_ = std::move(ontvanger);
    omlaag_ = false;
    portaal_.opHoudtoets = [this](bool omlaag) {
        // Repeated presses or releases are dropped; omlaag_ is updated even when the key has no
        // code, so the next change is still judged against it.
        if (omlaag == omlaag_ || !ontvanger_ || !ontvanger_->gebeurtenis) return;
        const std::optional<uint16_t> code = houdToets::toetscode(portaal_.houdToets());
        omlaag_ = omlaag;
        if (!code) return;
        // The monitor sees what a keyboard would report: the hold key's own flags, and nothing else.
        ontvanger_->gebeurtenis({ToetsGebeurtenis::Soort::vlaggenGewijzigd, *code,
                                 ToetsVlaggen(omlaag ? vlaggenVanModificatie(*code) : 0)});
    };
    // Refused or closed by the desktop: the monitor takes another route.
    standVerbinding_ =
        QObject::connect(&portaal_, &PortaalSneltoetsen::standGewijzigd, &portaal_, [this](Stand stand) {
            if (!ontvanger_) return;
            if (stand == Stand::onbeschikbaar || stand == Stand::uit) {
                // A press held then is not released by the key: the monitor hears the route went.
                omlaag_ = false;
                if (ontvanger_->uitgevallen) ontvanger_->uitgevallen(Uitval::weg);
            } else if (stand == Stand::actief && ontvanger_->gewijzigd) {
                ontvanger_->gewijzigd();
            }
        });
    // A stopped portal is started with this wish and the current toggle; otherwise zetHoudtoets
    // rebinds only when the trigger differs.
    if (portaal_.stand() == Stand::uit)
        portaal_.start(gewenst_, portaal_.wissel());
    else
        portaal_.zetHoudtoets(gewenst_);
    return true;
}

void PortaalHoudtoetsLuisteraar::stop() {
    // A listener that was not started leaves the portal's callback untouched, so the destructor
    // after stop does nothing.
    if (!ontvanger_) return;
    QObject::disconnect(standVerbinding_);
    portaal_.opHoudtoets = {};
    ontvanger_.reset();
    omlaag_ = false;
}

bool PortaalHoudtoetsLuisteraar::aan() const {
    return ontvanger_ && portaal_.stand() == PortaalSneltoetsen::Stand::actief;
}

// While held, the flags are those of the hold key's current code; without a code, none.
ToetsVlaggen PortaalHoudtoetsLuisteraar::huidigeVlaggen() const {
    if (!omlaag_) return ToetsVlaggen(0);
    const std::optional<uint16_t> code = houdToets::toetscode(portaal_.houdToets());
    return ToetsVlaggen(code ? vlaggenVanModificatie(*code) : 0);
}

// Empty while not active; simplified collapses the desktop's whitespace in the trigger text.
std::string PortaalHoudtoetsLuisteraar::gebondenToets() const {
    if (portaal_.stand() != PortaalSneltoetsen::Stand::actief) return {};
    return portaal_.toetsVan(QString::fromLatin1(PortaalSneltoetsen::houdtoetsId)).simplified().toStdString();
}

void PortaalHoudtoetsLuisteraar::zetHoudtoets(zegwerk::HoudToets houdToets) {
    // Kept for the next start; the portal is rebound only while listening.
    gewenst_ = houdToets;
    if (ontvanger_) portaal_.zetHoudtoets(houdToets);
}

// The toggle shortcut.

PortaalWissel::~PortaalWissel() {
    verwijder();
}

// No session is started here: false while uit or unavailable; PortaalWisselMetTerugval starts one
// before calling this.
bool PortaalWissel::registreer(const zegwerk::Toetscombinatie& combinatie,
                               std::function<void()> opIngedrukt) {
    // While the session is on its way the shortcut is bound with it; the controller registers once, at
    // start, often before the portal has answered.
    const PortaalSneltoetsen::Stand stand = portaal_.stand();
    if (stand != PortaalSneltoetsen::Stand::actief && stand != PortaalSneltoetsen::Stand::bezig) return false;
    portaal_.opWissel = std::move(opIngedrukt);
    portaal_.zetWissel(combinatie);
    return true;
}

// Only the callback goes; the shortcut stays bound in the session until a rebind or stop.
void PortaalWissel::verwijder() {
    portaal_.opWissel = {};
}

// The toggle shortcut with its way back.

PortaalWisselMetTerugval::PortaalWisselMetTerugval(PortaalSneltoetsen& portaal,
                                                   std::unique_ptr<WisselRegistratie> terugval)
    : portaal_(portaal), viaPortaal_(portaal), terugval_(std::move(terugval)) {
    // Back to the portal's shortcut once the portal comes up after all.
    kansVerbinding_ = QObject::connect(&portaal_, &PortaalSneltoetsen::opnieuwMogelijk, &portaal_, [this] {
        // Acts only while the fallback holds the shortcut; copies are taken because registreer
        // calls verwijder, which clears combinatie_ and opIngedrukt_.
        if (!terugvalGeregistreerd_ || !combinatie_) return;
        const zegwerk::Toetscombinatie combinatie = *combinatie_;
        const std::function<void()> opIngedrukt = opIngedrukt_;
        registreer(combinatie, opIngedrukt);
    });
}

PortaalWisselMetTerugval::~PortaalWisselMetTerugval() {
    QObject::disconnect(kansVerbinding_);
    verwijder();
}

bool PortaalWisselMetTerugval::registreer(const zegwerk::Toetscombinatie& combinatie,
                                          std::function<void()> opIngedrukt) {
    using Stand = PortaalSneltoetsen::Stand;
    verwijder();
    combinatie_ = combinatie;
    opIngedrukt_ = opIngedrukt;
    // Records whether the fallback took the shortcut, so verwijder undoes it only then; without a
    // fallback the result is false.
    auto terugval = [this, combinatie, opIngedrukt] {
        terugvalGeregistreerd_ = terugval_ && terugval_->registreer(combinatie, opIngedrukt);
        return terugvalGeregistreerd_;
    };
    if (portaal_.stand() == Stand::onbeschikbaar) return terugval();
    // start sets bezig before any answer arrives, so the portal registration right after accepts.
    if (portaal_.stand() == Stand::uit) portaal_.start(portaal_.houdToets(), combinatie);
    if (!viaPortaal_.registreer(combinatie, opIngedrukt)) return terugval();
    // After a portal registration, losing the session (uit or onbeschikbaar) moves the shortcut to
    // the fallback once; the connection removes itself first.
    standVerbinding_ = QObject::connect(&portaal_, &PortaalSneltoetsen::standGewijzigd, &portaal_,
                                        [this, terugval](Stand stand) {
                                            if (stand != Stand::onbeschikbaar && stand != Stand::uit) return;
                                            QObject::disconnect(standVerbinding_);
                                            viaPortaal_.verwijder();
                                            terugval();
                                        });
    return true;
}

// Clears the stored combination and callback and undoes both routes; the fallback is asked to
// remove only what it registered.
void PortaalWisselMetTerugval::verwijder() {
    combinatie_.reset();
    opIngedrukt_ = {};
    QObject::disconnect(standVerbinding_);
    viaPortaal_.verwijder();
    if (terugvalGeregistreerd_ && terugval_) terugval_->verwijder();
    terugvalGeregistreerd_ = false;
}

} // namespace zegwerk::app
