/*
 * Places and animates the dictation bar at the bottom of a screen. Free functions choose the
 * screen and rectangle, map a dB level to 0–1, and step a damped spring. BalkModel follows the
 * controller's `gewijzigd` signal and, on a 60 Hz timer, moves a spring between rest (0) and open
 * (1), or glides over a fixed time when motion is reduced. Size, border colour and help text are
 * all derived from that spring value. Balkbeheerder creates and shows the panel through its
 * environment, sets its frame for each state, and delays the shrink after a recording.
 */
#include "gezicht/Balk.h"

#include "Regelaar/Teksten.h"

#include <QApplication>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zegwerk::app {

QRect balkRechthoek(const QRect& zichtbaar, QSize maat) {
    // The bar is centred horizontally and sits 4 px above the bottom of the visible area. For a
    // visible area of (0,0,1920,1050) and a size of 200×40, this gives x 860 and y 1006.
    const int x = zichtbaar.x() + (zichtbaar.width() - maat.width()) / 2;
    const int y = zichtbaar.y() + zichtbaar.height() - 4 - maat.height();
    return {QPoint(x, y), maat};
}

std::optional<BalkScherm> plaatsingsScherm(const std::vector<BalkScherm>& schermen,
                                           const std::optional<QString>& gekozen,
                                           const std::optional<QString>& hoofd) {
    // The chosen screen wins, then the main screen, then the first in the list. An empty list
    // gives nullopt.
    for (const auto& naam : {gekozen, hoofd})
        if (naam)
            for (const BalkScherm& s : schermen)
                if (s.naam == *naam) return s;
    if (schermen.empty()) return std::nullopt;
    return schermen.front();
}

std::optional<QString> schermMetMuis(const std::vector<BalkScherm>& schermen, QPoint muis,
                                     const std::optional<QString>& hoofd) {
    // Returns the first screen whose frame contains the pointer, otherwise the main screen's name,
    // which may itself be absent.
    for (const BalkScherm& s : schermen)
        if (s.frame.contains(muis)) return s.naam;
    return hoofd;
}

double niveauUitDb(double dB) {
    if (std::isnan(dB)) return 0;
    // Maps -60 dB to 0 and -10 dB to 1, linearly in between; for example, -30 dB gives 0.6. NaN is
    // handled first because clamp does not filter it out.
    return std::clamp((dB + 60) / 50, 0.0, 1.0);
}

namespace {
constexpr double veerRespons = 0.45;
constexpr double veerDemping = 0.74;
} // namespace

Veer veerStap(Veer veer, double doel, double dt) {
    // Closed-form step of an underdamped spring: w0 = 2π/0.45 ≈ 14 rad/s, and damping 0.74 < 1
    // keeps wd real. Because the step is exact, an uneven frame interval does not change the path.
    const double w0 = 2 * M_PI / veerRespons;
    const double zw = veerDemping * w0;
    const double wd = w0 * std::sqrt(1 - veerDemping * veerDemping);
    const double x0 = veer.waarde - doel, v0 = veer.snelheid;
    const double e = std::exp(-zw * dt), c = std::cos(wd * dt), s = std::sin(wd * dt);
    // The offset from the target decays as e^(-ζω0·t). The velocity line is its time derivative,
    // so repeated steps stay consistent.
    const double x = e * (x0 * c + (v0 + zw * x0) / wd * s);
    const double v = e * (v0 * c - (zw * v0 + w0 * w0 * x0) / wd * s);
    return {doel + x, v};
}

bool veerInRust(const Veer& veer, double doel) {
    // Both the offset and the velocity must be small before the spring counts as at rest.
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
        using E = Regelaar::Eigenschap;
        if (e == E::toestand) werkBij();
        if (e == E::melding) emit randGewijzigd();
        if (e == E::toestand || e == E::houdtoetsMechanisme || e == E::bureaubladInstellingen ||
            e == E::wisselActief)
            werkHulpBij();
    });
    // The initial state is taken without animation: the spring starts on its target.
    doel_ = regelaar_.toestand() == Regelaar::Toestand::klaar ? 0 : 1;
    veer_.waarde = doel_;
    hulp_ = bepaalHulp();
    werkBij();
}

BalkModel::~BalkModel() = default;

