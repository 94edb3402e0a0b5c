#include "gezicht/Gezicht.h"

#include "gezicht/Ikonen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QScreen>
#include <QUrl>

namespace zegwerk::app {

Huisstijl::Huisstijl(QObject* ouder) : QObject(ouder) {
    lees();
    QCoreApplication::instance()->installEventFilter(this);
}

void Huisstijl::lees() {
    const bool donker = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    if (donker == donker_) return;
    donker_ = donker;
    emit gewijzigd();
}

bool Huisstijl::eventFilter(QObject* o, QEvent* e) {
    if (o == QCoreApplication::instance() && e->type() == QEvent::ApplicationPaletteChange) lees();
    return false;
}

QString Huisstijl::ikoon(const QString& symbool, const QColor& kleur) const {
    return QStringLiteral("image://zegwerkikoon/%1?kleur=%2")
        .arg(symbool, QString(kleur.name(QColor::HexArgb)).replace('#', "%23"));
}

int Huisstijl::gewicht(int merkGewicht) const {
    return qtGewicht(static_cast<MerkGewicht>(std::clamp(merkGewicht, 0, 4)));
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
        qmlRegisterUncreatableType<BalkModel>("Zegwerk.Gezicht", 1, 0, "BalkModel", "van C++");
        qmlRegisterUncreatableType<IndicatorModel>("Zegwerk.Gezicht", 1, 0, "IndicatorModel", "van C++");
        qmlRegisterUncreatableType<ZijGloed>("Zegwerk.Gezicht", 1, 0, "ZijGloed", "van C++");
        e->addImportPath("qrc:/");
        return e;
    }();
    return *engine;
}

bool minderBeweging() {
    // Qt 6.4 reaches no desktop-wide reduce-motion setting; the views follow this answer.
    return qEnvironmentVariableIntValue("ZEGWERK_MINDER_BEWEGING") == 1;
}

void maakPaneelVenster(QQuickView& venster, bool doorklikbaar) {
    Qt::WindowFlags vlaggen = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    if (doorklikbaar) vlaggen |= Qt::WindowTransparentForInput;
    venster.setFlags(vlaggen);
    // On X11: a notification window, which window managers keep above, off the task bar and unfocused.
    venster.setProperty("_q_xcb_wm_window_type", 0x800);
    venster.setColor(Qt::transparent);
    venster.setResizeMode(QQuickView::SizeRootObjectToView);
}

QtBalkOmgeving::QtBalkOmgeving(Planner& planner) : planner_(planner) {}

QtBalkOmgeving::~QtBalkOmgeving() {
    if (model_) model_->verwijderd();
    venster_.reset();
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
}

QRect QtBalkOmgeving::paneelFrame() const {
    return venster_ ? venster_->geometry() : QRect();
}

void QtBalkOmgeving::zetPaneelFrame(const QRect& frame) {
    if (venster_) venster_->setGeometry(frame);
}

void QtBalkOmgeving::toonPaneel() {
    if (!venster_) return;
    venster_->show();
    venster_->raise();
}

void QtBalkOmgeving::verbergPaneel() {
    if (venster_) venster_->hide();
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
}

void QtIndicatorOmgeving::zetPaneelFrame(const QRect& frame) {
    if (venster_) venster_->setGeometry(frame);
}

void QtIndicatorOmgeving::toonPaneel() {
    if (!venster_) return;
    venster_->show();
    venster_->raise();
    model_->zetZichtbaar(true);
}

void QtIndicatorOmgeving::verbergPaneel() {
    if (!venster_) return;
    venster_->hide();
    model_->zetZichtbaar(false);
}

} // namespace zegwerk::app
