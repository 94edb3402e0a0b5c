#include "gezicht/Balk.h"

#include "Regelaar/Teksten.h"

#include <QApplication>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace zegwerk::app {

QRect balkRechthoek(const QRect& zichtbaar, QSize maat) {
    const int x = zichtbaar.x() + (zichtbaar.width() - maat.width()) / 2;
    const int y = zichtbaar.y() + zichtbaar.height() - 4 - maat.height();
    return {QPoint(x, y), maat};
}

std::optional<BalkScherm> plaatsingsScherm(const std::vector<BalkScherm>& schermen,
                                           const std::optional<QString>& gekozen,
                                           const std::optional<QString>& hoofd) {
    for (const auto& naam : {gekozen, hoofd})
        if (naam)
            for (const BalkScherm& s : schermen)
                if (s.naam == *naam) return s;
    if (schermen.empty()) return std::nullopt;
    return schermen.front();
}

std::optional<QString> schermMetMuis(const std::vector<BalkScherm>& schermen, QPoint muis,
                                     const std::optional<QString>& hoofd) {
    for (const BalkScherm& s : schermen)
        if (s.frame.contains(muis)) return s.naam;
    return hoofd;
}

double niveauUitDb(double dB) {
    if (std::isnan(dB)) return 0;
    return std::clamp((dB + 60) / 50, 0.0, 1.0);
}

namespace {
constexpr double veerRespons = 0.45;
constexpr double veerDemping = 0.74;
} // namespace

Veer veerStap(Veer veer, double doel, double dt) {
    const double w0 = 2 * M_PI / veerRespons;
    const double zw = veerDemping * w0;
    const double wd = w0 * std::sqrt(1 - veerDemping * veerDemping);
    const double x0 = veer.waarde - doel, v0 = veer.snelheid;
    const double e = std::exp(-zw * dt), c = std::cos(wd * dt), s = std::sin(wd * dt);
    const double x = e * (x0 * c + (v0 + zw * x0) / wd * s);
    const double v = e * (v0 * c - (zw * v0 + w0 * w0 * x0) / wd * s);
    return {doel + x, v};
}

bool veerInRust(const Veer& veer, double doel) {
    return std::abs(veer.waarde - doel) < 0.0005 && std::abs(veer.snelheid) < 0.005;
}

BalkModel::BalkModel(Regelaar& regelaar, Planner& planner, std::function<bool()> minderBeweging,
                     QObject* ouder)
    : QObject(ouder), regelaar_(regelaar), planner_(planner), minderBeweging_(std::move(minderBeweging)),
      golf_(std::make_unique<GolfModel>(planner)) {
    golf_->zetThema(ZegwerkThema::donker());
    golf_->zetRustLijn(0);
    golf_->zetNiveauBron([this] { return float(balkNiveau()); });
    golf_->zetGepauzeerd(true);
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        if (e == Regelaar::Eigenschap::toestand) werkBij();
        if (e == Regelaar::Eigenschap::melding) emit randGewijzigd();
    });
    doel_ = regelaar_.toestand() == Regelaar::Toestand::klaar ? 0 : 1;
    veer_.waarde = doel_;
    werkBij();
}

BalkModel::~BalkModel() = default;

double BalkModel::balkNiveau() const {
    Opnemer* opnemer = regelaar_.opnemer();
    if (!opnemer) return 0;
    return niveauUitDb(opnemer->niveau()) * 0.3;
}

void BalkModel::werkBij() {
    const bool beperkt = minderBeweging_ && minderBeweging_();
    const Regelaar::Toestand t = regelaar_.toestand();
    golf_->zetBewegingBeperkt(beperkt);
    golf_->zetStand(t == Regelaar::Toestand::klaar     ? GolfStand::rust
                    : t == Regelaar::Toestand::neemtOp ? GolfStand::luistert
                                                       : GolfStand::verwerkt);
    golf_->zetGepauzeerd(t == Regelaar::Toestand::klaar);

    const double doel = t == Regelaar::Toestand::klaar ? 0 : 1;
    if (doel == doel_) return;
    doel_ = doel;
    glijdt_ = beperkt;
    if (glijdt_) {
        glijStart_ = planner_.nu().seconden();
        glijVan_ = veer_.waarde;
        veer_.snelheid = 0;
    }
    vorigeStap_ = planner_.nu().seconden();
    if (!wekker_) wekker_ = planner_.herhaal(1.0 / 60, [this] { stap(); });
}

void BalkModel::stap() {
    const double nu = planner_.nu().seconden();
    if (glijdt_) {
        const double p = std::min(1.0, (nu - glijStart_) / gedeeldeAnimatieDuur);
        veer_.waarde = glijVan_ + (doel_ - glijVan_) * gedeeldeAnimatie(p);
        if (p >= 1) wekker_.reset();
    } else {
        veer_ = veerStap(veer_, doel_, nu - vorigeStap_);
        if (veerInRust(veer_, doel_)) {
            veer_ = {doel_, 0};
            wekker_.reset();
        }
    }
    vorigeStap_ = nu;
    emit vormGewijzigd();
    emit randGewijzigd();
}