double BalkModel::balkNiveau() const {
    Opnemer* opnemer = regelaar_.opnemer();
    if (!opnemer) return 0;
    // The microphone level is scaled to at most 0.3 of the wave's range. There is no level without
    // a recorder.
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
    // An animation starts only when the target changes between closed and open.
    if (doel == doel_) return;
    doel_ = doel;
    glijdt_ = beperkt;
    // Under reduced motion the bar glides from its current value over a fixed duration. The
    // velocity is zeroed so a later spring step does not inherit motion.
    if (glijdt_) {
        glijStart_ = planner_.nu().seconden();
        glijVan_ = veer_.waarde;
        veer_.snelheid = 0;
    }
    // The last step time is reset so the first step does not use a stale interval. A running timer
    // is reused rather than doubled.
    vorigeStap_ = planner_.nu().seconden();
    if (!wekker_) wekker_ = planner_.herhaal(1.0 / 60, [this] { stap(); });
}

void BalkModel::stap() {
    const double nu = planner_.nu().seconden();
    if (glijdt_) {
        // p runs from 0 to 1 over gedeeldeAnimatieDuur, and the timer is dropped once the glide
        // completes.
        const double p = std::min(1.0, (nu - glijStart_) / gedeeldeAnimatieDuur);
        veer_.waarde = glijVan_ + (doel_ - glijVan_) * gedeeldeAnimatie(p);
        if (p >= 1) wekker_.reset();
    } else {
        veer_ = veerStap(veer_, doel_, nu - vorigeStap_);
        if (veerInRust(veer_, doel_)) {
            // The value snaps exactly onto the target so that widths and opacity end on their rest
            // values.
            veer_ = {doel_, 0};
            wekker_.reset();
        }
    }
    vorigeStap_ = nu;
    emit vormGewijzigd();
    emit randGewijzigd();
}

void BalkModel::verwijderd() {
    hulpTijd_.reset();
    golf_->zetGepauzeerd(true);
    golf_->zetInVenster(false);
}

void BalkModel::tik() {
    verbergHulp();
    // While text is being processed, a tap does nothing.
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
    if (!hover_) verbergHulp();
    emit randGewijzigd();
}

