#include "platform/Systeemvakitem.h"

#include "Opslag/Constanten.h"
#include "Regelaar/Teksten.h"
#include "gezicht/Ikonen.h"
#include "platform/Sessie.h"
#include "platform/StatusNotifier.h"

#include "gezicht/Bureaublad.h"
#include "gezicht/Thema.h"

#include <QApplication>
#include <QCursor>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <map>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zegwerk::app {

namespace {

// Menu texts take '&' as a mnemonic marker; a dictated '&' must show as itself.
QString menuTekst(const std::string& s) {
    return QString::fromStdString(s).replace('&', "&&");
}

// Where the pointer is; none where the display server does not tell (a Wayland session, whose pointer
// the X server sees only over its own windows).
std::optional<QPoint> wijzerPlek() {
    static const bool wayland = bepaalSessie(SessieOmgeving::uitOmgeving()) == Sessiesoort::wayland;
    if (QGuiApplication::platformName() != "xcb" || wayland) return std::nullopt;
    return QCursor::pos();
}

// Asked of the bus itself, which answers at once, within a bound all the same.
bool wachterAanwezig(const QDBusConnection& bus) {
    QDBusMessage vraag = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "NameHasOwner");
    vraag << QString(sniWachter);
    const QDBusMessage antwoord = bus.call(vraag, QDBus::Block, 1000);
    return antwoord.type() == QDBusMessage::ReplyMessage && antwoord.arguments().value(0).toBool();
}

} // namespace

QColor systeemvakKleur(const SysteemvakOmgeving& o) {
    const Rgba licht = kitKleur(KitKleur::tekst, true);
    const Rgba donker = kitKleur(KitKleur::tekst, false);
    if (o.hostVoorgrond && o.hostVoorgrond->isValid()) return *o.hostVoorgrond;
    if (o.paneelAchtergrond && o.paneelAchtergrond->isValid()) {
        const QColor& p = *o.paneelAchtergrond;
        const Rgba paneel{p.redF(), p.greenF(), p.blueF()};
        return (contrastVerhouding(licht, paneel) >= contrastVerhouding(donker, paneel) ? licht : donker)
            .qkleur();
    }
    return (o.bureaubladDonker || o.altijdDonkerPaneel ? licht : donker).qkleur();
}

std::optional<QColor> systeemvakHostVoorgrond() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* dpy = x11 ? x11->display() : nullptr;
    if (!dpy) return std::nullopt;
    const QByteArray selectie = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(dpy));
    const Window host = XGetSelectionOwner(dpy, XInternAtom(dpy, selectie.constData(), False));
    if (host == 0) return std::nullopt;
    // Twelve cardinals: foreground, error, warning and success, each red, green and blue in 0…65535.
    Atom type = 0;
    int formaat = 0;
    unsigned long aantal = 0, rest = 0;
    unsigned char* data = nullptr;
    std::optional<QColor> uit;
    if (XGetWindowProperty(dpy, host, XInternAtom(dpy, "_NET_SYSTEM_TRAY_COLORS", False), 0, 12, False,
                           XA_CARDINAL, &type, &formaat, &aantal, &rest, &data) == Success &&
        data && formaat == 32 && aantal >= 3) {
        const auto* w = reinterpret_cast<const unsigned long*>(data);
        uit = QColor::fromRgba64(quint16(w[0]), quint16(w[1]), quint16(w[2]));
    }
    if (data) XFree(data);
    return uit;
}

std::optional<QColor> paneelKleurRond(const QRect& icoon) {
    if (!icoon.isValid()) return std::nullopt;
    QScreen* scherm = QGuiApplication::screenAt(icoon.center());
    if (!scherm) return std::nullopt;
    // The corners, where the symbol leaves the panel showing through.
    const QImage beeld = scherm->grabWindow(0, icoon.x(), icoon.y(), icoon.width(), icoon.height()).toImage();
    if (beeld.isNull()) return std::nullopt;
    std::map<QRgb, int> tellingen;
    for (QPoint p : {QPoint(0, 0), QPoint(beeld.width() - 1, 0), QPoint(0, beeld.height() - 1),
                     QPoint(beeld.width() - 1, beeld.height() - 1)})
        ++tellingen[beeld.pixel(p) | 0xff000000u];
    for (const auto& [kleur, aantal] : tellingen)
        if (aantal >= 3) return QColor(kleur);
    return std::nullopt;
}

QPoint trayMenuPlek(QPoint host, std::optional<QPoint> wijzer) {
    // About the size of a panel with its icon: a host that names the icon's corner or the panel's edge
    // is still taken at its word.
    constexpr int dichtbij = 64;
    if (!wijzer) return host;
    const QPoint verschil = host - *wijzer;
    return std::abs(verschil.x()) <= dichtbij && std::abs(verschil.y()) <= dichtbij ? host : *wijzer;
}

QIcon Systeemvakitem::symbool(const std::string& naam, const QColor& kleur) {
    QIcon beeld = ikoon(naam, kleur);
    return beeld.isNull() ? ikoon("mic", kleur) : beeld;
}

Systeemvakitem::Systeemvakitem(Regelaar& regelaar, std::function<void(MenuActie)> appActie,
                               QDBusConnection bus)
    : regelaar_(regelaar), appActie_(std::move(appActie)), bus_(std::move(bus)) {
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap) { planVernieuwing(); });
    volgWachter();
    if (!sni_) maakTray();
    vernieuw();
    if (tray_) tray_->show();
    // The look can change, and the host places the icon only after it is shown: look again then.
    connect(&Bureaublad::gedeeld(), &Bureaublad::uiterlijkGewijzigd, this, &Systeemvakitem::planVernieuwing);
    QTimer::singleShot(1000, this, &Systeemvakitem::planVernieuwing);
}