void BalkModel::verwijderd() {
    golf_->zetGepauzeerd(true);
    golf_->zetInVenster(false);
}

void BalkModel::tik() {
    if (hulpweergave_) hulpweergave_(false);
    switch (regelaar_.toestand()) {
    case Regelaar::Toestand::klaar:
        regelaar_.startDictaat(Regelaar::Bron::wisselsneltoets);
        break;
    case Regelaar::Toestand::neemtOp:
        regelaar_.stopDictaat();
        break;
    case Regelaar::Toestand::verwerken:
        break;
    }
}

void BalkModel::zetHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    if (!hover_ && hulpweergave_) hulpweergave_(false);
    emit randGewijzigd();
}

void BalkModel::toonHulp(int x, int y) {
    if (hulpweergave_) return hulpweergave_(true);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QToolTip::showText(QPoint(x, y), hulpTekst());
}

double BalkModel::capsuleBreedte() const {
    return std::max(6.0, balkCapsuleRust.width() +
                             (balkCapsuleOpen.width() - balkCapsuleRust.width()) * veer_.waarde);
}

double BalkModel::capsuleHoogte() const {
    return std::max(6.0, balkCapsuleRust.height() +
                             (balkCapsuleOpen.height() - balkCapsuleRust.height()) * veer_.waarde);
}

double BalkModel::golfDekking() const {
    return std::clamp(veer_.waarde, 0.0, 1.0);
}

bool BalkModel::fout() const {
    const auto& m = regelaar_.melding();
    return m && m->isFout;
}

QColor BalkModel::randKleur() const {
    if (fout()) return QColor::fromRgbF(226 / 255.0f, 49 / 255.0f, 41 / 255.0f, 0.9f);
    const double a = veer_.waarde > 0.5 ? 0.22 : hover_ ? 0.5 : 0.28;
    return QColor::fromRgbF(1, 1, 1, float(a));
}

double BalkModel::helderheid() const {
    return hover_ && veer_.waarde < 0.5 ? 0.08 : 0;
}

QString BalkModel::hulpTekst() const {
    return QString::fromStdString(appTekst("Klik of gebruik je sneltoets om te dicteren"));
}

QString BalkModel::naam() const {
    return QString::fromStdString(appTekst("Zegwerk"));
}

Balkbeheerder::Balkbeheerder(Planner& planner, std::unique_ptr<BalkOmgeving> omgeving)
    : planner_(planner), omgeving_(std::move(omgeving)) {}

Balkbeheerder::~Balkbeheerder() {
    disconnect(volger_);
    omgeving_->volgSchermen({});
}

void Balkbeheerder::start(Regelaar& regelaar) {
    regelaar_ = &regelaar;
    omgeving_->volgSchermen([this] { plaats(); });
    werkBij();
    disconnect(volger_);
    volger_ = connect(&regelaar, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        if (e == Regelaar::Eigenschap::toestand || e == Regelaar::Eigenschap::toonBalk) werkBij();
    });
}

void Balkbeheerder::stop() {
    omgeving_->volgSchermen({});
    disconnect(volger_);
    krimpTaak_.reset();
    if (omgeving_->heeftPaneel()) omgeving_->verbergPaneel();
    regelaar_ = nullptr;
}

void Balkbeheerder::werkBij() {
    if (!regelaar_) return;
    if (!regelaar_->toonBalk()) {
        krimpTaak_.reset();
        if (omgeving_->heeftPaneel()) omgeving_->verbergPaneel();
        return;
    }
    if (!omgeving_->heeftPaneel()) omgeving_->maakPaneel(*regelaar_);
    switch (regelaar_->toestand()) {
    case Regelaar::Toestand::neemtOp:
        scherm_ = schermMetMuis(omgeving_->schermen(), omgeving_->muis(), omgeving_->hoofdscherm());
        krimpTaak_.reset();
        plaats();
        break;
    case Regelaar::Toestand::verwerken:
        break;
    case Regelaar::Toestand::klaar:
        krimpTaak_.reset();
        if (omgeving_->paneelFrame().size() == balkPaneelOpen)
            krimpTaak_ = planner_.eenmalig(balkKrimpVertraging, [this] { plaats(); });
        else
            plaats();
        break;
    }
    omgeving_->toonPaneel();
}

void Balkbeheerder::plaats() {
    if (!regelaar_ || !regelaar_->toonBalk() || !omgeving_->heeftPaneel()) return;
    auto scherm = plaatsingsScherm(omgeving_->schermen(), scherm_, omgeving_->hoofdscherm());
    if (!scherm) return;
    const bool groot = regelaar_->toestand() != Regelaar::Toestand::klaar;
    omgeving_->zetPaneelFrame(balkRechthoek(scherm->zichtbaar, groot ? balkPaneelOpen : balkPaneelRust));
}

} // namespace zegwerk::app
