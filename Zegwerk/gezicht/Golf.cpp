/*
 * Computes the waveform's look and motion, and paints its fallback. golfKleur is a CPU version of
 * the per-pixel shader colour, built from four moving lobes and a bright core. GolfModel steps a
 * smoothed level and line once per timer tick and decides when its single timer runs, at 25 frames
 * per second for the shader or 20 steps for the painted fallback. It emits beeldGewijzigd or
 * terugvalBeeldGewijzigd only when the view would change. GolfTerugval turns the fallback level
 * into a TerugvalVorm and caches one texture per shape on the render thread, so it paints a
 * picture only for a shape it has not drawn yet.
 */
#include "gezicht/Golf.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace zegwerk::app {

namespace {

// Hermite ease that clamps to 0…1: with a=0 and b=1, x=0.5 gives 0.5 and x=0.25 gives 0.15625.
float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// One lobe. Envelope e is 1 at x=0 and 0 at |x|≥1. Height h swings between 0.1·a·e and a·e, and
// the centre line c wobbles around 0. The core is solid within 0.25·h of c and fades out by h;
// below h=0.0005 there is no core, only the Gaussian glow.
float lob(float x, float y, float f, float s, float phi, float a, float T) {
    float e = std::pow(std::max(0.0f, 1 - std::abs(x)), 1.6f);
    float h = a * e * (0.55f + 0.45f * std::sin(f * x + s * T + phi));
    float c = 0.25f * a * e * std::sin(0.7f * f * x - 0.8f * s * T + 2 * phi);
    float d = std::abs(y - c);
    float kern = h < 0.0005f ? 0.0f : 1 - smoothstep(0.25f * h, h, d);
    float gloed = std::exp(-d * d / (0.0025f + 0.9f * h * h)) * e;
    return 0.85f * kern + 0.55f * gloed;
}

// The level the waveform follows changes once per recorder buffer (40 ms); more frames than that show
// the same height, and on a GL driver that renders on the CPU each one costs a visible share of a core.
constexpr double gpuBeeld = 0.04;
// 0.05 s per step, so the fallback runs 20 steps a second against the shader's 25.
constexpr double terugvalBeeld = 0.05;
// Below this the painted capsule's height moves by less than a tenth of a pixel: not redrawn.
constexpr float zichtbaarVerschil = 0.005f;

} // namespace

std::array<float, 4> golfKleur(float px, float py, float w, float h, float T, float A, bool licht,
                               const std::array<std::array<float, 4>, 4>& C) {
    // x runs from -1 at the left edge to 1 at the right. y is scaled by the aspect ratio so both
    // axes share units: with w=200 and h=40, the top row gives y = -1·0.2·1.6 = -0.32.
    float x = (px / w - 0.5f) * 2;
    float y = (py / h - 0.5f) * 2 * (h / w) * 1.6f;
    // Even silence keeps a small amplitude: 0.04 at A=0, rising to 0.46 at A=1.
    float amp = 0.04f + 0.42f * A;
    float K[3] = {0, 0, 0};
    float S = 0;
    // Four lobes, each with its own frequency, speed, phase and vertical offset (-0.009, -0.003,
    // 0.003, 0.009). K gathers colour weighted by intensity and S gathers plain intensity.
    for (int i = 0; i < 4; ++i) {
        float fi = float(i);
        float l = lob(x, y + (fi - 1.5f) * 0.006f, 3.2f + 0.9f * fi, 1.4f + 0.45f * fi, 1.9f * fi,
                      amp * (0.75f + 0.25f * std::sin(0.9f * T + fi)), T);
        for (int k = 0; k < 3; ++k)
            K[k] += C[i][k] * l;
        S += l;
    }
    // A narrow bright core along y=0 that tapers as (1-|x|)³ and strengthens with A.
    float wk = std::pow(std::max(0.0f, 1 - std::abs(x)), 3.0f) *
               std::exp(-y * y / (0.0008f + 0.08f * amp * amp)) * (0.35f + 0.9f * A);
    // Dark look: additive light. 1-exp(-1.25·v) keeps each channel below 1, and alpha is the
    // brightest channel, so premultiplied colour never exceeds alpha.
    if (!licht) {
        float c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = 1 - std::exp(-1.25f * (K[k] + wk));
        float a = std::clamp(std::max({c[0], c[1], c[2]}), 0.0f, 1.0f);
        return {c[0], c[1], c[2], a};
    }
    // Light look: tint is the intensity-weighted mean of the colours, falling back to colour 0
    // where no lobe reaches. Up to 70 % of the core's weight pulls it toward the mean of colours 2
    // and 3, then it is premultiplied by a.
    float tint[3];
    for (int k = 0; k < 3; ++k)
        tint[k] = S > 0.0001f ? K[k] / S : C[0][k];
    float m = 0.7f * std::clamp(wk, 0.0f, 1.0f);
    float a = std::clamp(1 - std::exp(-(0.9f * S + 0.5f * wk)), 0.0f, 1.0f);
    std::array<float, 4> uit{};
    for (int k = 0; k < 3; ++k) {
        float gem = (C[2][k] + C[3][k]) / 2;
        uit[k] = (tint[k] + (gem - tint[k]) * m) * a;
    }
    uit[3] = a;
    return uit;
}

