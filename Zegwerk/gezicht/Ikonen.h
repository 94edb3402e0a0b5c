// The system symbols the views and the tray name, drawn from one kept SVG icon set (lucide, ISC) in
// the resources. The icons are line drawings in one colour, given when drawn.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace zegwerk::app {

// The resource path of a symbol's file, or none for a name outside the table.
std::optional<QString> ikoonBestand(std::string_view symbool);
// The symbol drawn in one colour, square, `pixels` wide; a null image for an unknown name.
QImage ikoonBeeld(std::string_view symbool, const QColor& kleur, int pixels);
QIcon ikoon(std::string_view symbool, const QColor& kleur);

// How far the edge of a symbolic icon reaches beyond its shape, in the units of the 24-unit view box.
inline constexpr double symboolRand = 2;
// The edge's colour: whichever of the light and dark text colours stands out more against `kleur`.
QColor randKleur(const QColor& kleur);
// The symbol as a symbolic icon that a tray host colours itself: the strokes widened into one filled
// outline (hosts that draw symbolic icons fill every shape with their text colour), marked with the
// text colour class of the desktop's colour scheme, and drawn in `standaard` by a host that colours
// nothing. Such a host gets an edge of the opposite colour around it as well, so the symbol stands out
// on a dark and on a light panel; a host that colours the icon leaves the edge out. Empty for an
// unknown name.
QByteArray symbolischIkoon(std::string_view symbool, const QColor& standaard);
// That icon drawn as it is, edge and all, in the sizes a tray host picks from; for hosts that take
// pictures instead of a name.
QIcon symbolischeBeelden(std::string_view symbool, const QColor& standaard);
// The application's own icon: the microphone on the brand's dark tile, with the red dot of the word
// mark; for the window list, the taskbar and window cycling.
QIcon appIkoon();

// For QML: "image://zegwerkikoon/<symbol>?kleur=<#rrggbb>"; the requested size sets the pixels.
class IkoonLeverancier : public QQuickImageProvider {
  public:
    IkoonLeverancier() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* grootte, const QSize& gevraagd) override;
};

} // namespace zegwerk::app
