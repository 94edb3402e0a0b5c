#include "gezicht/Golf.h"

#include <algorithm>
#include <cmath>

namespace zegwerk::app {

namespace {

float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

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
constexpr double terugvalBeeld = 0.05;
// Below this the painted capsule's height moves by less than a tenth of a pixel: not redrawn.
constexpr float zichtbaarVerschil = 0.005f;

} // namespace

std::array<float, 4> golfKleur(float px, float py, float w, float h, float T, float A, bool licht,
                               const std::array<std::array<float, 4>, 4>& C) {
    float x = (px / w - 0.5f) * 2;
    float y = (py / h - 0.5f) * 2 * (h / w) * 1.6f;
    float amp = 0.04f + 0.42f * A;
    float K[3] = {0, 0, 0};
    float S = 0;
    for (int i = 0; i < 4; ++i) {
        float fi = float(i);
        float l = lob(x, y + (fi - 1.5f) * 0.006f, 3.2f + 0.9f * fi, 1.4f + 0.45f * fi, 1.9f * fi,
                      amp * (0.75f + 0.25f * std::sin(0.9f * T + fi)), T);
        for (int k = 0; k < 3; ++k)
            K[k] += C[i][k] * l;
        S += l;
    }
    float wk = std::pow(std::max(0.0f, 1 - std::abs(x)), 3.0f) *
               std::exp(-y * y / (0.0008f + 0.08f * amp * amp)) * (0.35f + 0.9f * A);
    if (!licht) {
        float c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = 1 - std::exp(-1.25f * (K[k] + wk));
        float a = std::clamp(std::max({c[0], c[1], c[2]}), 0.0f, 1.0f);
        return {c[0], c[1], c[2], a};
    }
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

GolfModel::GolfModel(Planner& planner, QObject* ouder)
    : QObject(ouder), planner_(planner), begin_(seconden()) {}

GolfModel::~GolfModel() = default;

double GolfModel::seconden() const {
    return planner_.nu().seconden();
}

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
    if (wekker_ && wekkerVoorTerugval_ == terugval_) return;
    wekkerVoorTerugval_ = terugval_;
    if (terugval_)
        wekker_ = planner_.herhaal(terugvalBeeld, [this] { terugvalStap(); });
    else
        wekker_ = planner_.herhaal(gpuBeeld, [this] { beeld(); });
}

float GolfModel::volgendNiveau(double t, double dt) {
    double doel = 0;
    switch (stand_) {
    case GolfStand::rust:
        doel = 0;
        break;
    case GolfStand::luistert:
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

void GolfModel::beeld() {
    const double nu = seconden();
    const double verstreken = vorigBeeld_ ? nu - *vorigBeeld_ : 0;
    const double dt = (verstreken <= 0 || verstreken > 0.1) ? 1.0 / 60 : std::max(verstreken, 1.0 / 240);
    vorigBeeld_ = nu;
    laatsteStap_ = dt;
    const double t = nu - begin_;
    const float vorigNiveau = getoondNiveau_, vorigeLijn = getoondeLijn_;
    volgendNiveau(t, dt);
    tijd_ = bewegingBeperkt_ ? 1.5f : float(t);
    const double lijnDoel = stand_ == GolfStand::rust ? rustLijn_ : 1.0;
    getoondeLijn_ = float(lijnDoel + (getoondeLijn_ - lijnDoel) * std::pow(0.8, 30 * dt));
    // With the shape held still, a settled level draws the same picture again.
    const bool stil = bewegingBeperkt_ && std::abs(getoondNiveau_ - vorigNiveau) < zichtbaarVerschil / 10 &&
                      std::abs(getoondeLijn_ - vorigeLijn) < zichtbaarVerschil / 10;
    if (!stil) emit beeldGewijzigd();
    if (stand_ == GolfStand::rust && rustLijn_ == 0 && getoondeLijn_ < 0.002f && getoondNiveau_ < 0.002f) {
        rustStil_ = true;
        werkPauzeBij();
    }
}

void GolfModel::terugvalStap() {
    laatsteStap_ = terugvalBeeld;
    const float nieuw = volgendNiveau(seconden() - begin_, terugvalBeeld);
    const float dekking = terugvalDekking();
    if (std::abs(nieuw - terugvalNiveau_) < zichtbaarVerschil && dekking == getekendeDekking_ && getekend_)
        return;
    terugvalNiveau_ = nieuw;
    getekendeDekking_ = dekking;
    getekend_ = true;
    emit beeldGewijzigd();
}

QVector4D GolfModel::kleur(int i) const {
    const auto& c = thema_.golf[i];
    return {c[0], c[1], c[2], c[3]};
}

QColor GolfModel::qkleur(int i) const {
    const auto& c = thema_.golf[i];
    return QColor::fromRgbF(c[0], c[1], c[2], 1.0f);
}

} // namespace zegwerk::app
