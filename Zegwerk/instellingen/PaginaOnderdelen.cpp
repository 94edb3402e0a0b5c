#include "instellingen/PaginaOnderdelen.h"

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

QObject* maakPaginaModel(Regelaar::InstellingenTab tab, Regelaar& regelaar, const PaginaOnderdelen& o,
                         QObject* ouder) {
    using Tab = Regelaar::InstellingenTab;
    switch (tab) {
    case Tab::stijlen: {
        auto mappen = toepassingsMappen();
        return new StijlenPagina(
            regelaar, [mappen] { return kiesBureaubladbestand(mappen); }, mappen, ouder);
    }
    case Tab::woordenlijst:
        return new WoordenlijstPagina(regelaar, ouder);
    case Tab::logboek:
        return new LogboekPagina(regelaar, ouder);
    case Tab::toestemmingen: {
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
    case Tab::feedback: {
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
    case Tab::algemeen:
        break;
    }
    return nullptr;
}

QObject* PaginaFabriek::maak(const QString& soort, QObject* pagina) {
    using Tab = Regelaar::InstellingenTab;
    static const std::pair<const char*, Tab> soorten[] = {
        {"stijlen", Tab::stijlen}, {"woordenlijst", Tab::woordenlijst}, {"toestemmingen", Tab::toestemmingen},
        {"logboek", Tab::logboek}, {"feedback", Tab::feedback},
    };
    if (!pagina) return nullptr;
    for (const auto& [naam, tab] : soorten)
        if (soort == QLatin1String(naam)) {
            QObject* model = maakPaginaModel(tab, regelaar_, onderdelen_, pagina);
            if (model) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
            return model;
        }
    return nullptr;
}

} // namespace zegwerk::app
