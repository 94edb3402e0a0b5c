#include "instellingen/Venster.h"

#include "gezicht/Gezicht.h"
#include "instellingen/PaginaOnderdelen.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QScreen>
#include <QTimer>

namespace zegwerk::app {

void registreerInstellingenTypen() {
    static const bool gedaan = [] {
        qmlRegisterUncreatableType<VensterModel>("Zegwerk.Instellingen", 1, 0, "VensterModel", "van C++");
        qmlRegisterUncreatableType<AlgemeenModel>("Zegwerk.Instellingen", 1, 0, "AlgemeenModel", "van C++");
        qmlRegisterUncreatableType<SneltoetsOpnemerModel>("Zegwerk.Instellingen", 1, 0,
                                                          "SneltoetsOpnemerModel", "van C++");
        qmlRegisterSingletonType<KitTeksten>(
            "Zegwerk.Instellingen", 1, 0, "Kit",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new KitTeksten(); });
        return true;
    }();
    (void)gedaan;
}

QRect pasVensterIn(const QRect& gewenst, const QRect& beschikbaar, const QMargins& rand) {
    const QRect binnen = beschikbaar.marginsRemoved(rand);
    if (binnen.width() <= 0 || binnen.height() <= 0) return gewenst;
    QRect uit(gewenst.topLeft(), gewenst.size().boundedTo(binnen.size()));
    // Right and bottom first, then left and top, so the title bar wins on a too-small area.
    if (uit.right() > binnen.right()) uit.moveRight(binnen.right());
    if (uit.bottom() > binnen.bottom()) uit.moveBottom(binnen.bottom());
    if (uit.left() < binnen.left()) uit.moveLeft(binnen.left());
    if (uit.top() < binnen.top()) uit.moveTop(binnen.top());
    return uit;
}

namespace {

// Until the window manager has framed the window its decoration is unknown; a usual title bar and
// border keep the first placement on screen, and the real ones correct it once it is shown.
QMargins bekendeRand(const QWindow& venster) {
    const QMargins rand = venster.frameMargins();
    return rand.isNull() ? QMargins(4, 32, 4, 4) : rand;
}

} // namespace

QtInstellingenVenster::QtInstellingenVenster(std::function<Inlogitem*()> inlog,
                                             std::function<Updatebediening*()> updates)
    : inlog_(std::move(inlog)), updates_(std::move(updates)) {}

QtInstellingenVenster::~QtInstellingenVenster() {
    if (opnemer_) opnemer_->stop();
    venster_.reset();
}

void QtInstellingenVenster::maak(Regelaar& regelaar) {
    registreerInstellingenTypen();
    QQmlEngine& engine = gezichtEngine();
    venster_ = std::make_unique<QQuickView>(&engine, nullptr);
    vensterModel_ = new VensterModel(regelaar, venster_.get());
    algemeen_ = new AlgemeenModel(regelaar, inlog_ ? inlog_() : nullptr, updates_ ? updates_() : nullptr,
                                  venster_.get());
    opnemer_ = new SneltoetsOpnemerModel(regelaar, venster_.get());
    opnemer_->volgVenster(venster_.get());
    // A page that goes away ends a recording, which puts the toggle shortcut back.
    connect(vensterModel_, &VensterModel::gekozenGewijzigd, opnemer_, &SneltoetsOpnemerModel::verlaten);

    QQmlContext* ctx = new QQmlContext(engine.rootContext(), venster_.get());
    ctx->setContextProperty("vensterModel", vensterModel_);
    ctx->setContextProperty("algemeen", algemeen_);
    ctx->setContextProperty("opnemer", opnemer_);
    ctx->setContextProperty("paginaFabriek", new PaginaFabriek(regelaar, paginaOnderdelen(), venster_.get()));
    venster_->setTitle(QStringLiteral("Zegwerk"));
    venster_->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                       Qt::WindowMinimizeButtonHint);
    // The frame follows the window, whose size pasIn() chooses.
    venster_->setResizeMode(QQuickView::SizeRootObjectToView);
    const QSize maat(breedte, hoogte);
    venster_->setMinimumSize(maat);
    venster_->setMaximumSize(maat);
    venster_->resize(maat);
    venster_->setColor(Qt::transparent);
    // The view's own root context is the engine's; the models sit in a child context of it.
    auto* component = new QQmlComponent(
        &engine, QUrl(QStringLiteral("qrc:/zegwerk/instellingen/InstellingenView.qml")), venster_.get());
    QObject* wortel = component->create(ctx);
    if (!wortel)
        qWarning("zegwerk: instellingenvenster: %s", qPrintable(component->errorString()));
    else
        venster_->setContent(component->url(), component, wortel);
    venster_->installEventFilter(this);
    // Centred once; later showings keep where the user left it.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        venster_->setScreen(s);
        QRect vlak = s->availableGeometry();
        venster_->setPosition(vlak.center() - QPoint(breedte / 2, hoogte / 2));
    }
}

void QtInstellingenVenster::pasIn() {
    QScreen* scherm = venster_->screen();
    if (!scherm) return;
    const QRect vak = pasVensterIn(QRect(venster_->position(), QSize(breedte, hoogte)),
                                   scherm->availableGeometry(), bekendeRand(*venster_));
    if (vak.size() != venster_->size()) {
        venster_->setMinimumSize(vak.size());
        venster_->setMaximumSize(vak.size());
        venster_->resize(vak.size());
    }
    if (vak.topLeft() != venster_->position()) venster_->setPosition(vak.topLeft());
}

void QtInstellingenVenster::toon(Regelaar& regelaar) {
    if (!venster_) maak(regelaar);
    if (!algemeen_->updates() && updates_) algemeen_->zetUpdates(updates_());
    if (venster_->visibility() == QWindow::Minimized) venster_->showNormal();
    pasIn();
    venster_->show();
    venster_->raise();
    venster_->requestActivate();
}

bool QtInstellingenVenster::eventFilter(QObject* o, QEvent* e) {
    // Once framed, the real decoration is known: fit again with it.
    if (o == venster_.get() && e->type() == QEvent::Expose && venster_->isExposed() && !pasGecontroleerd_) {
        pasGecontroleerd_ = true;
        QTimer::singleShot(0, this, [this] { pasIn(); });
    }
    if (o == venster_.get() && e->type() == QEvent::Close) {
        // Hidden, not destroyed: the window, its pages and its place stay for the next showing.
        e->ignore();
        if (opnemer_) opnemer_->verlaten();
        const QPoint plek = venster_->position();
        venster_->hide();
        venster_->setPosition(plek);
        pasGecontroleerd_ = false;
        return true;
    }
    return false;
}

} // namespace zegwerk::app
