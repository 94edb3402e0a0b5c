/*
 * Maps the desktop's symbol names to SVG files in the resources and turns them into images and
 * icons. ikoonBestand looks a name up, and ikoonBeeld reads that file, puts in the colour and
 * renders it into a square image; ikoon, appIkoon and the QML provider all build on that image.
 * symbolischIkoon renders the same file onto a paint device whose engine only collects outlines,
 * then writes those outlines out as a new SVG with a widened edge path under the shape.
 * symbolischeBeelden rasterizes that SVG. Nothing here keeps state between calls, so they can come
 * in any order.
 */
#include "gezicht/Ikonen.h"

#include "gezicht/Thema.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSvgRenderer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace zegwerk::app {

namespace {

// Pairs one symbol name with the base name of its SVG file in the icon resource folder.
struct Regel {
    std::string_view symbool;
    const char* bestand;
};

// Every symbol name the desktop uses, and the icon that stands for it.
constexpr Regel tabel[] = {
    {"mic", "mic"},
    {"mic.slash", "mic-off"},
    {"waveform.circle.fill", "audio-waveform"},
    {"ellipsis.circle", "circle-ellipsis"},
    {"exclamationmark.triangle.fill", "triangle-alert"},
    {"doc.on.clipboard", "clipboard-copy"},
    {"info.circle", "info"},
    {"minus.circle", "circle-minus"},
    {"chevron.up.chevron.down", "chevrons-up-down"},
    {"checkmark", "check"},
    {"checkmark.circle.fill", "circle-check"},
    {"slider.horizontal.3", "sliders-horizontal"},
    {"sparkles", "sparkles"},
    {"text.book.closed", "book-text"},
    {"checkmark.shield", "shield-check"},
    {"list.bullet", "list"},
    {"questionmark.bubble", "message-circle-question-mark"},
};

} // namespace

// Linear search in which the first exact match wins: "checkmark" yields
// ":/zegwerk/gezicht/ikonen/check.svg", while "checkmark.circle" finds nothing.
std::optional<QString> ikoonBestand(std::string_view symbool) {
    for (const Regel& r : tabel)
        if (r.symbool == symbool) return QStringLiteral(":/zegwerk/gezicht/ikonen/%1.svg").arg(r.bestand);
    return std::nullopt;
}

