/*
 * Provides the settings pages other than the general one: an app picker dialog, the stored page
 * parts, the page table and the factories for each page's view-model. paginas() is the single
 * table. maakPaginaModel looks a page up by tab and PaginaFabriek::maak by type string, and both
 * call the row's maakModel. zetPaginaOnderdelen stores the parts in a function-local static that
 * paginaOnderdelen returns. Each factory takes what it needs from the parts it is handed, such as
 * notifications, the runtime folder, the Wayland flag, the paste row, a feedback transport and the
 * build.
 */
#include "instellingen/PaginaOnderdelen.h"

#include "instellingen/Modellen.h"

#include "Regelaar/FeedbackPagina.h"
#include "Regelaar/LogboekPagina.h"
#include "Regelaar/StijlenPagina.h"
#include "Regelaar/Teksten.h"
#include "Regelaar/ToestemmingenPagina.h"
#include "Regelaar/WoordenlijstPagina.h"
#include "Verwerking/CurlTransport.h"
#include "Verwerking/Feedback.h"
#include "platform/Herstart.h"
#include "platform/ToestemmingenLinux.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QQmlEngine>
#include <QUrl>
#include <QVBoxLayout>

namespace zegwerk::app {

namespace fs = std::filesystem;

namespace {

// The fallback is the theme's generic executable icon. When the theme has none, a transparent
// 24×24 square is used, matching the list's icon size.
QIcon zonderIcoon() {
    QIcon icoon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!icoon.isNull()) return icoon;
    // An empty square keeps the names in one column.
    QPixmap leeg(24, 24);
    leeg.fill(Qt::transparent);
    return QIcon(leeg);
}

// Lookup order: an empty name gives the fallback. An absolute path is loaded as a file and
// replaced by the fallback when it gives no size and no 24-pixel image. Any other name is tried in
// the icon theme, then in /usr/share/pixmaps as .png, .svg and .xpm, and the first existing file
// wins.
QIcon appIcoon(const std::string& naam) {
    if (naam.empty()) return zonderIcoon();
    const QString n = QString::fromStdString(naam);
    if (n.startsWith(QLatin1Char('/'))) {
        QIcon icoon(n);
        return icoon.availableSizes().isEmpty() && icoon.pixmap(24).isNull() ? zonderIcoon() : icoon;
    }
    QIcon icoon = QIcon::fromTheme(n);
    if (!icoon.isNull()) return icoon;
    // Window managers without an icon theme: the pictures many programs still install here.
    for (const char* ext : {".png", ".svg", ".xpm"}) {
        const QString pad = QStringLiteral("/usr/share/pixmaps/") + n + QLatin1String(ext);
        if (QFileInfo(pad).isFile()) return QIcon(pad);
    }
    return zonderIcoon();
}

} // namespace

