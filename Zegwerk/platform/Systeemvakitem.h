// The menu-bar item on Linux: a tray icon with the controller's menu, rebuilt from the plain menu model
// whenever the controller changes.
#pragma once

#include "Regelaar/MenuInhoud.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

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

class Systeemvakitem : public QObject {
  public:
    // `appActie` receives the entries that belong to the application itself (updates, quit).
    Systeemvakitem(Regelaar& regelaar, std::function<void(MenuActie)> appActie);

    QMenu& menu() { return menu_; }
    QSystemTrayIcon& icoon() { return tray_; }
    // Rebuilds the menu and the icon now.
    void vernieuw();

    // The tray picture for one of the controller's symbol names.
    static QIcon symbool(const std::string& naam, const QColor& kleur);

  private:
    void planVernieuwing();
    QColor icoonKleur() const;
    void kies(const MenuRegel& regel);

    Regelaar& regelaar_;
    std::function<void(MenuActie)> appActie_;
    QMenu menu_;
    QSystemTrayIcon tray_;
    bool vernieuwingGepland_ = false;
    QColor icoonKleur_;
    std::string icoonNaam_;
};

} // namespace zegwerk::app