QImage ikoonBeeld(std::string_view symbool, const QColor& kleur, int pixels) {
    auto pad = ikoonBestand(symbool);
    // A null image also results from a non-positive size, an unreadable file or SVG the renderer
    // rejects.
    if (!pad || pixels <= 0) return {};
    QFile f(*pad);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The set draws with the text colour; the renderer needs it spelled out.
    QByteArray svg = f.readAll();
    // HexRgb drops the alpha, so the colour's transparency is applied separately below, through
    // the painter's opacity.
    svg.replace("currentColor", kleur.name(QColor::HexRgb).toLatin1());
    QSvgRenderer tekenaar(svg);
    if (!tekenaar.isValid()) return {};
    // Premultiplied ARGB with a transparent fill keeps everything outside the drawing see-through.
    // render() without a target rect scales the view box to the whole square.
    QImage beeld(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    beeld.fill(Qt::transparent);
    QPainter p(&beeld);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(kleur.alphaF());
    tekenaar.render(&p);
    return beeld;
}

// Collects one pixmap per common size so QIcon can pick a sharp one. A size whose image comes back
// null is skipped, so an unknown name yields an empty icon.
QIcon ikoon(std::string_view symbool, const QColor& kleur) {
    QIcon uit;
    for (int px : {16, 22, 24, 32, 48, 64}) {
        QImage b = ikoonBeeld(symbool, kleur, px);
        if (!b.isNull()) uit.addPixmap(QPixmap::fromImage(b));
    }
    return uit;
}

namespace {

// Catches what the SVG renderer draws as outlines instead of pixels: every stroke widened by its pen,
// every fill as it is, in the coordinates of the icon's view box.
class Vormvanger : public QPaintEngine {
  public:
    // Claiming every feature means QPainter emulates nothing and hands shapes straight to this
    // engine.
    Vormvanger() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // The union of everything drawn so far, already mapped by each call's transform.
    QPainterPath vorm;

    // The other overrides do nothing, because only shapes matter. Pen, brush and transform are
    // read from state when a shape arrives, and pixmaps are dropped.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }
    // Turns the point list into a path. Polyline mode stays open, so only its stroke adds
    // anything; the other modes are closed. Both then go through drawPath like any shape.
    void drawPolygon(const QPointF* punten, int aantal, PolygonDrawMode modus) override {
        if (aantal < 1) return;
        QPainterPath pad(punten[0]);
        for (int i = 1; i < aantal; ++i)
            pad.lineTo(punten[i]);
        if (modus != PolylineMode) pad.closeSubpath();
        drawPath(pad);
    }
    // A fill adds the path itself, and a stroke adds the outline that QPainterPathStroker builds
    // from the current pen, so the pen width ends up in the shape.
    void drawPath(const QPainterPath& pad) override {
        const QTransform t = state->transform();
        // Each shape is joined by its own fill rule, so overlapping strokes never cancel out.
        if (state->brush().style() != Qt::NoBrush) vorm = vorm.united(t.map(pad));
        if (state->pen().style() != Qt::NoPen)
            vorm = vorm.united(t.map(QPainterPathStroker(state->pen()).createStroke(pad)));
    }
};

// A square paint device of maat pixels at 96 dpi whose only engine is the collector, so a QPainter
// opened on it records outlines rather than pixels.
class Vormdoek : public QPaintDevice {
  public:
    explicit Vormdoek(int maat) : maat_(maat) {}
    // The interface makes this const while drawing changes the engine, hence the mutable member.
    QPaintEngine* paintEngine() const override { return &vanger_; }
    Vormvanger& vanger() { return vanger_; }

  protected:
    // Reports just enough geometry for QPainter to begin; any metric not listed reads as 0.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return maat_;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

  private:
    int maat_;
    mutable Vormvanger vanger_;
};

// Formats a coordinate with at most three decimals and strips trailing zeros and a bare point:
// 12.500 becomes "12.5" and 3.000 becomes "3". For -0.0004, "-0.000" shrinks to "-0" and then
// becomes "0". The contains('.') check keeps integer parts such as "10" intact.
QString getal(qreal v) {
    QString t = QString::number(v, 'f', 3);
    while (t.contains('.') && (t.endsWith('0') || t.endsWith('.')))
        t.chop(1);
    return t == "-0" ? "0" : t;
}

// Writes a QPainterPath as SVG path data. Every moveTo after the first closes the previous subpath
// with Z, and a final Z closes the last one, so all subpaths come out closed. A curveTo element is
// followed by two data elements, the second control point and the end point; they are written
// together and skipped by advancing i.
QString padData(const QPainterPath& pad) {
    QString d;
    for (int i = 0; i < pad.elementCount(); ++i) {
        const QPainterPath::Element e = pad.elementAt(i);
        if (e.isMoveTo()) {
            if (i > 0) d += "Z";
            d += "M" + getal(e.x) + " " + getal(e.y);
        } else if (e.isLineTo()) {
            d += "L" + getal(e.x) + " " + getal(e.y);
        } else if (e.isCurveTo() && i + 2 < pad.elementCount()) {
            const QPainterPath::Element c2 = pad.elementAt(i + 1), eind = pad.elementAt(i + 2);
            d += "C" + getal(e.x) + " " + getal(e.y) + " " + getal(c2.x) + " " + getal(c2.y) + " " +
                 getal(eind.x) + " " + getal(eind.y);
            i += 2;
        }
    }
    if (!d.isEmpty()) d += "Z";
    return d;
}

} // namespace

QColor randKleur(const QColor& kleur) {
    const Rgba licht = kitKleur(KitKleur::tekst, true), donker = kitKleur(KitKleur::tekst, false);
    // Only the RGB channels take part in the contrast, and a tie picks the light colour.
    const Rgba k{kleur.redF(), kleur.greenF(), kleur.blueF()};
    return (contrastVerhouding(licht, k) >= contrastVerhouding(donker, k) ? licht : donker).qkleur();
}

QByteArray symbolischIkoon(std::string_view symbool, const QColor& standaard) {
    auto pad = ikoonBestand(symbool);
    if (!pad) return {};
    QFile f(*pad);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bron = f.readAll();
    QSvgRenderer tekenaar(bron);
    if (!tekenaar.isValid()) return {};
    const QRectF vak = tekenaar.viewBoxF();
    // The device is as large as the view box's longer side, rounded up. Rendering into a rect at
    // the origin with the view box's size keeps coordinates in view-box units: a 24 × 24 box gives
    // a 24-pixel device and outlines within 0…24.
    Vormdoek doek(int(std::ceil(std::max(vak.width(), vak.height()))));
    {
        // The painter lives in its own scope, so it has ended before the collected shape is read.
        QPainter p(&doek);
        tekenaar.render(&p, QRectF(QPointF(0, 0), vak.size()));
    }
    const QPainterPath& vorm = doek.vanger().vorm;
    // Nothing filled or stroked means no icon.
    if (vorm.isEmpty()) return {};
    // The edge: the shape widened on every side, under it.
    QPainterPathStroker rand;
    // A stroke of width 2·symboolRand reaches symboolRand beyond the outline on each side. Uniting
    // it with the shape and simplifying gives one filled edge shape that covers the shape's
    // interior as well.
    rand.setWidth(2 * symboolRand);
    rand.setJoinStyle(Qt::RoundJoin);
    rand.setCapStyle(Qt::RoundCap);
    const QPainterPath randVorm = rand.createStroke(vorm).united(vorm).simplified();
    // The set's licence line goes along with what is made from it.
    const QByteArray licentie = bron.startsWith("<!--") ? bron.left(bron.indexOf("-->") + 3) + "\n" : "";
    // GTK (the panels of Xfce and MATE) colours a symbolic icon by including it in an SVG of its own that
    // fills every shape with the panel's text colour: there, and only there, the file's root is inside
    // another svg element, and the edge is left out. A Qt host draws the file as it is, edge and all;
    // Plasma gives the edge its background colour.
    const QString svg =
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n"
            "<defs><style type=\"text/css\" id=\"current-color-scheme\">"
            ".ColorScheme-Text { color:%3; } .ColorScheme-Background { color:%4; }</style>\n"
            "<style type=\"text/css\">svg svg .rand { display:none; }</style></defs>\n"
            "<path class=\"ColorScheme-Background rand\" fill=\"currentColor\"%5 d=\"%6\"/>\n"
            "<path class=\"ColorScheme-Text\" fill=\"currentColor\"%7 d=\"%8\"/>\n"
            "</svg>\n")
            .arg(getal(vak.width()), getal(vak.height()), standaard.name(QColor::HexRgb),
                 randKleur(standaard).name(QColor::HexRgb),
                 randVorm.fillRule() == Qt::OddEvenFill ? " fill-rule=\"evenodd\"" : "", padData(randVorm),
                 vorm.fillRule() == Qt::OddEvenFill ? " fill-rule=\"evenodd\"" : "", padData(vorm));
    // The licence comment, when the source had one, goes before the svg element.
    return licentie + svg.toUtf8();
}