namespace {
bool metWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

void BalkModel::toonHulp(int x, int y) {
    hulpPlek_ = QPoint(x, y);
    if (hulpweergave_) {
        // As long as Qt shows a short tooltip.
        hulpTijd_ = planner_.eenmalig(10, [this] { verbergHulp(); });
        return hulpweergave_(true);
    }
    if (metWidgets()) QToolTip::showText(hulpPlek_, hulp_);
}

void BalkModel::verbergHulp() {
    hulpTijd_.reset();
    if (hulpweergave_) hulpweergave_(false);
}

void BalkModel::werkHulpBij() {
    // The new text is stored before the comparison, so `oud` holds the text that may still be on
    // screen.
    const QString oud = std::exchange(hulp_, bepaalHulp());
    if (hulp_ == oud) return;
    emit hulpGewijzigd();
    // A help text on screen says what holds now; Qt's tooltip only while it still shows ours.
    if (hulpweergave_) {
        if (hulpTijd_) hulpweergave_(true);
    } else if (metWidgets() && QToolTip::isVisible() && QToolTip::text() == oud) {
        QToolTip::showText(hulpPlek_, hulp_);
    }
}

double BalkModel::capsuleBreedte() const {
    // The width is interpolated by the spring value, which may overshoot 0 or 1. The floor of 6
    // keeps the capsule visible.
    return std::max(6.0, balkCapsuleRust.width() +
                             (balkCapsuleOpen.width() - balkCapsuleRust.width()) * veer_.waarde);
}

double BalkModel::capsuleHoogte() const {
    return std::max(6.0, balkCapsuleRust.height() +
                             (balkCapsuleOpen.height() - balkCapsuleRust.height()) * veer_.waarde);
}

double BalkModel::golfDekking() const {
    // Clamped because spring overshoot would otherwise give an opacity outside 0–1.
    return std::clamp(veer_.waarde, 0.0, 1.0);
}

bool BalkModel::fout() const {
    const auto& m = regelaar_.melding();
    return m && m->isFout;
}

QColor BalkModel::randKleur() const {
    // An error notice turns the border red, whatever the animation state.
    if (fout()) return QColor::fromRgbF(226 / 255.0f, 49 / 255.0f, 41 / 255.0f, 0.9f);
    // Alpha is 0.22 while mostly open; when mostly closed it is 0.5 with hover and 0.28 without.
    const double a = veer_.waarde > 0.5 ? 0.22 : hover_ ? 0.5 : 0.28;
    return QColor::fromRgbF(1, 1, 1, float(a));
}

double BalkModel::helderheid() const {
    // A faint highlight appears only when hovering over a mostly closed bar.
    return hover_ && veer_.waarde < 0.5 ? 0.08 : 0;
}

bool BalkModel::houdtoetsGezien() const {
    using M = SneltoetsMonitor::Mechanisme;
    using B = SneltoetsMonitor::Bereik;
    // The hold key counts as seen only if it is switched on, has a mechanism, is visible, and
    // reaches either every window or X11 windows.
    if (regelaar_.bureaubladInstellingen().houdToets == HoudToets::uit) return false;
    if (regelaar_.houdtoetsMechanisme() == M::geen || !regelaar_.houdtoetsZichtbaar()) return false;
    switch (regelaar_.monitor().bereik()) {
    case B::overal:
    case B::alleenX11Vensters:
        return true;
    case B::wachtOpBureaublad:
    case B::geenToets:
        break;
    }
    return false;
}

QString BalkModel::bepaalHulp() const {
    const bool houdtoets = houdtoetsGezien();
    const bool wissel = regelaar_.wisselActief();
    auto t = [](const char* tekst) { return QString::fromStdString(appTekst(tekst)); };
    switch (regelaar_.toestand()) {
    case Regelaar::Toestand::klaar:
        return t(houdtoets || wissel ? "Klik of gebruik je sneltoets om te dicteren" : "Klik om te dicteren");
    case Regelaar::Toestand::neemtOp:
        // Letting go ends only a recording the hold key started; to any other the hold key does nothing.
        if (houdtoets && regelaar_.bron() == Regelaar::Bron::houdtoets)
            return t("Laat de houdtoets los of klik om te stoppen");
        return t(wissel ? "Klik of gebruik je sneltoets om te stoppen" : "Klik om te stoppen");
    case Regelaar::Toestand::verwerken:
        // Neither a click nor a key does anything until the text is delivered.
        return t("Je dictaat wordt verwerkt; daarna kun je weer dicteren");
    }
    return {};
}

QString BalkModel::naam() const {
    return QString::fromStdString(appTekst("Zegwerk"));
}

Balkbeheerder::Balkbeheerder(Planner& planner, std::unique_ptr<BalkOmgeving> omgeving)
    : planner_(planner), omgeving_(std::move(omgeving)) {}

Balkbeheerder::~Balkbeheerder() {
    // Stops the screen callbacks and the signal connection so neither reaches a destroyed object.
    disconnect(volger_);
    omgeving_->volgSchermen({});
}

void Balkbeheerder::start(Regelaar& regelaar) {
    regelaar_ = &regelaar;
    omgeving_->volgSchermen([this] { plaats(); });
    werkBij();
    // The previous connection is dropped so a repeated start does not connect twice.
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
        // The screen under the pointer is fixed when a recording starts and is kept until the next
        // recording.
        scherm_ = schermMetMuis(omgeving_->schermen(), omgeving_->muis(), omgeving_->hoofdscherm());
        krimpTaak_.reset();
        plaats();
        break;
    case Regelaar::Toestand::verwerken:
        break;
    case Regelaar::Toestand::klaar:
        krimpTaak_.reset();
        // Only a panel currently at its open size waits before shrinking; any other panel is
        // placed at once. The reset above cancels a shrink that is still pending.
        if (omgeving_->paneelFrame().size() == balkPaneelOpen)
            krimpTaak_ = planner_.eenmalig(balkKrimpVertraging, [this] { plaats(); });
        else
            plaats();
        break;
    }
    // The panel is shown in every state, including while text is processed, when its frame stays
    // as it was.
    omgeving_->toonPaneel();
}

void Balkbeheerder::plaats() {
    if (!regelaar_ || !regelaar_->toonBalk() || !omgeving_->heeftPaneel()) return;
    auto scherm = plaatsingsScherm(omgeving_->schermen(), scherm_, omgeving_->hoofdscherm());
    if (!scherm) return;
    // The panel keeps its open size both while recording and while processing.
    const bool groot = regelaar_->toestand() != Regelaar::Toestand::klaar;
    omgeving_->zetPaneelFrame(balkRechthoek(scherm->zichtbaar, groot ? balkPaneelOpen : balkPaneelRust));
}

} // namespace zegwerk::app
