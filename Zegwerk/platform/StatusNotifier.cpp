#include "platform/StatusNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QtEndian>

#include <bitset>

namespace zegwerk::app {

QDBusArgument& operator<<(QDBusArgument& a, const SniBeeld& b) {
    a.beginStructure();
    a << b.breedte << b.hoogte << b.argb;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, SniBeeld& b) {
    a.beginStructure();
    a >> b.breedte >> b.hoogte >> b.argb;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const SniTooltip& t) {
    a.beginStructure();
    a << t.icoon << t.beelden << t.titel << t.tekst;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, SniTooltip& t) {
    a.beginStructure();
    a >> t.icoon >> t.beelden >> t.titel >> t.tekst;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DbusMenuItem& m) {
    a.beginStructure();
    a << m.id << m.eigenschappen;
    // The entries below as variants, each holding the same structure.
    a.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DbusMenuItem& kind : m.kinderen)
        a << QDBusVariant(QVariant::fromValue(kind));
    a.endArray();
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DbusMenuItem& m) {
    a.beginStructure();
    a >> m.id >> m.eigenschappen;
    m.kinderen.clear();
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant v;
        a >> v;
        m.kinderen.push_back(qdbus_cast<DbusMenuItem>(v.variant()));
    }
    a.endArray();
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DbusMenuEigenschappen& e) {
    a.beginStructure();
    a << e.id << e.eigenschappen;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DbusMenuEigenschappen& e) {
    a.beginStructure();
    a >> e.id >> e.eigenschappen;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DbusMenuVerwijderd& v) {
    a.beginStructure();
    a << v.id << v.namen;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DbusMenuVerwijderd& v) {
    a.beginStructure();
    a >> v.id >> v.namen;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DbusMenuGebeurtenis& g) {
    a.beginStructure();
    a << g.id << g.soort << g.data << g.tijd;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DbusMenuGebeurtenis& g) {
    a.beginStructure();
    a >> g.id >> g.soort >> g.data >> g.tijd;
    a.endStructure();
    return a;
}

void registreerSniTypen() {
    static const bool gedaan = [] {
        qDBusRegisterMetaType<SniBeeld>();
        qDBusRegisterMetaType<SniBeelden>();
        qDBusRegisterMetaType<SniTooltip>();
        qDBusRegisterMetaType<DbusMenuItem>();
        qDBusRegisterMetaType<DbusMenuEigenschappen>();
        qDBusRegisterMetaType<DbusMenuEigenschappenLijst>();
        qDBusRegisterMetaType<DbusMenuVerwijderd>();
        qDBusRegisterMetaType<DbusMenuVerwijderdLijst>();
        qDBusRegisterMetaType<DbusMenuGebeurtenis>();
        qDBusRegisterMetaType<DbusMenuGebeurtenissen>();
        // QtDBus finds a slot's or signal's argument types by the names written in it: the list types
        // must be known under their own names too, or the methods and signals that take them are left
        // out of the interface (Xfce's panel clicks through EventGroup).
        qRegisterMetaType<SniBeelden>("zegwerk::app::SniBeelden");
        qRegisterMetaType<DbusMenuEigenschappenLijst>("zegwerk::app::DbusMenuEigenschappenLijst");
        qRegisterMetaType<DbusMenuVerwijderdLijst>("zegwerk::app::DbusMenuVerwijderdLijst");
        qRegisterMetaType<DbusMenuGebeurtenissen>("zegwerk::app::DbusMenuGebeurtenissen");
        return true;
    }();
    (void)gedaan;
}

SniBeelden sniBeelden(const QIcon& icoon) {
    SniBeelden uit;
    for (int px : {16, 22, 24, 32, 48}) {
        const QImage beeld = icoon.pixmap(px, px).toImage().convertToFormat(QImage::Format_ARGB32);
        if (beeld.isNull()) continue;
        SniBeeld b{beeld.width(), beeld.height(), QByteArray(beeld.width() * beeld.height() * 4, '\0')};
        auto* doel = reinterpret_cast<quint32*>(b.argb.data());
        for (int y = 0; y < beeld.height(); ++y) {
            const auto* rij = reinterpret_cast<const quint32*>(beeld.constScanLine(y));
            for (int x = 0; x < beeld.width(); ++x)
                *doel++ = qToBigEndian(rij[x]);
        }
        uit.push_back(std::move(b));
    }
    return uit;
}

