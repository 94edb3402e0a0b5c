// The menu-bar item on Linux: a tray icon with the controller's menu, rebuilt from the plain menu model
// whenever the controller changes. Where a StatusNotifier watcher runs (KDE Plasma, the AppIndicator
// hosts, Xfce's and others' plugins) it is our own item over D-Bus, with an icon the host colours
// itself; elsewhere Qt's tray icon, embedded in the panel (XEmbed).
#pragma once

#include "Regelaar/MenuInhoud.h"

#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QDBusServiceWatcher;

namespace zegwerk::app {

// What is known of the panel that shows the tray icon.
struct SysteemvakOmgeving {
    std::optional<QColor> hostVoorgrond;     // the tray host's own foreground colour, when it gives one
    std::optional<QColor> paneelAchtergrond; // the panel's colour beside the icon, when it can be seen
    bool bureaubladDonker = false;
    bool altijdDonkerPaneel = false; // a desktop whose top bar is dark in either look (GNOME)
};

// The icon's colour: the host's own foreground, else whichever of light and dark stands out more
// against the panel, else what the desktop's look suggests.
QColor systeemvakKleur(const SysteemvakOmgeving& omgeving);

// The XEmbed tray host's foreground colour (_NET_SYSTEM_TRAY_COLORS), when it publishes one.
std::optional<QColor> systeemvakHostVoorgrond();
// The panel's colour at the corners of the icon's place on screen, when most of them agree.
std::optional<QColor> paneelKleurRond(const QRect& icoon);

// Where a menu asked for from the tray opens: at the host's point when it lies near the pointer, else at
// the pointer, where the user clicked. Some hosts send a point of their own (MATE's panel: 0,25 wherever
// the icon is). Without a known pointer, the host's point.
QPoint trayMenuPlek(QPoint host, std::optional<QPoint> wijzer);

class StatusNotifierItem;

class Systeemvakitem : public QObject {
  public:
    // `appActie` receives the entries that belong to the application itself (updates, quit). `bus` is
    // where a StatusNotifier watcher is looked for.
    Systeemvakitem(Regelaar& regelaar, std::function<void(MenuActie)> appActie,
                   QDBusConnection bus = QDBusConnection::sessionBus());
    ~Systeemvakitem() override;

    QMenu& menu() { return menu_; }
    // Qt's embedded icon; none while the item goes over D-Bus.
    QSystemTrayIcon* icoon() { return tray_.get(); }
    // Rebuilds the menu and the icon now.
    void vernieuw();
    // A new connection to the bus after the old one was lost: the item over D-Bus went with the old one
    // and is made again on `bus`, as at start.
    void zetBus(QDBusConnection bus);

    // The tray picture for one of the controller's symbol names.
    static QIcon symbool(const std::string& naam, const QColor& kleur);
    // The item over D-Bus while a StatusNotifier watcher runs; none on the XEmbed path.
    StatusNotifierItem* sni() const { return sni_.get(); }

  private:
    // Watches `bus_` for a StatusNotifier watcher, and takes the one that runs.
    void volgWachter();
    void neemSni();
    void maakTray();
    // Writes the symbolic icon into the folder the host is given, once; answers its name.
    QString sniIcoon(const std::string& naam, const QColor& kleur);
    void planVernieuwing();
    QColor icoonKleur() const;
    void kies(const MenuRegel& regel);

    Regelaar& regelaar_;
    std::function<void(MenuActie)> appActie_;
    QMenu menu_;
    // Made only for an embedded icon: with a watcher about, Qt's own would ask it over D-Bus and wait.
    std::unique_ptr<QSystemTrayIcon> tray_;
    bool vernieuwingGepland_ = false;
    QColor icoonKleur_;
    std::string icoonNaam_;
    QDBusConnection bus_;
    QDBusServiceWatcher* wachter_ = nullptr;
    std::unique_ptr<StatusNotifierItem> sni_;
    QString iconenMap_;
    std::set<QString> geschreven_;
};

} // namespace zegwerk::app
