/*
 * Serves the permissions page to the interface as rows, a hold-key status line and its
 * explanation. Each value is computed fresh from the controller on every read, and the page only
 * signals `gewijzigd` when the controller reports a change to the permissions, the hold-key route
 * or the notifications. Buttons either ask the controller directly (the microphone, when it was
 * never asked) or hand off to the injected actions, each of which may be absent and is then a
 * no-op.
 */
#include "Regelaar/ToestemmingenPagina.h"

#include "Regelaar/Afbreken.h"
#include "Regelaar/Regelaar.h"
#include "Regelaar/Teksten.h"

#include <QVariantMap>

namespace zegwerk::app {

namespace {

// Builds one row map; titles and explanations are looked up as app texts, so callers pass the
// Dutch key, not a translated string.
QVariantMap rij(int nummer, std::string_view titel, std::string_view uitleg, bool klaar,
                std::optional<std::string_view> stand = std::nullopt) {
    std::string onder = appTekst(uitleg);
    // The state line is added only while the permission is missing, so a granted row shows just
    // its explanation.
    if (stand && !klaar) onder += "\n" + appTekst(*stand);
    const std::string kop = appTekst(titel);
    return QVariantMap{{"nummer", nummer},
                       {"titel", QString::fromStdString(kop)},
                       // A screen reader meets the buttons one by one: each names its row.
                       {"knopNaam", QString::fromStdString(appTekst("Sta toe: %@", {kop}))},
                       {"uitleg", QString::fromStdString(houdSamen(onder))},
                       {"klaar", klaar}};
}

} // namespace

ToestemmingenPagina::ToestemmingenPagina(Regelaar& regelaar, Acties acties, QObject* ouder)
    : PaginaModel(ouder), regelaar_(regelaar), acties_(std::move(acties)) {
    // Other controller changes are ignored here; only these three feed a property of this page.
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        if (e == Regelaar::Eigenschap::toestemmingen || e == Regelaar::Eigenschap::houdtoetsMechanisme ||
            e == Regelaar::Eigenschap::meldingen)
            emit gewijzigd();
    });
}

QVariantList ToestemmingenPagina::rijen() const {
    using Stand = Toestemmingen::Stand;
    const Toestemmingen& nu = regelaar_.toestemmingen();
    // Stays empty when input monitoring is granted, and `rij` also drops it then.
    std::optional<std::string_view> invoerStand;
    if (nu.invoermonitoring == Stand::onbekend) invoerStand = "Nog niet gevraagd.";
    if (nu.invoermonitoring == Stand::geweigerd)
        invoerStand = "Staat uit: je gebruiker staat niet in de groep input. In die groep kan elk programma "
                      "van je gebruiker alle toetsenborden lezen; Sta toe legt uit hoe en wat dat betekent.";
    // A Wayland session's paste route may come later (a desktop portal that starts late).
    const auto plak = acties_.plakRij ? acties_.plakRij() : std::pair<std::string, std::string>();
    // Row 3 uses the built-in X11 texts when there is no `plakRij` action or it returns an empty
    // title; otherwise the action's title and explanation go through `rij` as text keys like the
    // others.
    return {
        rij(1, "Microfoon", "Om op te nemen terwijl je de sneltoets vasthoudt.",
            nu.microfoon == Stand::toegestaan),
        rij(2, "Toetsenborden lezen",
            "Om de houdtoets in elk programma te zien, ook Fn. Zegwerk leest daarvoor zelf de toetsenborden "
            "en let alleen op de houdtoets, nooit op wat je typt.",
            nu.invoermonitoring == Stand::toegestaan, invoerStand),
        plak.first.empty()
            ? rij(3, "Plakken via X11",
                  "Om in andere programma's te plakken: Zegwerk drukt dan zelf Ctrl+V in. Dat kan in een "
                  "X11-sessie, waar Zegwerk ook de houdtoets ziet als de toetsenborden niet te lezen zijn. "
                  "Zonder zet Zegwerk de tekst op het klembord en plak je zelf.",
                  nu.toegankelijkheid)
            : rij(3, plak.first, plak.second, nu.toegankelijkheid),
    };
}

