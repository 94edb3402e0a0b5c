// The tray item for hosts over D-Bus (KDE Plasma, the AppIndicator hosts, Xfce's and others' plugins):
// an org.kde.StatusNotifierItem with a com.canonical.dbusmenu menu, registered with the
// org.kde.StatusNotifierWatcher. Unlike Qt's own, it names its icon and the folder that holds it, so a
// host can draw the symbolic icon in its panel's text colour, and it calls itself "Zegwerk".
#pragma once

#include "Regelaar/MenuInhoud.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace zegwerk::app {

inline constexpr char sniWachter[] = "org.kde.StatusNotifierWatcher";
inline constexpr char sniWachterPad[] = "/StatusNotifierWatcher";
inline constexpr char sniPad[] = "/StatusNotifierItem";
inline constexpr char sniMenuPad[] = "/MenuBar";

// One picture of the icon: width, height and ARGB32 pixels in network byte order, a(iiay).
struct SniBeeld {
    int breedte = 0;
    int hoogte = 0;
    QByteArray argb;
};
using SniBeelden = QList<SniBeeld>;

// (sa(iiay)ss): an icon name, pictures, a title and a text.
struct SniTooltip {
    QString icoon;
    SniBeelden beelden;
    QString titel;
    QString tekst;
};

// A menu entry and its entries, (ia{sv}av).
struct DbusMenuItem {
    int id = 0;
    QVariantMap eigenschappen;
    QList<DbusMenuItem> kinderen;
};

// (ia{sv}): an entry's properties, and (ias): properties an entry no longer has.
struct DbusMenuEigenschappen {
    int id = 0;
    QVariantMap eigenschappen;
};
using DbusMenuEigenschappenLijst = QList<DbusMenuEigenschappen>;
struct DbusMenuVerwijderd {
    int id = 0;
    QStringList namen;
};
using DbusMenuVerwijderdLijst = QList<DbusMenuVerwijderd>;

// (isvu): an event on an entry.
struct DbusMenuGebeurtenis {
    int id = 0;
    QString soort;
    QDBusVariant data;
    uint tijd = 0;
};
using DbusMenuGebeurtenissen = QList<DbusMenuGebeurtenis>;

QDBusArgument& operator<<(QDBusArgument& a, const SniBeeld& b);
const QDBusArgument& operator>>(const QDBusArgument& a, SniBeeld& b);
QDBusArgument& operator<<(QDBusArgument& a, const SniTooltip& t);
const QDBusArgument& operator>>(const QDBusArgument& a, SniTooltip& t);
QDBusArgument& operator<<(QDBusArgument& a, const DbusMenuItem& m);
const QDBusArgument& operator>>(const QDBusArgument& a, DbusMenuItem& m);
QDBusArgument& operator<<(QDBusArgument& a, const DbusMenuEigenschappen& e);
const QDBusArgument& operator>>(const QDBusArgument& a, DbusMenuEigenschappen& e);
QDBusArgument& operator<<(QDBusArgument& a, const DbusMenuVerwijderd& v);
const QDBusArgument& operator>>(const QDBusArgument& a, DbusMenuVerwijderd& v);
QDBusArgument& operator<<(QDBusArgument& a, const DbusMenuGebeurtenis& g);
const QDBusArgument& operator>>(const QDBusArgument& a, DbusMenuGebeurtenis& g);

// Known to QtDBus, for the item and for whoever reads it.
void registreerSniTypen();

// The pictures a host gets when it cannot use the icon's name.
SniBeelden sniBeelden(const QIcon& icoon);
// A menu text for the protocol, where '_' marks a mnemonic.
QString dbusMenuLabel(const std::string& titel);

// The properties a host asks for, brought back once per call to those an entry can have: a list of any
// length costs one pass over it, not one per entry and property.
class EigenschapKeuze {
  public:
    // An empty list asks for all of them.
    explicit EigenschapKeuze(const QStringList& namen);
    QVariantMap toegepast(QVariantMap eigenschappen) const;

  private:
    bool alle_ = true;
    QStringList namen_;
};

// The ids of a group call that the menu does not hold, each named once, and no more of them than a host
// with a stale menu could have: a longer list would tell it nothing more.
class OnbekendeIds {
  public:
    static constexpr qsizetype meeste = 100;
    void voegToe(int id);
    const QList<int>& lijst() const { return lijst_; }

  private:
    QList<int> lijst_;
    QSet<int> gezien_;
};

class StatusNotifierItem : public QObject {
    Q_OBJECT

  public:
    struct Onderdelen {
        // An entry chosen in the host's menu; called from the event loop, never inside the host's call.
        std::function<void(const MenuRegel&)> kies;
        // A host without menus of its own asks for ours at a place on screen.
        std::function<void(QPoint)> toonMenu;
    };

    // Registers the item on `bus` under a name of its own and announces it to the watcher, now and
    // whenever a watcher (re)starts. `iconenMap` is the folder that holds the named icons.
    StatusNotifierItem(QDBusConnection bus, QString iconenMap, Onderdelen onderdelen);
    ~StatusNotifierItem() override;

    QString dienst() const { return dienst_; }
    const QDBusConnection& bus() const { return bus_; }
    // Whether the watcher accepted the item the last time it was announced.
    bool aangemeld() const { return aangemeld_; }

