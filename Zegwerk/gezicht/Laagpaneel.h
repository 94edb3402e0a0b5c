// Panels as layer surfaces, where Qt runs on Wayland and the compositor offers the layer shell (sway and
// other wlroots compositors, KWin, Hyprland): above the windows at their own place, never focused and
// never part of the window layout. Qt gives such a window no shell role; the role is given here, on
// Qt's own connection, after the window's surface is made and before Qt draws into it.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

class QScreen;
class QWindow;
struct wl_output;
struct zwlr_layer_surface_v1;

namespace zegwerk::app {

// The layer shell's anchor bits and the margins that put `frame` where it lies on the visible area:
// centred on an axis where it is centred there (to a pixel), else at its distance from the nearer edge.
// The compositor measures from the area its own panels leave free.
inline constexpr uint32_t laagAnkerBoven = 1, laagAnkerOnder = 2, laagAnkerLinks = 4, laagAnkerRechts = 8;
struct LaagPlaats {
    uint32_t ankers = 0;
    QMargins marges;
    bool operator==(const LaagPlaats&) const = default;
};
LaagPlaats laagPlaats(const QRect& frame, const QRect& zichtbaar);

// Whether panels become layer surfaces in this process: Qt on Wayland and a compositor with the layer
// shell. The first call asks the compositor.
bool laagpanelen();

class Laagpaneel : public QObject {
  public:
    enum class Invoer { muis, geen };
    // Null when panels are no layer surfaces here. `soort` names the surface for the compositor's rules;
    // with Invoer::geen every click goes through to what lies below.
    static std::unique_ptr<Laagpaneel> maak(QWindow& venster, const QString& soort, Invoer invoer);
    ~Laagpaneel() override;

    // The panel's place and size, in the screen coordinates of Qt's screens. The window's own geometry
    // keeps only the size: Qt places no window on Wayland.
    void zetFrame(const QRect& frame);
    const QRect& frame() const { return frame_; }
    // A shown panel appears once the compositor has placed it; showing again does nothing.
    void toon();
    void verberg();
    // Placed by the compositor and shown.
    bool geplaatst() const { return geplaatst_; }

    // For the surface's listener.
    void configureer(uint32_t volgnummer);
    void gesloten();

  private:
    Laagpaneel(QWindow& venster, const QString& soort, Invoer invoer);
    void zetStaat(QScreen* scherm);
    void laatLos();

    QWindow& venster_;
    QByteArray soort_;
    Invoer invoer_;
    QRect frame_;
    zwlr_layer_surface_v1* laag_ = nullptr;
    wl_output* uitvoer_ = nullptr;
    bool geplaatst_ = false;
};

} // namespace zegwerk::app