// Animation time t is measured from this moment.
GolfModel::GolfModel(Planner& planner, QObject* ouder)
    : QObject(ouder), planner_(planner), begin_(seconden()) {}

GolfModel::~GolfModel() = default;

double GolfModel::seconden() const {
    return planner_.nu().seconden();
}

// Unchanged values return early, so werkPauzeBij runs only on a real change.
void GolfModel::zetStand(GolfStand stand) {
    if (stand == stand_) return;
    stand_ = stand;
    werkPauzeBij();
}

void GolfModel::zetRustLijn(float lijn) {
    if (lijn == rustLijn_) return;
    rustLijn_ = lijn;
    werkPauzeBij();
}

// Always emits and clears getekend_, so the next fallback step draws even if the level stayed put.
void GolfModel::zetThema(const ZegwerkThema& thema) {
    thema_ = thema;
    emit themaGewijzigd();
    getekend_ = false;
    if (terugval_) terugvalStap();
}

void GolfModel::zetGepauzeerd(bool gepauzeerd) {
    externGepauzeerd_ = gepauzeerd;
    werkPauzeBij();
}

// werkPauzeBij checks terugval_ first, so once the fallback is on, a later success does not bring
// the shader timer back.
void GolfModel::pijplijnKlaar(bool gelukt) {
    if (gelukt) {
        if (pijplijn_) return;
        pijplijn_ = true;
    } else {
        if (terugval_) return;
        pijplijn_ = false;
        terugval_ = true;
        emit terugvalGewijzigd();
        terugvalStap();
    }
    werkPauzeBij();
}

void GolfModel::zetInVenster(bool inVenster) {
    if (inVenster == inVenster_) return;
    inVenster_ = inVenster;
    werkPauzeBij();
}

// rustStil_ survives only while resting with a zero line; any other state or line clears it. With
// neither pipeline nor fallback ready, no timer runs.
void GolfModel::werkPauzeBij() {
    if (!(stand_ == GolfStand::rust && rustLijn_ <= 0)) rustStil_ = false;
    bool draaien = false;
    if (terugval_)
        draaien = inVenster_ && !externGepauzeerd_;
    else if (pijplijn_)
        draaien = !externGepauzeerd_ && !rustStil_;
    if (!draaien) {
        wekker_.reset();
        return;
    }
    // An existing timer of the right kind is kept. Switching from shader to fallback replaces the
    // 0.04 s timer with a 0.05 s one.
    if (wekker_ && wekkerVoorTerugval_ == terugval_) return;
    wekkerVoorTerugval_ = terugval_;
    if (terugval_)
        wekker_ = planner_.herhaal(terugvalBeeld, [this] { terugvalStap(); });
    else
        wekker_ = planner_.herhaal(gpuBeeld, [this] { beeld(); });
}