// An unknown name gives an empty byte array, which the renderer rejects, so the result is an empty
// icon.
QIcon symbolischeBeelden(std::string_view symbool, const QColor& standaard) {
    QSvgRenderer tekenaar(symbolischIkoon(symbool, standaard));
    if (!tekenaar.isValid()) return {};
    QIcon uit;
    for (int px : {16, 22, 24, 32, 48}) {
        QImage beeld(px, px, QImage::Format_ARGB32_Premultiplied);
        beeld.fill(Qt::transparent);
        QPainter p(&beeld);
        p.setRenderHint(QPainter::Antialiasing);
        tekenaar.render(&p);
        // The painter is ended before the image is copied into a pixmap.
        p.end();
        uit.addPixmap(QPixmap::fromImage(beeld));
    }
    return uit;
}

QIcon appIkoon() {
    QIcon uit;
    const QColor tegel = kitKleur(KitKleur::tekst, false).qkleur();
    const QColor teken = kitKleur(KitKleur::tekst, true).qkleur();
    const QColor punt = kitKleur(KitKleur::rood, true).qkleur();
    for (int px : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage beeld(px, px, QImage::Format_ARGB32_Premultiplied);
        beeld.fill(Qt::transparent);
        QPainter p(&beeld);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tegel);
        // The corner radius is 22% of the side, e.g. 7.04 at 32 px.
        p.drawRoundedRect(QRectF(0, 0, px, px), px * 0.22, px * 0.22);
        // The microphone takes 64% of the side and is centred. At 32 px, symbool = lround(20.48) =
        // 20 and rand = (32 − 20) / 2 = 6.
        const int symbool = int(std::lround(px * 0.64));
        const int rand = (px - symbool) / 2;
        p.drawImage(QPoint(rand, rand), ikoonBeeld("mic", teken, symbool));
        // The dot is at least 3 px across, otherwise 17% of the side, and its lower right corner
        // sits at 92% of the side. At 16 px, d = max(3, 2.72) = 3 and the dot spans 11.72…14.72.
        const qreal d = std::max(3.0, px * 0.17);
        p.setBrush(punt);
        p.drawEllipse(QRectF(px * 0.92 - d, px * 0.92 - d, d, d));
        p.end();
        uit.addPixmap(QPixmap::fromImage(beeld));
    }
    return uit;
}

// Splits the id at the first '?'. The part before is the symbol name; the part after is a query
// whose kleur item is parsed as a colour, with black for a missing or invalid one. The larger
// requested side sets the size, or 24 when none was requested: "mic?kleur=#ff0000" at 0×0 gives a
// 24-pixel red microphone. An unknown name gives a null image and a null reported size.
QImage IkoonLeverancier::requestImage(const QString& id, QSize* grootte, const QSize& gevraagd) {
    const QString naam = id.section('?', 0, 0);
    const QUrlQuery vraag(id.section('?', 1));
    QColor kleur(vraag.queryItemValue("kleur"));
    if (!kleur.isValid()) kleur = Qt::black;
    int px = std::max(gevraagd.width(), gevraagd.height());
    if (px <= 0) px = 24;
    QImage beeld = ikoonBeeld(naam.toStdString(), kleur, px);
    if (grootte) *grootte = beeld.size();
    return beeld;
}

} // namespace zegwerk::app