    void zetIcoon(const QString& naam, const QIcon& beelden);
    void zetTooltip(const QString& titel);
    void zetMenu(const std::vector<MenuRegel>& regels);

    // What the adaptors give out.
    QString iconenMap() const { return iconenMap_; }
    QString icoonNaam() const { return icoonNaam_; }
    const SniBeelden& beelden() const { return beelden_; }
    SniTooltip tooltip() const;
    uint revisie() const { return revisie_; }
    // Whether the id is the root (0) or an entry of the current menu.
    bool bevat(int id) const;
    DbusMenuItem indeling(int id, int diepte, const EigenschapKeuze& keuze) const;
    // None for an id outside the current menu.
    std::optional<QVariantMap> eigenschappen(int id, const EigenschapKeuze& keuze) const;
    QList<int> ids() const;
    // The ids of `gevraagd` that the menu holds, each once, in the order first asked for; all entries for
    // an empty list. Never longer than the menu, however long the list.
    QList<int> bekendeIds(const QList<int>& gevraagd) const;
    // False for an id outside the current menu. A click waits for the event loop; further clicks on the
    // entry before it ran are that same click.
    bool gebeurtenis(int id, const QString& soort);
    // Likewise: requests before the menu came up are one, at the last place asked for.
    void vraagMenu(QPoint plek);

  signals:
    void icoonGewijzigd();
    void tooltipGewijzigd();
    void menuGewijzigd(uint revisie);

  private:
    void meldAan();

    QDBusConnection bus_;
    QString dienst_;
    QString iconenMap_;
    Onderdelen onderdelen_;
    bool aangemeld_ = false;
    QString icoonNaam_;
    qint64 icoonSleutel_ = 0;
    SniBeelden beelden_;
    QString tooltip_;
    std::vector<MenuRegel> regels_;
    int eersteId_ = 1; // the id of regels_[0]; every menu gets fresh ids
    int volgendeId_ = 1;
    uint revisie_ = 0;
    std::set<int> klikWacht_; // entries whose click waits for the event loop
    bool menuGevraagd_ = false;
    QPoint menuPlek_;
};

// org.kde.StatusNotifierItem on the item's path.
class SniAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(zegwerk::app::SniBeelden IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ leeg)
    Q_PROPERTY(zegwerk::app::SniBeelden OverlayIconPixmap READ geenBeelden)
    Q_PROPERTY(QString AttentionIconName READ leeg)
    Q_PROPERTY(zegwerk::app::SniBeelden AttentionIconPixmap READ geenBeelden)
    Q_PROPERTY(QString AttentionMovieName READ leeg)
    Q_PROPERTY(zegwerk::app::SniTooltip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

  public:
    SniAdaptor(StatusNotifierItem& item, QObject* ouder);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("zegwerk"); }
    QString title() const { return QStringLiteral("Zegwerk"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return item_.iconenMap(); }
    QString iconName() const { return item_.icoonNaam(); }
    SniBeelden iconPixmap() const { return item_.beelden(); }
    QString leeg() const { return {}; }
    SniBeelden geenBeelden() const { return {}; }
    SniTooltip toolTip() const { return item_.tooltip(); }
    // The menu is all there is: a click on the icon opens it, as on a menu bar.
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return QDBusObjectPath(sniMenuPad); }

  public slots:
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

  signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

  private:
    StatusNotifierItem& item_;
};

// com.canonical.dbusmenu on the menu's path. Every call is answered at once: an id or property the menu
// does not hold gets an error reply, as a host that waits for an answer would otherwise wait out its
// whole time-out; so does a group call none of whose ids it holds. Whatever the lists a caller sends,
// the work and the answer are bounded by the menu: an answer past what the bus carries would cost us the
// connection.
class DbusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

  public:
    DbusMenuAdaptor(StatusNotifierItem& item, QObject* ouder);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

  public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   const QDBusMessage& vraag, zegwerk::app::DbusMenuItem& layout);
    zegwerk::app::DbusMenuEigenschappenLijst GetGroupProperties(const QList<int>& ids,
                                                                const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name, const QDBusMessage& vraag);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp,
               const QDBusMessage& vraag);
    QList<int> EventGroup(const zegwerk::app::DbusMenuGebeurtenissen& events, const QDBusMessage& vraag);
    bool AboutToShow(int id, const QDBusMessage& vraag);
    QList<int> AboutToShowGroup(const QList<int>& ids, const QDBusMessage& vraag, QList<int>& idErrors);

  signals:
    void ItemsPropertiesUpdated(const zegwerk::app::DbusMenuEigenschappenLijst& updatedProps,
                                const zegwerk::app::DbusMenuVerwijderdLijst& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

  private:
    // Answers the call with an error instead of its return value.
    void weiger(const QDBusMessage& vraag, const QString& tekst);

    StatusNotifierItem& item_;
};

} // namespace zegwerk::app

Q_DECLARE_METATYPE(zegwerk::app::SniBeeld)
Q_DECLARE_METATYPE(zegwerk::app::SniTooltip)
Q_DECLARE_METATYPE(zegwerk::app::DbusMenuItem)
Q_DECLARE_METATYPE(zegwerk::app::DbusMenuEigenschappen)
Q_DECLARE_METATYPE(zegwerk::app::DbusMenuVerwijderd)
Q_DECLARE_METATYPE(zegwerk::app::DbusMenuGebeurtenis)
