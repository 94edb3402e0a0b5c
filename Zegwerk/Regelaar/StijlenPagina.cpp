/*
 * Exposes the styles settings to the interface as properties and invokable methods, reading
 * everything live from the controller's settings. Each change copies the settings, alters the copy
 * and hands it to the controller's pasInstellingenToe. That method ignores a copy equal to the
 * current settings, so a change that matched nothing costs nothing. When the controller reports
 * that its settings changed, the page emits its own gewijzigd signal. That one signal refreshes
 * both standaardStijl and rijen.
 */
#include "Regelaar/StijlenPagina.h"

#include "Basis/Tekst.h"
#include "Regelaar/Teksten.h"
#include "Regelaar/Vensterklassen.h"

#include <QVariantMap>

#include <algorithm>

namespace zegwerk::app {

namespace {

// An index outside alleStijlen gives none, so the setters below ignore it without a message.
std::optional<Stijl> stijlBijIndex(int index) {
    if (index < 0 || index >= static_cast<int>(alleStijlen.size())) return std::nullopt;
    return alleStijlen[static_cast<std::size_t>(index)];
}

// A style missing from alleStijlen yields alleStijlen.size(), one past the last valid index.
int indexVan(Stijl s) {
    return static_cast<int>(std::find(alleStijlen.begin(), alleStijlen.end(), s) - alleStijlen.begin());
}

// Removes every ".app" anywhere in the name, searching from the start again after each removal:
// "Mail.app" becomes "Mail", and "x..appapp" becomes "x.app" and then "x".
std::string zonderApp(std::string naam) {
    for (auto plek = naam.find(".app"); plek != std::string::npos; plek = naam.find(".app"))
        naam.erase(plek, 4);
    return naam;
}

} // namespace

StijlenPagina::StijlenPagina(Regelaar& regelaar, KiesApp kies, std::vector<std::filesystem::path> mappen,
                             QObject* ouder)
    : PaginaModel(ouder), regelaar_(regelaar), kies_(std::move(kies)), mappen_(std::move(mappen)) {
    // Changes to any other controller property are not passed on.
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        if (e == Regelaar::Eigenschap::instellingen) emit gewijzigd();
    });
}

QStringList StijlenPagina::stijlNamen() const {
    QStringList uit;
    for (Stijl s : alleStijlen)
        uit << QString::fromStdString(stijl::naam(s));
    return uit;
}

int StijlenPagina::standaardStijl() const {
    return indexVan(regelaar_.instellingen().standaardStijl);
}

// The lookup among the default rows ignores case, so "ORG.x" still counts as a default row if
// "org.x" is one.
RijIdentiteit StijlenPagina::identiteit(const std::string& bundleId) {
    const auto& standaard = AppStijl::standaard();
    const bool standaardRij = std::any_of(standaard.begin(), standaard.end(), [&](const AppStijl& r) {
        return tekst::gelijkZonderHoofdletters(r.bundleId, bundleId);
    });
    // A row the user added names a window class or desktop-file id already: that is what it matches.
    if (!standaardRij) return {bundleId, true, false};
    // The names of the installed programs found for the identifier are joined as "A, B".
    const auto programmas = programmasVoorId(bundleId);
    // Kept, since the rows travel to other machines through the sync folder.
    if (programmas.empty())
        return {appTekst("Niet op Linux; blijft staan voor de synchronisatie."), false, true};
    return {tekst::voegSamen(programmas, ", "), false, false};
}

QVariantList StijlenPagina::rijen() const {
    QVariantList uit;
    for (const AppStijl& r : regelaar_.instellingen().stijlPerApp) {
        const RijIdentiteit id = identiteit(r.bundleId);
        uit << QVariantMap{{"naam", QString::fromStdString(r.naam)},
                           {"bundleId", QString::fromStdString(r.bundleId)},
                           {"stijl", indexVan(r.stijl)},
                           {"herkent", QString::fromStdString(id.tekst)},
                           {"mono", id.mono},
                           {"nietHier", id.nietHier}};
    }
    return uit;
}

void StijlenPagina::zetStandaardStijl(int index) {
    auto s = stijlBijIndex(index);
    if (!s) return;
    ZegwerkInstellingen kopie = regelaar_.instellingen();
    kopie.standaardStijl = *s;
    regelaar_.pasInstellingenToe(kopie);
}

void StijlenPagina::zetStijl(int index, const QString& bundleId) {
    auto s = stijlBijIndex(index);
    if (!s) return;
    ZegwerkInstellingen kopie = regelaar_.instellingen();
    const std::string id = bundleId.toStdString();
    auto it = std::find_if(kopie.stijlPerApp.begin(), kopie.stijlPerApp.end(),
                           [&](const AppStijl& r) { return r.bundleId == id; });
    // Here the match is exact and case-sensitive; an identifier differing only in case leaves the
    // settings untouched.
    if (it == kopie.stijlPerApp.end()) return;
    it->stijl = *s;
    regelaar_.pasInstellingenToe(kopie);
}

void StijlenPagina::verwijder(const QString& bundleId) {
    ZegwerkInstellingen kopie = regelaar_.instellingen();
    const std::string id = bundleId.toStdString();
    // When no row matches, the copy equals the settings and nothing is stored or logged.
    std::erase_if(kopie.stijlPerApp, [&](const AppStijl& r) { return r.bundleId == id; });
    regelaar_.pasInstellingenToe(kopie);
}

void StijlenPagina::voegAppToe() {
    if (!kies_) return;
    if (auto app = kies_()) voegToe(*app);
}

void StijlenPagina::voegToe(const std::filesystem::path& bestand) {
    if (auto app = leesBureaubladbestand(bestand, mappen_)) voegToe(*app);
}

void StijlenPagina::voegToe(const BureaubladApp& app) {
    ZegwerkInstellingen kopie = regelaar_.instellingen();
    const std::string klein = tekst::kleineLetters(app.id);
    // The duplicate test ignores case, unlike zetStijl and verwijder, so "Org.X" is refused when
    // "org.x" is listed.
    for (const AppStijl& r : kopie.stijlPerApp)
        if (tekst::kleineLetters(r.bundleId) == klein) return;
    // A new row starts with the current standard style.
    kopie.stijlPerApp.push_back(AppStijl{app.id, zonderApp(app.naam), kopie.standaardStijl});
    regelaar_.pasInstellingenToe(kopie);
}

void StijlenPagina::zetStandaardTerug() {
    ZegwerkInstellingen kopie = regelaar_.instellingen();
    // Rows the user added are dropped as well.
    kopie.stijlPerApp = AppStijl::standaard();
    regelaar_.pasInstellingenToe(kopie);
}

QString StijlenPagina::verwijderLabel(const QString& naam) const {
    const std::string n = naam.toStdString();
    // n must outlive the call, since the argument only views its characters.
    return QString::fromStdString(appTekst("Verwijder %@", {std::string_view(n)}));
}

} // namespace zegwerk::app
