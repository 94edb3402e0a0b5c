/*
 * Shows the controller's state as a tray icon with a context menu. The icon is drawn by hand on a
 * 64×64 transparent pixmap in the palette's window text colour. The tooltip carries the status
 * text, and the menu is rebuilt from menuInhoud on each refresh. A change of the controller and
 * each chosen entry only plan a refresh on the event loop, so an entry's own triggered handler
 * never finds its menu cleared under it. A chosen entry goes first to voerUit, and to the app's
 * callback only when voerUit returns false.
 */
#include "platform/MenuBalkItem.h"

#include "Regelaar/Teksten.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTimer>

namespace zegwerk::app {

namespace {

// Menu texts take '&' as a mnemonic marker; a dictated '&' must show as itself.
QString menuTekst(const std::string& s) { return QString::fromStdString(s).replace('&', "&&"); }

// Draws on a 64-unit square. The body is a filled capsule 18 wide and 32 tall, centred on x 32.
// Below it a U-shaped holder runs from (14, 28) to (50, 28) and dips to y 46 at its middle
// (0.125·28 + 0.75·52 + 0.125·28 = 46). A stem then runs down to y 57, with a foot 20 wide at y
// 58.
void tekenMicrofoon(QPainter& p, const QColor& kleur) {
    QPen pen(kleur, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(kleur);
    p.drawRoundedRect(QRectF(23, 6, 18, 32), 9, 9);
    p.setBrush(Qt::NoBrush);
    QPainterPath boog;
    boog.moveTo(14, 28);
    boog.cubicTo(14, 52, 50, 52, 50, 28);
    p.drawPath(boog);
    p.drawLine(QPointF(32, 46), QPointF(32, 57));
    p.drawLine(QPointF(22, 58), QPointF(42, 58));
}

} // namespace

QIcon MenuBalkItem::symbool(const std::string& naam, const QColor& kleur) {
    QPixmap beeld(64, 64);
    beeld.fill(Qt::transparent);
    QPainter p(&beeld);
    p.setRenderHint(QPainter::Antialiasing);
    if (naam == "mic" || naam == "mic.slash") {
        tekenMicrofoon(p, kleur);
        if (naam == "mic.slash") {
            // The 12-wide clearing stroke cuts a gap through the microphone. The 5-wide coloured
            // stroke is then laid along its middle. That leaves a transparent margin of about 3.5
            // on each side, so the slash stands apart from the drawing.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(QPen(Qt::black, 12, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10, 6), QPointF(56, 60));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setPen(QPen(kleur, 5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10, 6), QPointF(56, 60));
        }
    } else if (naam == "waveform.circle.fill") {
        p.setPen(Qt::NoPen);
        p.setBrush(kleur);
        p.drawEllipse(QRectF(2, 2, 60, 60));
        // In clear mode the bars are punched out of the filled disc, so the background shows
        // through them.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
        // Heights of the five bars, each centred on y 32, at x 16, 24, 32, 40 and 48; for example
        // the middle bar spans y 16 to 48.
        const double hoogte[] = {10, 22, 32, 22, 10};
        for (int i = 0; i < 5; ++i) {
            double x = 16 + i * 8;
            p.drawLine(QPointF(x, 32 - hoogte[i] / 2), QPointF(x, 32 + hoogte[i] / 2));
        }
    } else {
        // Any other name, known or not, gets a ring with three dots at x 20, 32 and 44.
        p.setPen(QPen(kleur, 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 56, 56));
        p.setPen(Qt::NoPen);
        p.setBrush(kleur);
        for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(20 + i * 12, 32), 4, 4);
    }
    // Painting must be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(beeld);
}

MenuBalkItem::MenuBalkItem(MacRegelaar& regelaar, std::function<void(MenuActie)> appActie)
    : regelaar_(regelaar), appActie_(std::move(appActie)) {
    tray_.setContextMenu(&menu_);
    // Each property change only plans a refresh; the rebuild itself happens in vernieuw.
    connect(&regelaar_, &MacRegelaar::gewijzigd, this, [this](MacRegelaar::Eigenschap) { planVernieuwing(); });
    // A plain click opens the menu as well, as on a menu bar.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reden) {
        // Other activation reasons, such as a double click, do nothing here; the context menu
        // still opens on its own.
        if (reden == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
    });
    // Build the icon and menu once before showing, so the tray never shows an empty item.
    vernieuw();
    tray_.show();
}

// The flag merges any number of changes that arrive before the event loop runs into one rebuild.
void MenuBalkItem::planVernieuwing() {
    // Later, not inside the change: the change may come from an entry of this very menu.
    if (vernieuwingGepland_) return;
    vernieuwingGepland_ = true;
    QTimer::singleShot(0, this, [this]() {
        vernieuwingGepland_ = false;
        vernieuw();
    });
}

void MenuBalkItem::vernieuw() {
    // The colour is read again at each refresh, so the icon follows a palette change on the next
    // rebuild.
    QColor kleur = QApplication::palette().color(QPalette::WindowText);
    tray_.setIcon(symbool(regelaar_.menuSymbool(), kleur));
    tray_.setToolTip(QString::fromStdString(appTekst("Zegwerk: %@", {regelaar_.statusTekst()})));

    // Clearing removes the previous actions and their connections; the menu is then filled again
    // from scratch.
    menu_.clear();
    for (const MenuRegel& regel : menuInhoud(regelaar_)) {
        switch (regel.soort) {
        case MenuRegel::Soort::scheiding: menu_.addSeparator(); break;
        // Text rows are disabled actions: visible but not choosable.
        case MenuRegel::Soort::tekst: menu_.addAction(menuTekst(regel.titel))->setEnabled(false); break;
        case MenuRegel::Soort::knop:
        case MenuRegel::Soort::schakelaar: {
            QAction* actie = menu_.addAction(menuTekst(regel.titel));
            if (regel.soort == MenuRegel::Soort::schakelaar) {
                actie->setCheckable(true);
                actie->setChecked(regel.aangevinkt);
            }
            if (regel.sneltoets == MenuRegel::Sneltoets::instellingen)
                actie->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
            else if (regel.sneltoets == MenuRegel::Sneltoets::stoppen)
                actie->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
            // The row is captured by value because the list from menuInhoud is gone after the
            // loop.
            connect(actie, &QAction::triggered, this, [this, regel]() { kies(regel); });
            break;
        }
        }
    }
}

void MenuBalkItem::kies(const MenuRegel& regel) {
    // A refresh is planned after every choice, whoever handled it, because the choice may have
    // changed what the menu shows.
    if (!voerUit(regelaar_, regel) && appActie_) appActie_(regel.actie);
    planVernieuwing();
}

} // namespace zegwerk::app
