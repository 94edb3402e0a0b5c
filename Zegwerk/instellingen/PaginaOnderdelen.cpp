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
#include <QFileDialog>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

namespace zegwerk::app {

namespace fs = std::filesystem;

std::optional<fs::path> kiesBureaubladbestand(const std::vector<fs::path>& mappen, QWidget* ouder) {
    QList<QUrl> zijbalk;
    QString begin;
    for (const auto& map : mappen) {
        std::error_code ec;
        if (!fs::is_directory(map, ec)) continue;
        const QString pad = QString::fromStdString(map.string());
        zijbalk << QUrl::fromLocalFile(pad);
        if (begin.isEmpty()) begin = pad;
    }
    // Qt's own dialog: a portal would hand back a copy elsewhere, which loses the application's id.
    QFileDialog dialoog(ouder, QString::fromStdString(appTekst("Kies een app")), begin,
                        QString::fromStdString(appTekst("Apps")) + " (*.desktop)");
    dialoog.setOption(QFileDialog::DontUseNativeDialog);
    dialoog.setFileMode(QFileDialog::ExistingFile);
    dialoog.setAcceptMode(QFileDialog::AcceptOpen);
    dialoog.setSidebarUrls(zijbalk);
    if (dialoog.exec() != QDialog::Accepted || dialoog.selectedFiles().isEmpty()) return std::nullopt;
    return fs::path(dialoog.selectedFiles().front().toStdString());
}

namespace {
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

QObject* maakStijlen(Regelaar& regelaar, const PaginaOnderdelen&, QObject* ouder) {
    auto mappen = toepassingsMappen();
    return new StijlenPagina(
        regelaar, [mappen] { return kiesBureaubladbestand(mappen); }, mappen, ouder);
}

QObject* maakWoordenlijst(Regelaar& regelaar, const PaginaOnderdelen&, QObject* ouder) {
    return new WoordenlijstPagina(regelaar, ouder);
}

QObject* maakLogboek(Regelaar& regelaar, const PaginaOnderdelen&, QObject* ouder) {
    return new LogboekPagina(regelaar, ouder);
}

QObject* maakToestemmingen(Regelaar& regelaar, const PaginaOnderdelen& o, QObject* ouder) {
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
                 if (map.isEmpty() || !zwak) return;
                 // One relaunch for the whole run; it lives until this process ends.
                 static Herstart* herstart = nullptr;
                 if (!herstart) herstart = new Herstart(QString(), map, 15000);
                 if (herstart->bezig()) return;
                 herstart->start([] { QCoreApplication::quit(); },
                                 [zwak] {
                                     if (zwak) zwak->log("Herstart mislukt; Zegwerk draait door");
                                 });
             }},
        ouder);
}

QObject* maakFeedback(Regelaar& regelaar, const PaginaOnderdelen& o, QObject* ouder) {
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

QObject* maakPaginaModel(Regelaar::InstellingenTab tab, Regelaar& regelaar, const PaginaOnderdelen& o,
                         QObject* ouder) {
    for (const PaginaInfo& p : paginas())
        if (p.tab == tab && p.maakModel) return p.maakModel(regelaar, o, ouder);
    return nullptr;
}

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