// The status follows the mechanism first; for X11 and the portal it also depends on how far the
// monitor reaches.
QString ToestemmingenPagina::houdtoetsTekst() const {
    using Bereik = SneltoetsMonitor::Bereik;
    switch (regelaar_.houdtoetsMechanisme()) {
    case SneltoetsMonitor::Mechanisme::geen:
        return t("Houdtoets is nog niet actief.");
    case SneltoetsMonitor::Mechanisme::evdev:
        return t("Houdtoets is actief (via de toetsenborden, evdev).");
    case SneltoetsMonitor::Mechanisme::x11:
        if (regelaar_.monitor().bereik() == Bereik::alleenX11Vensters)
            return t("Houdtoets werkt alleen in X11-vensters.");
        return t("Houdtoets is actief (via X11).");
    case SneltoetsMonitor::Mechanisme::portaal:
        // For a portal route that reaches everywhere, control leaves this inner switch and falls
        // to the key-name lines below.
        switch (regelaar_.monitor().bereik()) {
        case Bereik::wachtOpBureaublad:
            return t("Houdtoets wacht op het bureaublad.");
        case Bereik::geenToets:
            return t("Het bureaublad gaf de houdtoets nog geen toets.");
        case Bereik::overal:
        case Bereik::alleenX11Vensters:
            break;
        }
        // Names the key when the desktop reported one, e.g. "Houdtoets is actief: F9 (…)"; an
        // empty name gives the generic line.
        if (const std::string toets = regelaar_.monitor().bureaubladToets(); !toets.empty())
            return QString::fromStdString(
                appTekst("Houdtoets is actief: %@ (via de sneltoetsen van het bureaublad).", {toets}));
        return t("Houdtoets is actief (via de sneltoetsen van het bureaublad).");
    }
    // Only a mechanism value outside the enumerators gets here, and shows nothing.
    return {};
}

// Empty for evdev, for X11 that reaches every window, for no route outside Wayland, and for an
// enumerator value it does not list.
QString ToestemmingenPagina::houdtoetsUitleg() const {
    using Bereik = SneltoetsMonitor::Bereik;
    switch (regelaar_.houdtoetsMechanisme()) {
    case SneltoetsMonitor::Mechanisme::geen:
        // Outside Wayland there is nothing to add to "not active yet".
        if (!acties_.wayland) return {};
        return t("In deze Wayland-sessie ziet Zegwerk hem via de toetsenborden (groep input) of via de "
                 "sneltoetsen van het bureaublad, als het portaal die aanbiedt. Tot dan start je een dictaat "
                 "vanuit het menu van Zegwerk.");
    case SneltoetsMonitor::Mechanisme::x11:
        // Plain X11 with full reach needs no explanation.
        if (regelaar_.monitor().bereik() != Bereik::alleenX11Vensters) return {};
        return t(
            "Wayland-programma's geven hun toetsen niet door aan X11. Zet je gebruiker in de groep input "
            "(zie Toetsenborden lezen hierboven), dan ziet Zegwerk de houdtoets in elk venster.");
    case SneltoetsMonitor::Mechanisme::portaal:
        switch (regelaar_.monitor().bereik()) {
        case Bereik::wachtOpBureaublad:
            return t(
                "Zegwerk vroeg het bureaublad om een sneltoets; het bureaublad kan je eerst iets vragen.");
        case Bereik::geenToets:
            // Some desktops list nothing there to pick; the keyboards need no desktop at all.
            return t("Kies er een in de instellingen van je bureaublad, bij de sneltoetsen onder Zegwerk. "
                     "Staat Zegwerk daar niet, zet je gebruiker dan in de groep input (zie Toetsenborden "
                     "lezen hierboven): dan ziet Zegwerk de houdtoets zonder het bureaublad. Tot dan start "
                     "je een dictaat vanuit het menu van Zegwerk.");
        case Bereik::overal:
        case Bereik::alleenX11Vensters:
            break;
        }
        // The portal works everywhere: only the choice of key is left to explain.
        return t("Welke toets het is, kies je in de instellingen van je bureaublad.");
    case SneltoetsMonitor::Mechanisme::evdev:
        break;
    }
    return {};
}

bool ToestemmingenPagina::meldingenAan() const {
    return regelaar_.meldingenKomenAan();
}

// Only asks for a fresh read; the rows change when the controller then emits `gewijzigd` for the
// permissions.
void ToestemmingenPagina::getoond() {
    regelaar_.verversToestemmingen();
}

// Rows 2 and 3 always open the explanation; row 1 asks only while the microphone state is unknown,
// since after an answer the system will not ask again.
void ToestemmingenPagina::staToe(int nummer) {
    auto open = [this](const std::string& anker) {
        if (acties_.openPrivacy) acties_.openPrivacy(anker);
    };
    switch (nummer) {
    case 1:
        // Asked where the system asks; the controller reads the permissions again after the answer.
        if (regelaar_.toestemmingen().microfoon == Toestemmingen::Stand::onbekend)
            regelaar_.vraagMicrofoon();
        else
            open("Privacy_Microphone");
        break;
    // Linux has no prompt for these two: the steps are the user's, so they are explained.
    case 2:
        open("Privacy_ListenEvent");
        break;
    case 3:
        open("Privacy_Accessibility");
        break;
    // Any other number is ignored.
    default:
        break;
    }
}

// Does nothing when no action was given.
void ToestemmingenPagina::vraagMeldingen() {
    if (acties_.vraagMeldingen) acties_.vraagMeldingen();
}

// Does nothing when no action was given.
void ToestemmingenPagina::herstart() {
    if (acties_.herstart) acties_.herstart();
}

} // namespace zegwerk::app