// The widgets are made without a parent. addWidget reparents them to the dialog, which then
// deletes them.
AppKiezer::AppKiezer(std::vector<GeinstalleerdeApp> apps, QWidget* ouder)
    : QDialog(ouder), lijst_(std::move(apps)) {
    setWindowTitle(QString::fromStdString(appTekst("Kies een app")));
    resize(420, 480);
    auto* indeling = new QVBoxLayout(this);
    zoekVeld_ = new QLineEdit;
    zoekVeld_->setPlaceholderText(QString::fromStdString(appTekst("Zoek een app")));
    zoekVeld_->setClearButtonEnabled(true);
    indeling->addWidget(zoekVeld_);
    weergave_ = new QListWidget;
    weergave_->setIconSize(QSize(24, 24));
    weergave_->setUniformItemSizes(true);
    indeling->addWidget(weergave_);
    leeg_ = new QLabel(QString::fromStdString(appTekst("Geen app gevonden.")));
    leeg_->setAlignment(Qt::AlignCenter);
    leeg_->setVisible(false);
    indeling->addWidget(leeg_);
    auto* knoppen = new QDialogButtonBox;
    voegToe_ = knoppen->addButton(QString::fromStdString(appTekst("Voeg toe")), QDialogButtonBox::AcceptRole);
    knoppen->addButton(QString::fromStdString(appTekst("Annuleer")), QDialogButtonBox::RejectRole);
    voegToe_->setDefault(true);
    indeling->addWidget(knoppen);
    connect(knoppen, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoppen, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(weergave_, &QListWidget::itemActivated, this, &QDialog::accept);
    // Voeg toe is usable only while some row is current.
    connect(weergave_, &QListWidget::currentRowChanged, this,
            [this](int rij) { voegToe_->setEnabled(rij >= 0); });
    connect(zoekVeld_, &QLineEdit::textChanged, this, &AppKiezer::filter);
    // The arrow keys move through the list while typing goes on in the search field.
    zoekVeld_->installEventFilter(this);
    // Filling the list with an empty search shows every app before the dialog opens.
    filter(QString());
    zoekVeld_->setFocus();
}

void AppKiezer::filter(const QString& zoek) {
    // zichtbaar_ holds indexes into lijst_.apps() in the order the search returns them. Row r of
    // the list is app zichtbaar_[r], and gekozen depends on that pairing.
    zichtbaar_ = lijst_.zoek(zoek);
    weergave_->clear();
    for (std::size_t i : zichtbaar_) {
        const auto& a = lijst_.apps()[i];
        auto* rij = new QListWidgetItem(appIcoon(a.icoon), QString::fromStdString(a.app.naam));
        rij->setToolTip(QString::fromStdString(a.app.id));
        weergave_->addItem(rij);
    }
    leeg_->setVisible(zichtbaar_.empty());
    // The first match is preselected, so Enter with the default button adds it.
    if (!zichtbaar_.empty()) weergave_->setCurrentRow(0);
    voegToe_->setEnabled(!zichtbaar_.empty());
}

std::optional<BureaubladApp> AppKiezer::gekozen() const {
    const int rij = weergave_->currentRow();
    // No current row, or a row past the visible list, means no choice.
    if (rij < 0 || std::size_t(rij) >= zichtbaar_.size()) return std::nullopt;
    return lijst_.apps()[zichtbaar_[std::size_t(rij)]].app;
}

bool AppKiezer::eventFilter(QObject* o, QEvent* e) {
    if (o == zoekVeld_ && e->type() == QEvent::KeyPress) {
        const int toets = static_cast<QKeyEvent*>(e)->key();
        if (toets == Qt::Key_Down || toets == Qt::Key_Up || toets == Qt::Key_PageDown ||
            toets == Qt::Key_PageUp) {
            // The key is sent on to the list and then swallowed, so the search field does not also
            // act on it.
            QCoreApplication::sendEvent(weergave_, e);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// The dialog runs modally. Cancelling, or accepting with no current row, gives no app.
std::optional<BureaubladApp> kiesApp(const std::vector<fs::path>& mappen, QWidget* ouder) {
    AppKiezer kiezer(geinstalleerdeApps(mappen), ouder);
    if (kiezer.exec() != QDialog::Accepted) return std::nullopt;
    return kiezer.gekozen();
}

namespace {
// The parts live in a function-local static made on first use. Until zetPaginaOnderdelen runs,
// readers see a default-made PaginaOnderdelen.
PaginaOnderdelen& gezet() {
    static PaginaOnderdelen o;
    return o;
}
} // namespace

void zetPaginaOnderdelen(PaginaOnderdelen onderdelen) {
    gezet() = std::move(onderdelen);
}
const PaginaOnderdelen& paginaOnderdelen() {
    return gezet();
}

namespace {

// The app folders are read once, when the page model is made. The picker callback reuses that same
// copy.
QObject* maakStijlen(Regelaar& regelaar, const PaginaOnderdelen&, QObject* ouder) {
    auto mappen = toepassingsMappen();
    return new StijlenPagina(
        regelaar, [mappen] { return kiesApp(mappen); }, mappen, ouder);
}

QObject* maakWoordenlijst(Regelaar& regelaar, const PaginaOnderdelen&, QObject* ouder) {
    return new WoordenlijstPagina(regelaar, ouder);
}

QObject* maakLogboek(Regelaar& regelaar, const PaginaOnderdelen&, QObject* ouder) {
    return new LogboekPagina(regelaar, ouder);
}

QObject* maakToestemmingen(Regelaar& regelaar, const PaginaOnderdelen& o, QObject* ouder) {
    // The QPointer lets the restart callbacks notice a controller that has been destroyed and do
    // nothing.
    QPointer<Regelaar> zwak(&regelaar);
    Notificaties* meldingen = o.meldingen;
    const QString map = o.runtimeMap;
    return new ToestemmingenPagina(
        regelaar,
        {.openPrivacy = [](const std::string& anker) { openPrivacy(anker); },
         // Nothing to grant here: a first notification shows whether they reach the user at all.
         .vraagMeldingen =
             [meldingen] {
                 if (meldingen)
                     meldingen->toon(appTekst("Meldingen staan aan"),
                                     appTekst("Zo meldt Zegwerk een fout, nooit met je tekst erin."));
             },
         .herstart =
             [zwak, map] {
                 // Without a runtime folder, or once the controller is gone, the restart request
                 // does nothing.
                 if (map.isEmpty() || !zwak) return;
                 // One relaunch for the whole run; it lives until this process ends.
                 static Herstart* herstart = nullptr;
                 if (!herstart) herstart = new Herstart(QString(), map, 15000);
                 // A second request while a relaunch is still running is ignored. On success the
                 // application quits; on failure it only writes a log line and keeps running.
                 if (herstart->bezig()) return;
                 herstart->start([] { QCoreApplication::quit(); },
                                 [zwak] {
                                     if (zwak) zwak->log("Herstart mislukt; Zegwerk draait door");
                                 });
             },
         .wayland = o.wayland,
         .plakRij = o.plakRij},
        ouder);
}

QObject* maakFeedback(Regelaar& regelaar, const PaginaOnderdelen& o, QObject* ouder) {
    // If the controller is gone when feedback is sent, the default settings and no diagnosis are
    // reported instead.
    QPointer<Regelaar> zwak(&regelaar);
    return new FeedbackPagina(
        {.achtergrond = regelaar.achtergrond(),
         .omgeving =
             [zwak] {
                 if (!zwak)
                     return std::make_pair(ZegwerkInstellingen::standaard(),
                                           std::optional<DictaatDiagnose>());
                 return std::make_pair(zwak->instellingen(), zwak->opslag().laatsteDiagnose());
             },
         .maakTransport = [t = o.feedbackTransport]() -> std::shared_ptr<HTTPTransport> {
             if (t) return t();
             return std::make_shared<CurlTransport>();
         },
         .build = o.build,
         .os = FeedbackMelding::huidigOS()},
        ouder);
}

} // namespace

// The table order is the sidebar order. The general page has no type string and no maker, because
// the window holds its model itself. Feedback is the only page outside the scrolling container.
const std::vector<PaginaInfo>& paginas() {
    using Tab = Regelaar::InstellingenTab;
    static const std::vector<PaginaInfo> lijst = {
        {Tab::algemeen, "slider.horizontal.3", "Algemeen.qml", true},
        {Tab::stijlen, "sparkles", "Stijlen.qml", true, "stijlen", maakStijlen},
        {Tab::woordenlijst, "text.book.closed", "Woordenlijst.qml", true, "woordenlijst", maakWoordenlijst},
        {Tab::toestemmingen, "checkmark.shield", "Toestemmingen.qml", true, "toestemmingen",
         maakToestemmingen},
        {Tab::logboek, "list.bullet", "Logboek.qml", true, "logboek", maakLogboek},
        {Tab::feedback, "questionmark.bubble", "Feedback.qml", false, "feedback", maakFeedback},
    };
    return lijst;
}

// Gives null for a tab with no maker, such as the general page.
QObject* maakPaginaModel(Regelaar::InstellingenTab tab, Regelaar& regelaar, const PaginaOnderdelen& o,
                         QObject* ouder) {
    for (const PaginaInfo& p : paginas())
        if (p.tab == tab && p.maakModel) return p.maakModel(regelaar, o, ouder);
    return nullptr;
}

// A null page gives no model. The model is parented to the page, and C++ ownership keeps QML's
// garbage collector from deleting it, so it lives exactly as long as its page.
QObject* PaginaFabriek::maak(const QString& soort, QObject* pagina) {
    if (!pagina) return nullptr;
    for (const PaginaInfo& p : paginas())
        if (p.soort && p.maakModel && soort == QLatin1String(p.soort)) {
            QObject* model = p.maakModel(regelaar_, onderdelen_, pagina);
            QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
            return model;
        }
    return nullptr;
}

} // namespace zegwerk::app
