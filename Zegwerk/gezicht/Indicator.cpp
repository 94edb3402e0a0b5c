/*
 * Decides what the recording indicator shows and drives its edge glow. Free functions turn the
 * controller's state into the content kind, the status text, the panel's frame and a 0…1 level.
 * The glow images are painted from a conical gradient and masks, then handed to QML by
 * GloedLeverancier under the addresses ZijGloed::bron builds. IndicatorModel recomputes everything
 * in werkBij when the controller signals a change or visibility flips, and pushes the result into
 * the waveform and the glow. Opnameindicator creates, places, shows and hides the platform panel.
 */
#include "gezicht/Indicator.h"

#include "Opslag/Stijlen.h"
#include "Regelaar/Afbreken.h"
#include "Regelaar/Poorten.h"
#include "Regelaar/Teksten.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zegwerk::app {

bool indicatorVerbergt(bool toonBalk, bool heeftMelding) {
    return toonBalk && !heeftMelding;
}

// A message wins only while the controller is idle (klaar). Otherwise a bar that is on means no
// content, and every other case shows the status. A message during recording with the bar off
// therefore still gives status.
IndicatorInhoud indicatorInhoud(bool toonBalk, bool heeftMelding, Regelaar::Toestand toestand) {
    if (heeftMelding && toestand == Regelaar::Toestand::klaar) return IndicatorInhoud::melding;
    if (toonBalk) return IndicatorInhoud::niets;
    return IndicatorInhoud::status;
}

// Idle has no text, and recording adds the active style's name after the translated prefix.
std::string indicatorStatusTekst(Regelaar::Toestand toestand, Stijl stijl) {
    switch (toestand) {
    case Regelaar::Toestand::klaar:
        return {};
    case Regelaar::Toestand::neemtOp:
        return appTekst("Luistert · ") + stijl::naam(stijl);
    case Regelaar::Toestand::verwerken:
        return appTekst("Verwerken…");
    }
    // Reached only for a value outside the listed cases.
    return {};
}

// For a visible area at (0,0) of 1920 × 1040, x = 960 − 190 = 770 and y = 1040 − 24 − 72 = 944.
QRect indicatorRechthoek(const QRect& zichtbaar) {
    const int x = zichtbaar.x() + zichtbaar.width() / 2 - indicatorPaneel.width() / 2;
    const int y = zichtbaar.y() + zichtbaar.height() - 24 - indicatorPaneel.height();
    return {QPoint(x, y), indicatorPaneel};
}

float opnameNiveau(const Regelaar& regelaar) {
    Opnemer* opnemer = regelaar.opnemer();
    return opnemer ? float(niveauUitDb(opnemer->niveau())) : 0.0f;
}

// The rectangle is inset by 0.75, half the 1.5-point pen, so the stroke stays inside w × h, and
// the radius makes the short sides fully round. The end fraction is 0.7·h/w capped at 0.45, with w
// below 1 counted as 1. A 300 × 60 capsule gives a 298.5 × 58.5 rectangle, radius 29.25 and
// fraction 0.14.
GloedOmtrek gloedOmtrek(double w, double h) {
    GloedOmtrek o;
    o.rechthoek = QRectF(0.75, 0.75, w - 1.5, h - 1.5);
    o.straal = std::max(0.0, std::min(o.rechthoek.width(), o.rechthoek.height()) / 2);
    o.eindFractie = std::min(0.45, 0.5 * h * 1.4 / std::max(w, 1.0));
    return o;
}

