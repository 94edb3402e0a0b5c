#include "gezicht/Gezicht.h"

#include "gezicht/Ikonen.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QSurfaceFormat>
#include <QTimer>
#include <QToolTip>

#include <QUrl>
#include <cstdlib>

namespace zegwerk::app {

Huisstijl::Huisstijl(QObject* ouder) : QObject(ouder) {
    lees();
    connect(&Bureaublad::gedeeld(), &Bureaublad::uiterlijkGewijzigd, this, &Huisstijl::lees);
}

void Huisstijl::lees() {
    const bool donker = Bureaublad::gedeeld().donker();
    if (donker == donker_) return;
    donker_ = donker;
    emit gewijzigd();
}

QString Huisstijl::ikoon(const QString& symbool, const QColor& kleur) const {
    return QStringLiteral("image://zegwerkikoon/%1?kleur=%2")
        .arg(symbool, QString(kleur.name(QColor::HexArgb)).replace('#', "%23"));
}

int Huisstijl::gewicht(int merkGewicht) const {
    return qtGewicht(static_cast<MerkGewicht>(std::clamp(merkGewicht, 0, 4)));
}

QVariantMap Huisstijl::pil(bool primair, bool actief, bool bezig, bool ingedrukt, bool donker) const {
    const PilKleuren k = pilKleuren(primair, pilStand(actief, bezig, ingedrukt), donker);
    return {{"vulling", k.vulling.qkleur()},
            {"tekst", k.tekst.qkleur()},
            {"rand", k.rand.qkleur()},
            {"dekking", k.dekking}};
}

QQmlEngine& gezichtEngine() {
    static QQmlEngine* engine = [] {
        registreerMerkLettertype();
        auto* e = new QQmlEngine(QCoreApplication::instance());
        e->addImageProvider("zegwerkikoon", new IkoonLeverancier());
        e->addImageProvider("zegwerkgloed", new GloedLeverancier());
        qmlRegisterSingletonType<Huisstijl>(
            "Zegwerk.Gezicht", 1, 0, "Huisstijl",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new Huisstijl(); });
        qmlRegisterUncreatableType<GolfModel>("Zegwerk.Gezicht", 1, 0, "GolfModel", "van C++");
        qmlRegisterType<GolfTerugval>("Zegwerk.Gezicht", 1, 0, "GolfTerugval");
        qmlRegisterUncreatableType<BalkModel>("Zegwerk.Gezicht", 1, 0, "BalkModel", "van C++");
        qmlRegisterUncreatableType<IndicatorModel>("Zegwerk.Gezicht", 1, 0, "IndicatorModel", "van C++");
        qmlRegisterUncreatableType<ZijGloed>("Zegwerk.Gezicht", 1, 0, "ZijGloed", "van C++");
        e->addImportPath("qrc:/");
        return e;
    }();
    return *engine;
}

bool minderBeweging() {
    return bureaubladMinderBeweging(Bureaublad::gedeeld().signalen(), std::getenv("ZEGWERK_MINDER_BEWEGING"));
}

void maakPaneelVenster(QQuickView& venster, bool doorklikbaar) {
    Qt::WindowFlags vlaggen = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    // Clicks go to the window below. Xwayland 22.1 passes the empty input shape to no compositor: through
    // it they stay on the panel's surface and reach nothing.
    if (doorklikbaar) vlaggen |= Qt::WindowTransparentForInput;
    // Through XWayland the compositor manages the X11 windows its own way: sway floats one of a fixed size
    // in the middle of the screen and gives it the focus as it maps. Unmanaged, the panel stays at its own
    // place above the windows under every compositor, and its window type tells it that it takes no focus.
    if (panelenDoorXWayland()) vlaggen |= Qt::BypassWindowManagerHint;
    venster.setFlags(vlaggen);
    // On X11: a notification window, which window managers keep above, off the task bar and unfocused.
    venster.setProperty("_q_xcb_wm_window_type", 0x800);
    // An alpha channel, so a compositing manager blends the clear margin with what lies behind.
    QSurfaceFormat formaat = venster.format();
    formaat.setAlphaBufferSize(8);
    venster.setFormat(formaat);
    venster.setColor(Qt::transparent);
    venster.setResizeMode(QQuickView::SizeRootObjectToView);
}

PaneelVorm::PaneelVorm(QQuickView& venster, QStringList capsules, std::function<QColor()> achtergrond)
    : venster_(venster), namen_(std::move(capsules)), achtergrond_(std::move(achtergrond)) {
    connect(&Bureaublad::gedeeld(), &Bureaublad::samenstellingGewijzigd, this, &PaneelVorm::werkBij);
    volgItems();
    werkBij();
}

void PaneelVorm::volgItems() {
    QQuickItem* wortel = venster_.rootObject();
    if (!wortel) return;
    // Many changes come in one frame (a capsule that grows, the window that moves): one shaping after.
    auto plan = [this] {
        if (gepland_) return;
        gepland_ = true;
        QTimer::singleShot(0, this, [this] {
            gepland_ = false;
            werkBij();
        });
    };
    for (const QString& naam : namen_)
        if (auto* item = wortel->findChild<QQuickItem*>(naam)) {
            for (auto signaal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                                 &QQuickItem::heightChanged, &QQuickItem::visibleChanged})
                connect(item, signaal, this, plan);
        }
    connect(wortel, &QQuickItem::widthChanged, this, plan);
    connect(wortel, &QQuickItem::heightChanged, this, plan);
}

