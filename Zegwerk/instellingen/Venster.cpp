#include "instellingen/Venster.h"

#include "gezicht/Gezicht.h"
#include "instellingen/PaginaOnderdelen.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QScreen>

namespace zegwerk::app {

void registreerInstellingenTypen() {
    static const bool gedaan = [] {
        qmlRegisterUncreatableType<VensterModel>("Zegwerk.Instellingen", 1, 0, "VensterModel", "van C++");
        qmlRegisterUncreatableType<AlgemeenModel>("Zegwerk.Instellingen", 1, 0, "AlgemeenModel", "van C++");
        qmlRegisterUncreatableType<SneltoetsOpnemerModel>("Zegwerk.Instellingen", 1, 0,
                                                          "SneltoetsOpnemerModel", "van C++");
        return true;
    }();
    (void)gedaan;
}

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
    venster_->setResizeMode(QQuickView::SizeViewToRootObject);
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
        QRect vlak = s->availableGeometry();
        venster_->setPosition(vlak.center() - QPoint(breedte / 2, hoogte / 2));
    }
}

void QtInstellingenVenster::toon(Regelaar& regelaar) {
    if (!venster_) maak(regelaar);
    if (!algemeen_->updates() && updates_) algemeen_->zetUpdates(updates_());
    if (venster_->visibility() == QWindow::Minimized) venster_->showNormal();
    venster_->show();
    venster_->raise();
    venster_->requestActivate();
}

bool QtInstellingenVenster::eventFilter(QObject* o, QEvent* e) {
    if (o == venster_.get() && e->type() == QEvent::Close) {
        // Hidden, not destroyed: the window, its pages and its place stay for the next showing.
        e->ignore();
        if (opnemer_) opnemer_->verlaten();
        const QPoint plek = venster_->position();
        venster_->hide();
        venster_->setPosition(plek);
        return true;
    }
    return false;
}

} // namespace zegwerk::app