// Exponential smoothing per 1/30 s, rising faster than it falls. With dt=0.04 the factor is about
// 0.596 when rising, so a jump from 0 to 1 shows about 0.40. Falling, it is about 0.858, so 1 to 0
// shows about 0.86.
float GolfModel::volgendNiveau(double t, double dt) {
    double doel = 0;
    switch (stand_) {
    case GolfStand::rust:
        doel = 0;
        break;
    case GolfStand::luistert:
        // Listening never drops below 0.12; without a source it stays there.
        doel = 0.12 + (niveauBron_ ? 0.88 * double(niveauBron_()) : 0.0);
        break;
    case GolfStand::verwerkt:
        doel = bewegingBeperkt_ ? 0.12 : 0.12 + 0.08 * std::sin(3 * t);
        break;
    }
    double k = doel > getoondNiveau_ ? std::pow(0.65, 30 * dt) : std::pow(0.88, 30 * dt);
    getoondNiveau_ = float(doel + (getoondNiveau_ - doel) * k);
    return getoondNiveau_;
}

// dt comes from the wall clock. The first frame, a non-positive step, or a gap over 0.1 s (such as
// after a pause) counts as 1/60 s, so the level does not jump. Any other step is at least 1/240 s.
void GolfModel::beeld() {
    const double nu = seconden();
    const double verstreken = vorigBeeld_ ? nu - *vorigBeeld_ : 0;
    const double dt = (verstreken <= 0 || verstreken > 0.1) ? 1.0 / 60 : std::max(verstreken, 1.0 / 240);
    vorigBeeld_ = nu;
    laatsteStap_ = dt;
    const double t = nu - begin_;
    const float vorigNiveau = getoondNiveau_, vorigeLijn = getoondeLijn_;
    volgendNiveau(t, dt);
    // Under reduced motion the shader's time is held at 1.5, so the shape stands still and only
    // level and line move.
    tijd_ = bewegingBeperkt_ ? 1.5f : float(t);
    const double lijnDoel = stand_ == GolfStand::rust ? rustLijn_ : 1.0;
    // The line eases toward rustLijn at rest and toward 1 otherwise, at 0.8 per 1/30 s.
    getoondeLijn_ = float(lijnDoel + (getoondeLijn_ - lijnDoel) * std::pow(0.8, 30 * dt));
    // With the shape held still, a settled level draws the same picture again.
    const bool stil = bewegingBeperkt_ && std::abs(getoondNiveau_ - vorigNiveau) < zichtbaarVerschil / 10 &&
                      std::abs(getoondeLijn_ - vorigeLijn) < zichtbaarVerschil / 10;
    if (!stil) emit beeldGewijzigd();
    // Once both values have faded under 0.002 at rest with a zero line, the shader timer stops;
    // the next state or line change restarts it.
    if (stand_ == GolfStand::rust && rustLijn_ == 0 && getoondeLijn_ < 0.002f && getoondNiveau_ < 0.002f) {
        rustStil_ = true;
        werkPauzeBij();
    }
}

// Uses the fixed 0.05 s step whatever the real timing is. It compares against the last drawn
// level, so slow drifts pile up until they reach 0.005 and are then drawn.
void GolfModel::terugvalStap() {
    laatsteStap_ = terugvalBeeld;
    const float nieuw = volgendNiveau(seconden() - begin_, terugvalBeeld);
    const float dekking = terugvalDekking();
    if (std::abs(nieuw - terugvalNiveau_) < zichtbaarVerschil && dekking == getekendeDekking_ && getekend_)
        return;
    terugvalNiveau_ = nieuw;
    getekendeDekking_ = dekking;
    getekend_ = true;
    emit terugvalBeeldGewijzigd();
}

// Colour i of the theme, alpha included; qkleur forces alpha to 1. i is expected to be 0…3.
QVector4D GolfModel::kleur(int i) const {
    const auto& c = thema_.golf[i];
    return {c[0], c[1], c[2], c[3]};
}

QColor GolfModel::qkleur(int i) const {
    const auto& c = thema_.golf[i];
    return QColor::fromRgbF(c[0], c[1], c[2], 1.0f);
}

