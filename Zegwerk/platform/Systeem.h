// Small pieces of the Linux desktop: the appearance, and quitting on the signals a session sends.
#pragma once

#include "Regelaar/Poorten.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

namespace zegwerk::app {

// Dark when the desktop's look is (see Bureaublad).
class QtUiterlijk : public Uiterlijk {
  public:
    bool systeemIsDonker() const override;
};

// SIGTERM, SIGINT and SIGHUP end the event loop, so termination runs its normal path.
class AfsluitSignalen : public QObject {
  public:
    AfsluitSignalen();
    ~AfsluitSignalen() override;

  private:
    std::unique_ptr<QSocketNotifier> melder_;
};

// Qt's own texts (buttons, dialogs, context menus) and its date and number formats in the language of
// the application's texts: Dutch, unless a translation of them is in use. Answers the language; Qt's
// catalogue may be missing, which leaves its texts English.
QString zetQtTaal();

// The application as the taskbar and window cycling show its windows: its own icon on every window
// (_NET_WM_ICON), and the names that tie the windows to a desktop entry "zegwerk.desktop" where one is
// installed (the window class "zegwerk"; the desktop file name for the portal and Wayland).
void zetAppIdentiteit();

} // namespace zegwerk::app
