#include "gezicht/Ikonen.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace zegwerk::app {

namespace {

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

std::optional<QString> ikoonBestand(std::string_view symbool) {
    for (const Regel& r : tabel)
        if (r.symbool == symbool) return QStringLiteral(":/zegwerk/gezicht/ikonen/%1.svg").arg(r.bestand);
    return std::nullopt;
}

QImage ikoonBeeld(std::string_view symbool, const QColor& kleur, int pixels) {
    auto pad = ikoonBestand(symbool);
    if (!pad || pixels <= 0) return {};
    QFile f(*pad);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The set draws with the text colour; the renderer needs it spelled out.
    QByteArray svg = f.readAll();
    svg.replace("currentColor", kleur.name(QColor::HexRgb).toLatin1());
    QSvgRenderer tekenaar(svg);
    if (!tekenaar.isValid()) return {};
    QImage beeld(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    beeld.fill(Qt::transparent);
    QPainter p(&beeld);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(kleur.alphaF());
    tekenaar.render(&p);
    return beeld;
}

QIcon ikoon(std::string_view symbool, const QColor& kleur) {
    QIcon uit;
    for (int px : {16, 22, 24, 32, 48, 64}) {
        QImage b = ikoonBeeld(symbool, kleur, px);
        if (!b.isNull()) uit.addPixmap(QPixmap::fromImage(b));
    }
    return uit;
}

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