namespace {

// The glow's colours, the same in both looks; the last repeats the first so the circle closes.
QConicalGradient kegel(double w, double h) {
    // Centred on the capsule, with the start angle at 90°, the top.
    QConicalGradient g(QPointF(w / 2, h / 2), 90);
    const QColor kleuren[] = {QColor(226, 49, 41), QColor(255, 122, 89), QColor(255, 179, 107),
                              QColor(255, 143, 177), QColor(226, 49, 41)};
    // Clockwise from the top: the gradient itself runs the other way.
    for (int i = 0; i < 5; ++i)
        g.setColorAt(1 - i / 4.0, kleuren[i]);
    return g;
}

// The device pixels are w × h times the scale, truncated. A side that comes out as zero or less
// gives a null image, which the callers pass on.
QImage leegBeeld(double w, double h, double schaal) {
    const int pw = int(w * schaal), ph = int(h * schaal);
    if (pw <= 0 || ph <= 0) return {};
    QImage beeld(pw, ph, QImage::Format_ARGB32_Premultiplied);
    beeld.fill(Qt::transparent);
    return beeld;
}

// Keeps the two ends (fading over the end fraction) and the middle band of the height.
void maskeerEindenEnMidden(QPainter& p, double w, double h) {
    // DestinationIn scales the existing pixels by each gradient's alpha, so the two fills
    // multiply. A pixel survives only near an end horizontally and within the 32–68% band
    // vertically, fading softly outside. The gradients are in capsule units, so the caller's scale
    // must still be set.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    const double f = gloedOmtrek(w, h).eindFractie;
    QLinearGradient horizontaal(0, 0, w, 0);
    horizontaal.setColorAt(0, Qt::black);
    horizontaal.setColorAt(f, Qt::transparent);
    horizontaal.setColorAt(1 - f, Qt::transparent);
    horizontaal.setColorAt(1, Qt::black);
    p.fillRect(QRectF(0, 0, w, h), horizontaal);
    QLinearGradient verticaal(0, 0, 0, h);
    verticaal.setColorAt(0, Qt::transparent);
    verticaal.setColorAt(0.32, Qt::black);
    verticaal.setColorAt(0.68, Qt::black);
    verticaal.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(0, 0, w, h), verticaal);
}

} // namespace

QImage tekenGloedLijn(double w, double h, double schaal) {
    QImage beeld = leegBeeld(w, h, schaal);
    if (beeld.isNull()) return beeld;
    QPainter p(&beeld);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(schaal, schaal);
    const GloedOmtrek o = gloedOmtrek(w, h);
    // A 1.5-point stroke along the outline, coloured by the conical gradient.
    p.setPen(QPen(QBrush(kegel(w, h)), 1.5));
    p.drawRoundedRect(o.rechthoek, o.straal, o.straal);
    maskeerEindenEnMidden(p, w, h);
    return beeld;
}

QImage tekenGloedRingen(double w, double h, double schaal) {
    QImage ringen = leegBeeld(w, h, schaal);
    if (ringen.isNull()) return ringen;
    {
        // Ten concentric 1-point rings, strongest at the edge.
        QPainter p(&ringen);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(schaal, schaal);
        for (int i = 0; i < 10; ++i) {
            // Ring i is inset by i + 0.5, so its 1-point pen covers the band from i to i + 1;
            // rings with no area left on a small capsule are skipped. Alpha falls off as
            // 0.8·e^(−i/3.2): 0.8 at the edge, about 0.31 at i = 3 and about 0.05 at i = 9.
            QRectF r = QRectF(0, 0, w, h).adjusted(i + 0.5, i + 0.5, -(i + 0.5), -(i + 0.5));
            if (r.width() <= 0 || r.height() <= 0) continue;
            const double straal = std::max(0.0, std::min(r.width(), r.height()) / 2);
            p.setPen(QPen(QColor::fromRgbF(0, 0, 0, float(0.8 * std::exp(-i / 3.2))), 1));
            p.drawRoundedRect(r, straal, straal);
        }
    }
    // The gradient fills a second image. Drawing the rings onto it with DestinationIn keeps the
    // colour only where the rings have alpha, and at their strength.
    QImage beeld = leegBeeld(w, h, schaal);
    QPainter p(&beeld);
    p.scale(schaal, schaal);
    p.fillRect(QRectF(0, 0, w, h), kegel(w, h));
    // The ring image is already in device pixels, so it is drawn without the scale. The scale
    // returns afterwards for the masks, which work in capsule units.
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, ringen);
    p.scale(schaal, schaal);
    maskeerEindenEnMidden(p, w, h);
    return beeld;
}

ZijGloed::ZijGloed(Planner& planner, QObject* ouder) : QObject(ouder), planner_(planner) {}

ZijGloed::~ZijGloed() = default;