Systeemvakitem::~Systeemvakitem() = default;

void Systeemvakitem::volgWachter() {
    if (!bus_.isConnected()) return;
    // A panel that starts after us (as at login) takes the icon over D-Bus from then on.
    wachter_ = new QDBusServiceWatcher(sniWachter, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(wachter_, &QDBusServiceWatcher::serviceRegistered, this, &Systeemvakitem::neemSni);
    if (wachterAanwezig(bus_)) neemSni();
}

void Systeemvakitem::zetBus(QDBusConnection bus) {
    // The old item's name and objects went with the old connection; the host saw its name go.
    sni_.reset();
    delete wachter_;
    wachter_ = nullptr;
    bus_ = std::move(bus);
    volgWachter();
    // No watcher on the new connection: the embedded icon, as at start.
    if (!sni_ && !tray_) {
        maakTray();
        icoonNaam_.clear();
        vernieuw();
        tray_->show();
    }
}

void Systeemvakitem::maakTray() {
    tray_ = std::make_unique<QSystemTrayIcon>();
    // Qt's menu for an embedded icon; a host over D-Bus gets the same entries as data.
    tray_->setContextMenu(&menu_);
    // A plain click opens the menu as well, as on a menu bar.
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reden) {
        if (reden == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
    });
}

void Systeemvakitem::neemSni() {
    // Once: the item announces itself again to a watcher that restarts.
    if (sni_) return;
    if (const auto map = mappen::runtimeMap()) {
        // A folder named "icons", as hosts expect of an icon folder.
        const QString pad = QString::fromStdString((*map / "icons").string());
        if (QDir().mkpath(pad)) iconenMap_ = pad;
    }
    auto toonMenu = [this](QPoint plek) {
        // Asked for again while it is up (a burst of requests): it is up already.
        if (!menu_.isVisible()) menu_.popup(trayMenuPlek(plek, wijzerPlek()));
    };
    sni_ = std::make_unique<StatusNotifierItem>(
        bus_, iconenMap_,
        StatusNotifierItem::Onderdelen{.kies = [this](const MenuRegel& regel) { kies(regel); },
                                       .toonMenu = toonMenu});
    tray_.reset();
    // Drawn again for the host, and perhaps in another colour now that no panel can be seen.
    icoonNaam_.clear();
    planVernieuwing();
}

QString Systeemvakitem::sniIcoon(const std::string& naam, const QColor& kleur) {
    if (iconenMap_.isEmpty()) return {};
    const std::string symbool = ikoonBestand(naam) ? naam : "mic";
    // One file per symbol and colours, so a host that keeps icons by name never shows a stale one.
    const QString icoon =
        QStringLiteral("zegwerk-%1-%2-%3-symbolic")
            .arg(QFileInfo(*ikoonBestand(symbool)).baseName(), kleur.name(QColor::HexRgb).mid(1),
                 randKleur(kleur).name(QColor::HexRgb).mid(1));
    if (geschreven_.count(icoon)) return icoon;
    QSaveFile f(iconenMap_ + "/" + icoon + ".svg");
    if (!f.open(QIODevice::WriteOnly) || f.write(symbolischIkoon(symbool, kleur)) < 0 || !f.commit())
        return {};
    geschreven_.insert(icoon);
    return icoon;
}

QColor Systeemvakitem::icoonKleur() const {
    SysteemvakOmgeving o;
    o.bureaubladDonker = Bureaublad::gedeeld().donker();
    o.altijdDonkerPaneel = qgetenv("XDG_CURRENT_DESKTOP").contains("GNOME");
    // A host over D-Bus draws the icon where we cannot see; an XEmbed host beside it is not the one.
    if (!sni_ && QGuiApplication::platformName() == "xcb") {
        o.hostVoorgrond = systeemvakHostVoorgrond();
        // Only an embedded icon has a place on screen; a host over D-Bus draws it where we cannot see.
        if (!o.hostVoorgrond && tray_) o.paneelAchtergrond = paneelKleurRond(tray_->geometry());
    }
    return systeemvakKleur(o);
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
    const QColor kleur = icoonKleur();
    const std::string naam = regelaar_.menuSymbool();
    if (kleur != icoonKleur_ || naam != icoonNaam_) {
        icoonKleur_ = kleur;
        icoonNaam_ = naam;
        // The embedded icon takes the panel's own colours; a host over D-Bus draws where we cannot see,
        // so its pictures carry the edge that stands out on any panel.
        if (tray_) tray_->setIcon(symbool(naam, kleur));
        if (sni_) {
            const QIcon beelden = symbolischeBeelden(ikoonBestand(naam) ? naam : "mic", kleur);
            sni_->zetIcoon(sniIcoon(naam, kleur), beelden);
        }
    }
    const QString tip = QString::fromStdString(appTekst("Zegwerk: %@", {regelaar_.statusTekst()}));
    if (tray_) tray_->setToolTip(tip);
    if (sni_) sni_->zetTooltip(tip);

    const std::vector<MenuRegel> regels = menuInhoud(regelaar_);
    if (sni_) sni_->zetMenu(regels);
    menu_.clear();
    for (const MenuRegel& regel : regels) {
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