QString dbusMenuLabel(const std::string& titel) {
    return QString::fromStdString(titel).replace('_', "__");
}

namespace {

int volgnummer = 0;

QVariantMap eigenschappenVan(const MenuRegel& r) {
    QVariantMap e;
    switch (r.soort) {
    case MenuRegel::Soort::scheiding:
        e["type"] = QStringLiteral("separator");
        break;
    case MenuRegel::Soort::tekst:
        e["label"] = dbusMenuLabel(r.titel);
        e["enabled"] = false;
        break;
    case MenuRegel::Soort::knop:
        e["label"] = dbusMenuLabel(r.titel);
        break;
    case MenuRegel::Soort::schakelaar:
        e["label"] = dbusMenuLabel(r.titel);
        e["toggle-type"] = QStringLiteral("checkmark");
        e["toggle-state"] = r.aangevinkt ? 1 : 0;
        break;
    }
    return e;
}

// Every property an entry of ours can have.
const QLatin1String bekendeEigenschappen[] = {
    QLatin1String("type"),        QLatin1String("label"),        QLatin1String("enabled"),
    QLatin1String("toggle-type"), QLatin1String("toggle-state"), QLatin1String("children-display"),
};

} // namespace

EigenschapKeuze::EigenschapKeuze(const QStringList& namen) : alle_(namen.isEmpty()) {
    constexpr std::size_t aantal = std::size(bekendeEigenschappen);
    std::bitset<aantal> gevonden;
    for (const QString& naam : namen) {
        for (std::size_t i = 0; i < aantal; ++i)
            if (!gevonden[i] && naam == bekendeEigenschappen[i]) {
                gevonden[i] = true;
                namen_.push_back(naam);
            }
        if (gevonden.all()) break;
    }
}

QVariantMap EigenschapKeuze::toegepast(QVariantMap e) const {
    if (alle_) return e;
    for (auto it = e.begin(); it != e.end();)
        it = namen_.contains(it.key()) ? std::next(it) : e.erase(it);
    return e;
}

void OnbekendeIds::voegToe(int id) {
    if (lijst_.size() >= meeste || gezien_.contains(id)) return;
    gezien_.insert(id);
    lijst_.push_back(id);
}

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString iconenMap, Onderdelen onderdelen)
    : bus_(std::move(bus)), iconenMap_(std::move(iconenMap)), onderdelen_(std::move(onderdelen)) {
    registreerSniTypen();
    dienst_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                  .arg(QCoreApplication::applicationPid())
                  .arg(++volgnummer);
    auto* item = new QObject(this);
    new SniAdaptor(*this, item);
    auto* menu = new QObject(this);
    new DbusMenuAdaptor(*this, menu);
    bus_.registerObject(sniPad, item, QDBusConnection::ExportAdaptors);
    bus_.registerObject(sniMenuPad, menu, QDBusConnection::ExportAdaptors);
    bus_.registerService(dienst_);
    // A panel that starts (again) after us brings a new watcher, which knows nothing of us yet.
    auto* wachter =
        new QDBusServiceWatcher(sniWachter, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(wachter, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierItem::meldAan);
    meldAan();
}

StatusNotifierItem::~StatusNotifierItem() {
    // The name going away is what tells the host the item is gone.
    bus_.unregisterService(dienst_);
    bus_.unregisterObject(sniPad);
    bus_.unregisterObject(sniMenuPad);
}

void StatusNotifierItem::meldAan() {
    QDBusMessage vraag =
        QDBusMessage::createMethodCall(sniWachter, sniWachterPad, sniWachter, "RegisterStatusNotifierItem");
    vraag << dienst_;
    vraag.setAutoStartService(false);
    auto* wachter = new QDBusPendingCallWatcher(bus_.asyncCall(vraag, 5000), this);
    connect(wachter, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        aangemeld_ = !w->isError();
    });
}

void StatusNotifierItem::zetIcoon(const QString& naam, const QIcon& beelden) {
    if (naam == icoonNaam_ && beelden.cacheKey() == icoonSleutel_) return;
    icoonNaam_ = naam;
    icoonSleutel_ = beelden.cacheKey();
    beelden_ = sniBeelden(beelden);
    emit icoonGewijzigd();
}