void PaneelVorm::werkBij() {
    if (Bureaublad::gedeeld().samengesteld()) {
        if (!vorm_.isEmpty()) venster_.setMask(QRegion());
        vorm_ = QRegion();
        venster_.setColor(Qt::transparent);
        return;
    }
    QRegion vorm;
    if (QQuickItem* wortel = venster_.rootObject())
        for (const QString& naam : namen_)
            if (auto* item = wortel->findChild<QQuickItem*>(naam); item && item->isVisible())
                vorm += capsuleVorm(item->mapRectToScene(item->boundingRect()));
    // Nothing to show: a shape outside the window, since an empty one would mean no shape at all.
    if (vorm.isEmpty()) vorm = QRect(-1, -1, 1, 1);
    venster_.setColor(achtergrond_());
    // An opaque colour takes the alpha channel out of the requested format; a window made after this
    // still needs it for when a compositing manager starts.
    QSurfaceFormat formaat = venster_.requestedFormat();
    if (formaat.alphaBufferSize() != 8) {
        formaat.setAlphaBufferSize(8);
        venster_.setFormat(formaat);
    }
    if (vorm != vorm_) venster_.setMask(vorm);
    vorm_ = vorm;
}

// The bar's help text drawn as Qt draws a tooltip, in a window of its own.
class Hulpvenster : public QRasterWindow {
  public:
    Hulpvenster() {
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    }
    void zetTekst(const QString& tekst) {
        if (tekst == tekst_) return;
        tekst_ = tekst;
        update();
    }
    QSize maat() const {
        const QSize tekst = QFontMetrics(QToolTip::font()).size(0, tekst_);
        return tekst + QSize(2 * (marge + 2), 2 * marge);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOption optie;
        optie.rect = QRect(QPoint(), size());
        optie.palette = QToolTip::palette();
        QApplication::style()->drawPrimitive(QStyle::PE_PanelTipLabel, &optie, &p, nullptr);
        p.setFont(QToolTip::font());
        p.setPen(optie.palette.color(QPalette::ToolTipText));
        p.drawText(optie.rect, Qt::AlignCenter, tekst_);
    }

  private:
    static constexpr int marge = 4;
    QString tekst_;
};

QtBalkOmgeving::QtBalkOmgeving(Planner& planner) : planner_(planner) {}

QtBalkOmgeving::~QtBalkOmgeving() {
    if (model_) model_->verwijderd();
    hulpLaag_.reset();
    hulp_.reset();
    laag_.reset();
    venster_.reset();
}

QWindow* QtBalkOmgeving::hulpvenster() const {
    return hulp_.get();
}

void QtBalkOmgeving::toonHulp(bool toon) {
    hulpToont_ = toon;
    if (!toon) {
        if (hulpLaag_) hulpLaag_->verberg();
        return;
    }
    if (!hulp_) {
        hulp_ = std::make_unique<Hulpvenster>();
        hulpLaag_ = Laagpaneel::maak(*hulp_, QStringLiteral("zegwerk-hulp"), Laagpaneel::Invoer::geen);
    }
    if (!hulpLaag_) return;
    // Also while it shows: the text says what a click does now.
    hulp_->zetTekst(model_->hulpTekst());
    plaatsHulp();
    hulpLaag_->toon();
}

void QtBalkOmgeving::plaatsHulp() {
    // Centred above the bar, at the text's size.
    const QRect balk = laag_->frame();
    const QSize maat = hulp_->maat();
    const QRect frame(QPoint(balk.x() + (balk.width() - maat.width()) / 2, balk.y() - 6 - maat.height()),
                      maat);
    hulpLaag_->zetFrame(frame);
    hulp_->setGeometry(frame);
}

std::vector<BalkScherm> QtBalkOmgeving::schermen() {
    std::vector<BalkScherm> uit;
    for (QScreen* s : QGuiApplication::screens())
        uit.push_back({s->name(), s->geometry(), s->availableGeometry()});
    return uit;
}

std::optional<QString> QtBalkOmgeving::hoofdscherm() {
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->name();
    return std::nullopt;
}

QPoint QtBalkOmgeving::muis() {
    return QCursor::pos();
}

void QtBalkOmgeving::maakPaneel(Regelaar& regelaar) {
    model_ = std::make_unique<BalkModel>(regelaar, planner_, minderBeweging);
    venster_ = std::make_unique<QQuickView>(&gezichtEngine(), nullptr);
    maakPaneelVenster(*venster_, false);
    venster_->setInitialProperties({{"balkModel", QVariant::fromValue<QObject*>(model_.get())}});
    venster_->setSource(QUrl("qrc:/zegwerk/gezicht/Balk.qml"));
    venster_->setGeometry(QRect(QPoint(0, 0), balkPaneelRust));
    laag_ = Laagpaneel::maak(*venster_, QStringLiteral("zegwerk-balk"), Laagpaneel::Invoer::muis);
    if (laag_ && qobject_cast<QApplication*>(QCoreApplication::instance()))
        model_->zetHulpweergave([this](bool toon) { toonHulp(toon); });
    // The bar is dark in either look.
    vorm_ = std::make_unique<PaneelVorm>(*venster_, QStringList{"capsule"},
                                         [] { return ZegwerkThema::donker().achtergrond.qkleur(); });
}