// Example: maat 200×40, schaal 1, niveau 0.5 gives h=12, y=14, x=10, breedte 180, hoogte 12,
// straal 6, rij 14 and rijen 12. Niveau 0 gives a 2-pixel line.
TerugvalVorm terugvalVorm(QSizeF maat, double schaal, float niveau) {
    if (schaal <= 0) schaal = 1;
    const double h = 2 + 0.5 * maat.height() * double(niveau);
    const double y = (maat.height() - h) / 2;
    TerugvalVorm v;
    v.x = maat.width() * 0.05;
    v.y = y;
    v.breedte = int(std::ceil(maat.width() * 0.9));
    v.hoogte = int(std::ceil(h));
    v.straal = int(std::floor(std::min(std::min(v.breedte, v.hoogte) * 0.5, h / 2)));
    // Without a soft edge a row is covered when its middle lies inside.
    v.rij = int(std::ceil(y * schaal - 0.5));
    v.rijen = int(std::ceil((y + v.hoogte) * schaal - 0.5)) - v.rij;
    return v;
}

// The image spans only the covered rows, plus one spare device column on each side. The painter
// moves device row rij to image row 0, scales to device pixels and draws in view units. For the
// example above this gives 182×12 pixels, with vak (9, 14, 182, 12).
TerugvalBeeld tekenTerugval(const TerugvalVorm& vorm, double schaal, const std::array<QColor, 4>& kleuren) {
    if (schaal <= 0) schaal = 1;
    if (vorm.breedte <= 0 || vorm.hoogte <= 0 || vorm.rijen <= 0) return {};
    const int x0 = int(std::floor(vorm.x * schaal)) - 1;
    const int x1 = int(std::ceil((vorm.x + vorm.breedte) * schaal)) + 1;
    QImage beeld(x1 - x0, vorm.rijen, QImage::Format_ARGB32_Premultiplied);
    if (beeld.isNull()) return {};
    beeld.fill(Qt::transparent);
    QPainter p(&beeld);
    p.translate(-x0, -vorm.rij);
    p.scale(schaal, schaal);
    p.translate(vorm.x, vorm.y);
    QLinearGradient verloop(QPointF(0, 0), QPointF(vorm.breedte, 0));
    verloop.setColorAt(0.0, Qt::transparent);
    // Colour stops at 0.2, 0.4, 0.6 and 0.8, with clear ends at 0 and 1.
    for (int i = 0; i < 4; ++i)
        verloop.setColorAt(0.2 * (i + 1), kleuren[std::size_t(i)]);
    verloop.setColorAt(1.0, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(verloop);
    p.drawRoundedRect(QRectF(0, 0, vorm.breedte, vorm.hoogte), vorm.straal, vorm.straal);
    p.end();
    return {beeld, QRectF(x0 / schaal, vorm.rij / schaal, (x1 - x0) / schaal, vorm.rijen / schaal)};
}

namespace {

// More shapes than a level ever passes through in one size; past this the pictures start over.
constexpr std::size_t maxPlaatjes = 64;

// The pictures of one item, on the scene graph's side: their textures go with the node, on the thread
// that renders.
class TerugvalKnoop : public QSGNode {
  public:
    // The image node does not own its texture; every texture lives in plaatjes and is deleted by
    // vergeet or the destructor.
    explicit TerugvalKnoop(QSGImageNode* beeld) : beeld(beeld) { appendChildNode(beeld); }
    ~TerugvalKnoop() override { vergeet(); }
    TerugvalKnoop(const TerugvalKnoop&) = delete;
    TerugvalKnoop& operator=(const TerugvalKnoop&) = delete;

    void vergeet() {
        for (auto& [sleutel, plaatje] : plaatjes)
            delete plaatje.first;
        plaatjes.clear();
    }

    QSGImageNode* beeld;
    // Keyed by rows, height and radius only; width and x follow from the size, and a size change
    // bumps the generation.
    std::map<std::tuple<int, int, int, int>, std::pair<QSGTexture*, QRectF>> plaatjes;
    int generatie = -1;
};

} // namespace

GolfTerugval::GolfTerugval(QQuickItem* ouder) : QQuickItem(ouder) {
    // Without this flag updatePaintNode is never called.
    setFlag(ItemHasContents);
}

GolfTerugval::~GolfTerugval() = default;

// An object that is not a GolfModel is treated as null. Theme changes bump the generation because
// the colours are baked into the pictures.
void GolfTerugval::zetGolfModel(QObject* model) {
    auto* golf = qobject_cast<GolfModel*>(model);
    if (golf == model_) return;
    for (const auto& v : verbindingen_)
        disconnect(v);
    verbindingen_.clear();
    model_ = golf;
    if (golf) {
        verbindingen_.push_back(connect(golf, &GolfModel::terugvalBeeldGewijzigd, this, &GolfTerugval::volg));
        verbindingen_.push_back(connect(golf, &GolfModel::themaGewijzigd, this, [this] {
            vergeet();
            volg();
        }));
    }
    vergeet();
    volg();
    emit golfModelGewijzigd();
}

// Bumping generatie_ makes the render thread drop its pictures on the next update. Clearing vorm_
// ensures volg schedules that update.
void GolfTerugval::vergeet() {
    ++generatie_;
    vorm_.reset();
    if (model_)
        kleuren_ = {model_->terugvalKleur0(), model_->terugvalKleur1(), model_->terugvalKleur2(),
                    model_->terugvalKleur3()};
}

void GolfTerugval::volg() {
    if (!model_) return;
    // Opacity carries the fade, so the pictures never depend on it.
    setOpacity(model_->terugvalDekking());
    const TerugvalVorm v = terugvalVorm(size(), schaal_, model_->terugvalNiveau());
    if (vorm_ && vorm_->zelfde(v)) return;
    vorm_ = v;
    update();
}

void GolfTerugval::geometryChange(const QRectF& nieuw, const QRectF& oud) {
    QQuickItem::geometryChange(nieuw, oud);
    if (nieuw.size() == oud.size()) return;
    vergeet();
    volg();
}

void GolfTerugval::itemChange(ItemChange wijziging, const ItemChangeData& data) {
    QQuickItem::itemChange(wijziging, data);
    if (wijziging != ItemSceneChange && wijziging != ItemDevicePixelRatioHasChanged) return;
    // Without a window the scale counts as 1.
    const double schaal = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (schaal == schaal_) return;
    schaal_ = schaal;
    vergeet();
    volg();
}

// Runs on the render thread. When there is nothing to show, it deletes the node and its textures
// and returns null. The cache is emptied on a new generation or once it holds 64 pictures.
QSGNode* GolfTerugval::updatePaintNode(QSGNode* oud, UpdatePaintNodeData*) {
    auto* knoop = static_cast<TerugvalKnoop*>(oud);
    if (!model_ || !vorm_ || width() <= 0 || height() <= 0 || !window()) {
        delete knoop;
        return nullptr;
    }
    if (!knoop) {
        QSGImageNode* beeld = window()->createImageNode();
        beeld->setOwnsTexture(false);
        knoop = new TerugvalKnoop(beeld);
    }
    if (knoop->generatie != generatie_ || knoop->plaatjes.size() >= maxPlaatjes) {
        knoop->vergeet();
        knoop->generatie = generatie_;
    }
    const auto sleutel = std::tuple{vorm_->rij, vorm_->rijen, vorm_->hoogte, vorm_->straal};
    auto plaatje = knoop->plaatjes.find(sleutel);
    if (plaatje == knoop->plaatjes.end()) {
        TerugvalBeeld b = tekenTerugval(*vorm_, schaal_, kleuren_);
        ++geschilderd_;
        QSGTexture* textuur = b.beeld.isNull() ? nullptr : window()->createTextureFromImage(b.beeld);
        // A picture that cannot become a texture drops the whole node, so nothing stale stays on
        // screen.
        if (!textuur) {
            delete knoop;
            return nullptr;
        }
        plaatje = knoop->plaatjes.emplace(sleutel, std::pair{textuur, b.vak}).first;
    }
    knoop->beeld->setTexture(plaatje->second.first);
    knoop->beeld->setRect(plaatje->second.second);
    return knoop;
}

} // namespace zegwerk::app