void StatusNotifierItem::zetTooltip(const QString& titel) {
    if (titel == tooltip_) return;
    tooltip_ = titel;
    emit tooltipGewijzigd();
}

SniTooltip StatusNotifierItem::tooltip() const {
    return {QString(), {}, tooltip_, QString()};
}

void StatusNotifierItem::zetMenu(const std::vector<MenuRegel>& regels) {
    if (regels == regels_ && revisie_ > 0) return;
    regels_ = regels;
    // Fresh ids: a click on an entry of a menu the host has not yet replaced reaches nothing.
    eersteId_ = volgendeId_;
    volgendeId_ += int(regels_.size());
    ++revisie_;
    emit menuGewijzigd(revisie_);
}

bool StatusNotifierItem::bevat(int id) const {
    const int plek = id - eersteId_;
    return id == 0 || (plek >= 0 && plek < int(regels_.size()));
}

QList<int> StatusNotifierItem::ids() const {
    QList<int> uit;
    for (std::size_t i = 0; i < regels_.size(); ++i)
        uit.push_back(eersteId_ + int(i));
    return uit;
}

QList<int> StatusNotifierItem::bekendeIds(const QList<int>& gevraagd) const {
    if (gevraagd.isEmpty()) return ids();
    // The root and each entry at most once.
    std::vector<bool> gezien(regels_.size() + 1, false);
    QList<int> uit;
    for (int id : gevraagd) {
        if (!bevat(id)) continue;
        const std::size_t plek = id == 0 ? 0 : std::size_t(id - eersteId_) + 1;
        if (gezien[plek]) continue;
        gezien[plek] = true;
        uit.push_back(id);
        if (uit.size() == qsizetype(gezien.size())) break;
    }
    return uit;
}

std::optional<QVariantMap> StatusNotifierItem::eigenschappen(int id, const EigenschapKeuze& keuze) const {
    if (!bevat(id)) return std::nullopt;
    if (id == 0) return keuze.toegepast({{QStringLiteral("children-display"), QStringLiteral("submenu")}});
    return keuze.toegepast(eigenschappenVan(regels_[std::size_t(id - eersteId_)]));
}

DbusMenuItem StatusNotifierItem::indeling(int id, int diepte, const EigenschapKeuze& keuze) const {
    DbusMenuItem uit;
    uit.id = id;
    uit.eigenschappen = eigenschappen(id, keuze).value_or(QVariantMap());
    if (id == 0 && diepte != 0)
        for (int kind : ids())
            uit.kinderen.push_back({kind, eigenschappen(kind, keuze).value_or(QVariantMap()), {}});
    return uit;
}

bool StatusNotifierItem::gebeurtenis(int id, const QString& soort) {
    if (!bevat(id)) return false;
    if (id == 0 || soort != QLatin1String("clicked")) return true;
    const MenuRegel regel = regels_[std::size_t(id - eersteId_)];
    if (regel.soort == MenuRegel::Soort::scheiding || regel.soort == MenuRegel::Soort::tekst) return true;
    // No person clicks an entry twice before the first click ran: a burst, in one call or in many, is one
    // click, and a burst costs the main thread no more than the menu has entries.
    if (!klikWacht_.insert(id).second) return true;
    // Later, not inside the host's call: the entry may open a dialog that waits for the user.
    QTimer::singleShot(0, this, [this, id, regel] {
        klikWacht_.erase(id);
        // The menu changed meanwhile (an earlier click switched it): this click was on the old one.
        if (!bevat(id)) return;
        if (onderdelen_.kies) onderdelen_.kies(regel);
    });
    return true;
}

void StatusNotifierItem::vraagMenu(QPoint plek) {
    menuPlek_ = plek;
    if (menuGevraagd_) return;
    menuGevraagd_ = true;
    QTimer::singleShot(0, this, [this] {
        menuGevraagd_ = false;
        if (onderdelen_.toonMenu) onderdelen_.toonMenu(menuPlek_);
    });
}

SniAdaptor::SniAdaptor(StatusNotifierItem& item, QObject* ouder) : QDBusAbstractAdaptor(ouder), item_(item) {
    connect(&item_, &StatusNotifierItem::icoonGewijzigd, this, &SniAdaptor::NewIcon);
    connect(&item_, &StatusNotifierItem::tooltipGewijzigd, this, &SniAdaptor::NewToolTip);
}

