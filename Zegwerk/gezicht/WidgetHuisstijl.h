// Qt's own widgets (the tray menu, the app picker, the dialogs) in the house colours of the look in
// effect, as the settings window beside them: every widget window gets the house palette when it is
// first shown, and all of them get it again whenever the look changes.
#pragma once

#include <QObject>

namespace zegwerk::app {

class WidgetHuisstijl : public QObject {
  public:
    // Follows the shared look (Bureaublad) for the running application.
    WidgetHuisstijl();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void pasToe();
};

} // namespace zegwerk::app