QRect QtBalkOmgeving::paneelFrame() const {
    if (laag_) return laag_->frame();
    return venster_ ? venster_->geometry() : QRect();
}

void QtBalkOmgeving::zetPaneelFrame(const QRect& frame) {
    if (!venster_) return;
    // The layer's new size first, so that it comes with the picture Qt makes for the new geometry.
    if (laag_) laag_->zetFrame(frame);
    venster_->setGeometry(frame);
    // A help text on screen stays above the bar as it opens or closes.
    if (hulpToont_ && hulpLaag_) plaatsHulp();
}

void QtBalkOmgeving::toonPaneel() {
    if (!venster_) return;
    if (laag_) return laag_->toon();
    houdBuitenTaakbalk(*venster_);
    venster_->show();
    venster_->raise();
}

void QtBalkOmgeving::verbergPaneel() {
    if (!venster_) return;
    if (!laag_) return venster_->hide();
    toonHulp(false);
    laag_->verberg();
}

void QtBalkOmgeving::koppelScherm(QScreen* scherm) {
    connect(scherm, &QScreen::availableGeometryChanged, this, [this] {
        if (wijziging_) wijziging_();
    });
    connect(scherm, &QScreen::geometryChanged, this, [this] {
        if (wijziging_) wijziging_();
    });
}

void QtBalkOmgeving::volgSchermen(std::function<void()> wijziging) {
    const bool eerst = !wijziging_ && wijziging;
    wijziging_ = std::move(wijziging);
    if (!eerst) return;
    if (gekoppeld_) return;
    gekoppeld_ = true;
    for (QScreen* s : QGuiApplication::screens())
        koppelScherm(s);
    auto melden = [this] {
        if (wijziging_) wijziging_();
    };
    connect(qApp, &QGuiApplication::screenAdded, this, [this, melden](QScreen* s) {
        koppelScherm(s);
        melden();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, melden);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, melden);
}

QtIndicatorOmgeving::~QtIndicatorOmgeving() {
    if (model_) model_->zetZichtbaar(false);
    laag_.reset();
    venster_.reset();
}

std::vector<BalkScherm> QtIndicatorOmgeving::schermen() {
    std::vector<BalkScherm> uit;
    for (QScreen* s : QGuiApplication::screens())
        uit.push_back({s->name(), s->geometry(), s->availableGeometry()});
    return uit;
}

std::optional<QString> QtIndicatorOmgeving::hoofdscherm() {
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->name();
    return std::nullopt;
}

QPoint QtIndicatorOmgeving::muis() {
    return QCursor::pos();
}

void QtIndicatorOmgeving::maakPaneel(const Regelaar& regelaar) {
    model_ = std::make_unique<IndicatorModel>(regelaar, planner_, minderBeweging);
    venster_ = std::make_unique<QQuickView>(&gezichtEngine(), nullptr);
    maakPaneelVenster(*venster_, true);
    venster_->setInitialProperties({{"indicatorModel", QVariant::fromValue<QObject*>(model_.get())}});
    venster_->setSource(QUrl("qrc:/zegwerk/gezicht/Indicator.qml"));
    venster_->setGeometry(QRect(QPoint(0, 0), indicatorPaneel));
    laag_ = Laagpaneel::maak(*venster_, QStringLiteral("zegwerk-indicator"), Laagpaneel::Invoer::geen);
    IndicatorModel* model = model_.get();
    vorm_ = std::make_unique<PaneelVorm>(*venster_, QStringList{"meldingCapsule", "statusCapsule"},
                                         [model] { return model->achtergrond(); });
    // A new desktop look recolours the capsule and the waveform.
    connect(&Bureaublad::gedeeld(), &Bureaublad::uiterlijkGewijzigd, model, &IndicatorModel::werkBij);
    connect(model, &IndicatorModel::gewijzigd, vorm_.get(), &PaneelVorm::werkBij);
}

void QtIndicatorOmgeving::zetPaneelFrame(const QRect& frame) {
    if (!venster_) return;
    if (laag_) laag_->zetFrame(frame);
    venster_->setGeometry(frame);
}

void QtIndicatorOmgeving::toonPaneel() {
    if (!venster_) return;
    if (laag_) {
        laag_->toon();
    } else {
        houdBuitenTaakbalk(*venster_);
        venster_->show();
        venster_->raise();
    }
    model_->zetZichtbaar(true);
}

void QtIndicatorOmgeving::verbergPaneel() {
    if (!venster_) return;
    if (laag_)
        laag_->verberg();
    else
        venster_->hide();
    model_->zetZichtbaar(false);
}

} // namespace zegwerk::app
