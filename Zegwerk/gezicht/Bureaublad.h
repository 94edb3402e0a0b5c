// What the desktop says about itself that the views follow: its look (dark or light), whether it asks
// for less motion, and whether a compositing manager draws translucent windows. The decisions are plain
// functions; the sources (the desktop portal, GNOME's settings, the X server's settings manager, the
// environment) feed one shared state.
#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <string>

namespace zegwerk::app {

// Everything the sources told, each absent when that source is missing or silent.
struct BureaubladSignalen {
    // The portal's org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light.
    std::optional<std::uint32_t> portaalKleurschema;
    // The portal's org.freedesktop.appearance reduced-motion: 0 no preference, 1 reduced.
    std::optional<std::uint32_t> portaalMinderBeweging;
    // GNOME's org.gnome.desktop.interface keys, through the portal or read directly.
    std::optional<std::string> gnomeKleurschema; // "default", "prefer-dark", "prefer-light"
    std::optional<std::string> gnomeGtkThema;    // "Adwaita-dark", …
    std::optional<bool> gnomeAnimaties;          // enable-animations
    // The XSETTINGS manager's Net/ThemeName: how Xfce, MATE and Cinnamon (and GNOME under X11) tell GTK
    // programs their theme.
    std::optional<std::string> xsettingsThema;
    // GTK_THEME in the environment ("Adwaita:dark"), which overrides every other theme setting of GTK.
    std::optional<std::string> gtkThemaOmgeving;
    // The Qt platform theme's palette.
    bool paletDonker = false;
    friend bool operator==(const BureaubladSignalen&, const BureaubladSignalen&) = default;
};

// Dark or light: the portal's explicit choice first, then GNOME's colour scheme, then the GTK theme that
// GTK programs of this session draw with (GTK_THEME, else the XSETTINGS manager's, else GNOME's key)
// when its name says dark, then the palette.
bool bureaubladDonker(const BureaubladSignalen& s);

// Less motion: ZEGWERK_MINDER_BEWEGING ("1" on, "0" off) overrides; else the portal's reduced-motion,
// else animations switched off on the desktop.
bool bureaubladMinderBeweging(const BureaubladSignalen& s, const char* overschrijving);

// The shape of a capsule (a rectangle with fully rounded ends), as whole pixels whose centre lies inside.
QRegion capsuleVorm(const QRectF& capsule);

// The one shared state; the views read it and follow its signal.
class Bureaublad : public QObject {
    Q_OBJECT

  public:
    static Bureaublad& gedeeld();

    bool donker() const { return donker_; }
    bool minderBeweging() const { return minderBeweging_; }
    // Whether translucent windows are drawn as such; unknown (no X server) counts as yes.
    bool samengesteld() const { return samengesteld_; }
    const BureaubladSignalen& signalen() const { return signalen_; }

    void zetSignalen(const BureaubladSignalen& s);
    void zetSamengesteld(bool samengesteld);

  signals:
    void uiterlijkGewijzigd();
    void samenstellingGewijzigd();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    Bureaublad();
    void herbereken();

    BureaubladSignalen signalen_;
    bool donker_ = false;
    bool minderBeweging_ = false;
    bool samengesteld_ = true;
};

} // namespace zegwerk::app