void ZijGloed::zetNiveauBron(std::function<float()> bron) {
    // The timer is rebuilt only when a source appears or goes away; swapping one source for
    // another keeps the running timer.
    const bool wissel = bool(bron) != bool(niveauBron_);
    niveauBron_ = std::move(bron);
    if (wissel) werkAdemTimerBij();
}

// Only the opacity signal follows, since the strength only scales gloedDekking.
void ZijGloed::zetSterkte(float sterkte) {
    if (sterkte == sterkte_) return;
    sterkte_ = sterkte;
    emit dekkingGewijzigd();
}

void ZijGloed::zetBewegingBeperkt(bool beperkt) {
    if (beperkt == bewegingBeperkt_) return;
    bewegingBeperkt_ = beperkt;
    werkAdemTimerBij();
}

void ZijGloed::zetAan(bool aan) {
    if (aan == aan_) return;
    aan_ = aan;
    emit aanGewijzigd();
    werkAdemTimerBij();
}

// Each call drops the timer and resets the shown level to 0, so the opacities start again from
// rest. A new timer is made only when the glow is on, motion is allowed and a source is set.
void ZijGloed::werkAdemTimerBij() {
    ademTimer_.reset();
    getoondNiveau_ = 0;
    emit dekkingGewijzigd();
    if (aan_ && !bewegingBeperkt_ && niveauBron_) ademTimer_ = planner_.herhaal(1.0 / 30, [this] { tik(); });
}

// NaN fails x >= 0 and becomes 0, and the value is clamped to 0…1. The shown level closes 18% of
// the gap when rising and 6% when falling, so it jumps up and sinks slowly. From 0 toward 1 the
// first tick gives 0.18; a drop from 0.5 to 0 gives 0.47.
void ZijGloed::tik() {
    float x = niveauBron_ ? niveauBron_() : 0.0f;
    if (!(x >= 0)) x = 0;
    x = std::min(x, 1.0f);
    const float factor = x > getoondNiveau_ ? 0.18f : 0.06f;
    getoondNiveau_ += (x - getoondNiveau_) * factor;
    emit dekkingGewijzigd();
}

void ZijGloed::legUit(double w, double h, double schaal) {
    // A change of scale alone keeps the pictures made for this size.
    if (w == maskerW_ && h == maskerH_) return;
    // A non-positive ratio counts as 2, and maatWissels_ counts the size changes that were
    // accepted.
    schaal_ = schaal > 0 ? schaal : 2;
    maskerW_ = w;
    maskerH_ = h;
    ++maatWissels_;
    emit maatGewijzigd();
}

QString ZijGloed::bron(const char* soort) const {
    if (maskerW_ <= 0 || maskerH_ <= 0) return {};
    return QStringLiteral("image://zegwerkgloed/%1/%2x%3@%4")
        .arg(soort)
        .arg(maskerW_)
        .arg(maskerH_)
        .arg(schaal_);
}

// Parses the id built by ZijGloed::bron and ignores the requested size. Numbers that do not parse
// read as 0, which gives a null image, and any kind other than "lijn" paints the rings. The pixel
// ratio, 1 when the scale is missing, makes QML show the image at w × h units.
QImage GloedLeverancier::requestImage(const QString& id, QSize* grootte, const QSize&) {
    // "<soort>/<w>x<h>@<schaal>"
    const QString soort = id.section('/', 0, 0);
    const QString maat = id.section('/', 1);
    const double w = maat.section('x', 0, 0).toDouble();
    const double h = maat.section('x', 1).section('@', 0, 0).toDouble();
    const double schaal = maat.section('@', 1).toDouble();
    QImage beeld = soort == "lijn" ? tekenGloedLijn(w, h, schaal) : tekenGloedRingen(w, h, schaal);
    beeld.setDevicePixelRatio(schaal > 0 ? schaal : 1);
    if (grootte) *grootte = beeld.size();
    return beeld;
}

