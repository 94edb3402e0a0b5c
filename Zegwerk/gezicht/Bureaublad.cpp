/*
 * Turns what the desktop reports into two decisions, dark look and reduced motion, and builds the
 * pixel region of a capsule shape. One shared Bureaublad holds the latest signals and recomputes
 * both decisions whenever they change. It emits uiterlijkGewijzigd only when a decision actually
 * flips. Palette changes reach it through an application-wide event filter and take the same
 * zetSignalen path as every other source. Compositing is tracked separately, with its own signal.
 */
#include "gezicht/Bureaublad.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace zegwerk::app {

namespace {

// A window colour whose lightness is below 128 (Qt's 0–255 scale) counts as dark, e.g. 40 is dark
// and 200 is light.
bool paletIsDonker() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Lowercases byte by byte; passing each byte as unsigned char keeps bytes above 127 from reaching
// tolower as negative values.
std::string klein(std::string_view s) {
    std::string uit(s);
    std::transform(uit.begin(), uit.end(), uit.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return uit;
}

} // namespace

bool bureaubladDonker(const BureaubladSignalen& s) {
    // A portal value of 0 or any value other than 1 and 2 falls through to the later sources.
    if (s.portaalKleurschema == 1u) return true;
    if (s.portaalKleurschema == 2u) return false;
    if (s.gnomeKleurschema == "prefer-dark") return true;
    if (s.gnomeKleurschema == "prefer-light") return false;
    // The theme in effect, not every theme named somewhere: the stored GNOME key is left behind by
    // desktops that tell GTK their theme through XSETTINGS.
    const std::optional<std::string>& thema = s.gtkThemaOmgeving ? s.gtkThemaOmgeving
                                              : s.xsettingsThema ? s.xsettingsThema
                                                                 : s.gnomeGtkThema;
    if (thema) {
        // "Adwaita-dark", "Arc-Dark", "Yaru:dark", "Materia-dark-compact". A light name decides nothing:
        // KDE names its dark colour scheme's GTK theme "Breeze" and says dark through the palette.
        const std::string t = klein(*thema);
        for (std::string_view teken : {"-dark", ":dark", "_dark"})
            if (t.find(teken) != std::string::npos) return true;
    }
    return s.paletDonker;
}

bool bureaubladMinderBeweging(const BureaubladSignalen& s, const char* overschrijving) {
    // Any override other than exactly "1" or "0" (empty, "yes") is ignored and the signals decide.
    if (overschrijving && std::string_view(overschrijving) == "1") return true;
    if (overschrijving && std::string_view(overschrijving) == "0") return false;
    if (s.portaalMinderBeweging == 1u) return true;
    if (s.portaalMinderBeweging == 0u) return false;
    // Only an explicit false means less motion; an absent animations key gives false.
    return s.gnomeAnimaties == false;
}

QRegion capsuleVorm(const QRectF& capsule) {
    QRegion uit;
    if (capsule.width() <= 0 || capsule.height() <= 0) return uit;
    // Example: a 140×30 capsule at the origin gives straal 15; its top row (dy 14.5) is indented
    // about 11.16 and spans pixels 11 to 128, while the middle row spans 0 to 139.
    const double straal = std::min(capsule.width(), capsule.height()) / 2;
    const double midden = capsule.center().y();
    const int boven = int(std::floor(capsule.top()));
    const int onder = int(std::ceil(capsule.bottom()));
    // Each pixel row: the span between the two rounded ends at the row's middle.
    for (int y = boven; y < onder; ++y) {
        const double dy = std::abs(y + 0.5 - midden);
        const double halfHoogte = capsule.height() / 2;
        if (dy > halfHoogte) continue;
        // Distance from the row to the straight part; the ends bend over `straal`.
        const double buiten = std::max(0.0, dy - (halfHoogte - straal));
        const double inspring = straal - std::sqrt(std::max(0.0, straal * straal - buiten * buiten));
        // The 0.5 shifts compare pixel centres, so a pixel counts only when its centre lies inside
        // the curve.
        const int links = int(std::ceil(capsule.left() + inspring - 0.5));
        const int rechts = int(std::floor(capsule.right() - inspring - 0.5));
        if (rechts >= links) uit += QRect(links, y, rechts - links + 1, 1);
    }
    return uit;
}

// Made on the first call; its lifetime then follows the application object it parents itself to,
// if one exists.
Bureaublad& Bureaublad::gedeeld() {
    static Bureaublad* b = new Bureaublad();
    return *b;
}

Bureaublad::Bureaublad() {
    signalen_.paletDonker = paletIsDonker();
    herbereken();
    // Without an application object no palette changes are followed.
    if (auto* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        setParent(app);
    }
}

void Bureaublad::zetSignalen(const BureaubladSignalen& s) {
    // Identical signals return early, so repeated reports emit nothing.
    if (s == signalen_) return;
    signalen_ = s;
    herbereken();
}

void Bureaublad::zetSamengesteld(bool samengesteld) {
    if (samengesteld == samengesteld_) return;
    samengesteld_ = samengesteld;
    emit samenstellingGewijzigd();
}

void Bureaublad::herbereken() {
    const bool donker = bureaubladDonker(signalen_);
    const bool minder = bureaubladMinderBeweging(signalen_, std::getenv("ZEGWERK_MINDER_BEWEGING"));
    // A new set of signals that leaves both decisions unchanged stays silent.
    if (donker == donker_ && minder == minderBeweging_) return;
    donker_ = donker;
    minderBeweging_ = minder;
    emit uiterlijkGewijzigd();
}

bool Bureaublad::eventFilter(QObject* o, QEvent* e) {
    if (o == QCoreApplication::instance() && e->type() == QEvent::ApplicationPaletteChange) {
        BureaubladSignalen s = signalen_;
        s.paletDonker = paletIsDonker();
        zetSignalen(s);
    }
    // Returns false so the event still reaches the application.
    return false;
}

} // namespace zegwerk::app
