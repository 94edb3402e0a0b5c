// The menu-bar item on Linux: a tray icon with the controller's menu, rebuilt from the plain menu model
// whenever the controller changes.
#pragma once

#include "Regelaar/MenuInhoud.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace zegwerk::app {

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
    void kies(const MenuRegel& regel);

    Regelaar& regelaar_;
    std::function<void(MenuActie)> appActie_;
    QMenu menu_;
    QSystemTrayIcon tray_;
    bool vernieuwingGepland_ = false;
};

} // namespace zegwerk::app