IndicatorModel::IndicatorModel(const Regelaar& regelaar, Planner& planner,
                               std::function<bool()> minderBeweging, QObject* ouder)
    : QObject(ouder), regelaar_(regelaar), minderBeweging_(std::move(minderBeweging)),
      golf_(std::make_unique<GolfModel>(planner)), gloed_(std::make_unique<ZijGloed>(planner)) {
    // Both readers capture this and ask the controller on each call, so they always reach its
    // current recorder.
    golf_->zetNiveauBron([this] { return opnameNiveau(regelaar_); });
    gloed_->zetNiveauBron([this] { return opnameNiveau(regelaar_); });
    // Every change from the controller recomputes the whole model, and the call below brings it in
    // step from the start.
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this] { werkBij(); });
    werkBij();
}

IndicatorModel::~IndicatorModel() = default;

void IndicatorModel::zetZichtbaar(bool zichtbaar) {
    if (zichtbaar == zichtbaar_) return;
    zichtbaar_ = zichtbaar;
    werkBij();
}

void IndicatorModel::werkBij() {
    const auto t = regelaar_.toestand();
    inhoud_ = indicatorInhoud(regelaar_.toonBalk(), regelaar_.melding().has_value(), t);
    // Without a callback, motion counts as allowed.
    const bool beperkt = minderBeweging_ && minderBeweging_();
    golf_->zetThema(thema());
    golf_->zetBewegingBeperkt(beperkt);
    golf_->zetStand(t == Regelaar::Toestand::klaar     ? GolfStand::rust
                    : t == Regelaar::Toestand::neemtOp ? GolfStand::luistert
                                                       : GolfStand::verwerkt);
    const bool statusOpScherm = zichtbaar_ && inhoud_ == IndicatorInhoud::status;
    // The waveform pauses when idle and whenever the status capsule is not on screen, including
    // while a message or nothing shows.
    golf_->zetGepauzeerd(t == Regelaar::Toestand::klaar || !statusOpScherm);
    gloed_->zetSterkte(thema().randSterkte);
    // Strength and restriction are set before zetAan, so a timer that zetAan starts already sees
    // the current restriction.
    gloed_->zetBewegingBeperkt(beperkt);
    // The glow lives with the status capsule on screen; off screen it has no timer.
    gloed_->zetAan(statusOpScherm && t == Regelaar::Toestand::neemtOp);
    emit gewijzigd();
}

QString IndicatorModel::meldingTekst() const {
    // No message gives an empty string; otherwise the text passes through houdSamen first.
    return regelaar_.melding() ? QString::fromStdString(houdSamen(regelaar_.melding()->tekst)) : QString();
}

bool IndicatorModel::meldingFout() const {
    return regelaar_.melding() && regelaar_.melding()->isFout;
}

QString IndicatorModel::statusTekst() const {
    return QString::fromStdString(indicatorStatusTekst(regelaar_.toestand(), regelaar_.dictaatStijl()));
}

Opnameindicator::Opnameindicator(std::unique_ptr<IndicatorOmgeving> omgeving)
    : omgeving_(std::move(omgeving)) {}

// When the bar takes over with no message, an existing panel is hidden. Otherwise the panel is
// made on first use, then moved to the pointer's screen and shown on every call.
void Opnameindicator::toonOfVerberg(const Regelaar& regelaar) {
    if (indicatorVerbergt(regelaar.toonBalk(), regelaar.melding().has_value())) {
        if (omgeving_->heeftPaneel()) omgeving_->verbergPaneel();
        return;
    }
    if (!omgeving_->heeftPaneel()) omgeving_->maakPaneel(regelaar);
    plaatsBijMuis();
    omgeving_->toonPaneel();
}

void Opnameindicator::verbergPaneel() {
    if (omgeving_->heeftPaneel()) omgeving_->verbergPaneel();
}

// With no screen name found, or a name missing from the list, the panel keeps its current frame.
void Opnameindicator::plaatsBijMuis() {
    const auto schermen = omgeving_->schermen();
    const auto naam = schermMetMuis(schermen, omgeving_->muis(), omgeving_->hoofdscherm());
    if (!naam) return;
    for (const BalkScherm& s : schermen)
        if (s.naam == *naam) return omgeving_->zetPaneelFrame(indicatorRechthoek(s.zichtbaar));
}

} // namespace zegwerk::app
