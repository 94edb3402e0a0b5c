#include "platform/Systeemvakitem.h"

#include "Regelaar/Teksten.h"
#include "gezicht/Ikonen.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QTimer>

namespace zegwerk::app {

namespace {

// Menu texts take '&' as a mnemonic marker; a dictated '&' must show as itself.
QString menuTekst(const std::string& s) {
    return QString::fromStdString(s).replace('&', "&&");
}

} // namespace

QIcon Systeemvakitem::symbool(const std::string& naam, const QColor& kleur) {
    QIcon beeld = ikoon(naam, kleur);
    return beeld.isNull() ? ikoon("mic", kleur) : beeld;
}

Systeemvakitem::Systeemvakitem(Regelaar& regelaar, std::function<void(MenuActie)> appActie)
    : regelaar_(regelaar), appActie_(std::move(appActie)) {
    tray_.setContextMenu(&menu_);
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap) { planVernieuwing(); });
    // A plain click opens the menu as well, as on a menu bar.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reden) {
        if (reden == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
    });
    vernieuw();
    tray_.show();
}

void Systeemvakitem::planVernieuwing() {
    // Later, not inside the change: the change may come from an entry of this very menu.
    if (vernieuwingGepland_) return;
    vernieuwingGepland_ = true;
    QTimer::singleShot(0, this, [this]() {
        vernieuwingGepland_ = false;
        vernieuw();
    });
}

void Systeemvakitem::vernieuw() {
    QColor kleur = QApplication::palette().color(QPalette::WindowText);
    tray_.setIcon(symbool(regelaar_.menuSymbool(), kleur));
    tray_.setToolTip(QString::fromStdString(appTekst("Zegwerk: %@", {regelaar_.statusTekst()})));

    menu_.clear();
    for (const MenuRegel& regel : menuInhoud(regelaar_)) {
        switch (regel.soort) {
        case MenuRegel::Soort::scheiding:
            menu_.addSeparator();
            break;
        case MenuRegel::Soort::tekst:
            menu_.addAction(menuTekst(regel.titel))->setEnabled(false);
            break;
        case MenuRegel::Soort::knop:
        case MenuRegel::Soort::schakelaar: {
            QAction* actie = menu_.addAction(menuTekst(regel.titel));
            if (regel.soort == MenuRegel::Soort::schakelaar) {
                actie->setCheckable(true);
                actie->setChecked(regel.aangevinkt);
            }
            // The model's shortcuts are left off: a tray menu has no window that would take them, so
            // "Ctrl+," beside an entry would promise a key that does nothing.
            connect(actie, &QAction::triggered, this, [this, regel]() { kies(regel); });
            break;
        }
        }
    }
}

void Systeemvakitem::kies(const MenuRegel& regel) {
    if (!voerUit(regelaar_, regel) && appActie_) appActie_(regel.actie);
    planVernieuwing();
}

} // namespace zegwerk::app