void SniAdaptor::ContextMenu(int x, int y) {
    item_.vraagMenu(QPoint(x, y));
}

void SniAdaptor::Activate(int x, int y) {
    // Hosts that open the menu themselves never ask; the others get ours.
    item_.vraagMenu(QPoint(x, y));
}

void SniAdaptor::SecondaryActivate(int, int) {}

void SniAdaptor::Scroll(int, const QString&) {}

DbusMenuAdaptor::DbusMenuAdaptor(StatusNotifierItem& item, QObject* ouder)
    : QDBusAbstractAdaptor(ouder), item_(item) {
    connect(&item_, &StatusNotifierItem::menuGewijzigd, this,
            [this](uint revisie) { emit LayoutUpdated(revisie, 0); });
}

namespace {

QString onbekendId(int id) {
    return QStringLiteral("Het menu heeft geen onderdeel %1").arg(id);
}

QString geenVanDeIds() {
    return QStringLiteral("Het menu heeft geen van deze onderdelen");
}

} // namespace

void DbusMenuAdaptor::weiger(const QDBusMessage& vraag, const QString& tekst) {
    vraag.setDelayedReply(true);
    if (vraag.isReplyRequired()) item_.bus().send(vraag.createErrorReply(QDBusError::InvalidArgs, tekst));
}

uint DbusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                const QDBusMessage& vraag, DbusMenuItem& layout) {
    if (!item_.bevat(parentId)) {
        weiger(vraag, onbekendId(parentId));
        return 0;
    }
    layout = item_.indeling(parentId, recursionDepth, EigenschapKeuze(propertyNames));
    return item_.revisie();
}

DbusMenuEigenschappenLijst DbusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames) {
    // Ids the menu does not hold are left out, as the protocol has no place to name them.
    const EigenschapKeuze keuze(propertyNames);
    DbusMenuEigenschappenLijst uit;
    for (int id : item_.bekendeIds(ids))
        uit.push_back({id, item_.eigenschappen(id, keuze).value_or(QVariantMap())});
    return uit;
}

QDBusVariant DbusMenuAdaptor::GetProperty(int id, const QString& name, const QDBusMessage& vraag) {
    const std::optional<QVariantMap> e = item_.eigenschappen(id, EigenschapKeuze({name}));
    if (!e) {
        weiger(vraag, onbekendId(id));
    } else if (!e->contains(name)) {
        weiger(vraag, QStringLiteral("Onderdeel %1 van het menu heeft geen eigenschap %2")
                          .arg(QString::number(id), name));
    } else {
        return QDBusVariant(e->value(name));
    }
    // Not sent: the error above is the answer. A null variant could not even be marshalled.
    return QDBusVariant(QVariant(0));
}

void DbusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint,
                            const QDBusMessage& vraag) {
    if (!item_.gebeurtenis(id, eventId)) weiger(vraag, onbekendId(id));
}

QList<int> DbusMenuAdaptor::EventGroup(const DbusMenuGebeurtenissen& events, const QDBusMessage& vraag) {
    OnbekendeIds onbekend;
    bool eenBekend = false;
    for (const DbusMenuGebeurtenis& g : events) {
        if (item_.gebeurtenis(g.id, g.soort))
            eenBekend = true;
        else
            onbekend.voegToe(g.id);
    }
    if (!events.isEmpty() && !eenBekend) weiger(vraag, geenVanDeIds());
    return onbekend.lijst();
}

bool DbusMenuAdaptor::AboutToShow(int id, const QDBusMessage& vraag) {
    if (!item_.bevat(id)) weiger(vraag, onbekendId(id));
    // The menu is always current: the host already has every change.
    return false;
}

QList<int> DbusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, const QDBusMessage& vraag,
                                             QList<int>& idErrors) {
    OnbekendeIds onbekend;
    bool eenBekend = false;
    for (int id : ids) {
        if (item_.bevat(id))
            eenBekend = true;
        else
            onbekend.voegToe(id);
    }
    if (!ids.isEmpty() && !eenBekend) weiger(vraag, geenVanDeIds());
    idErrors = onbekend.lijst();
    return {};
}

} // namespace zegwerk::app
