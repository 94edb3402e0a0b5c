#include "gezicht/WidgetHuisstijl.h"

#include "gezicht/Bureaublad.h"
#include "gezicht/Thema.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

namespace zegwerk::app {

WidgetHuisstijl::WidgetHuisstijl() {
    // Not the application's palette: that stays the desktop's, one of the signals of the look itself.
    QCoreApplication::instance()->installEventFilter(this);
    connect(&Bureaublad::gedeeld(), &Bureaublad::uiterlijkGewijzigd, this, &WidgetHuisstijl::pasToe);
    pasToe();
}

void WidgetHuisstijl::pasToe() {
    const QPalette palet = huisPalet(Bureaublad::gedeeld().donker());
    QToolTip::setPalette(palet);
    // A window's children take its palette; menus and dialogs are windows of their own.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->setPalette(palet);
}

bool WidgetHuisstijl::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Polish && o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        if (w->isWindow()) w->setPalette(huisPalet(Bureaublad::gedeeld().donker()));
    }
    return false;
}

} // namespace zegwerk::app
