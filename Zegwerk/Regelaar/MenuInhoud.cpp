/*
 * Builds the tray menu as a flat list of entries from the controller's state and maps a chosen
 * entry's action back onto controller calls. Small helpers fill in one MenuRegel per kind.
 * menuInhoud decides which entries appear from the state, the permissions and the last dictation.
 * voerUit carries each action out and leaves updates and quitting to the caller.
 */
#include "Regelaar/MenuInhoud.h"

#include "Basis/Tekst.h"
#include "Regelaar/Teksten.h"
#include "Verwerking/Feedback.h"

namespace zegwerk::app {

namespace {

// This is the base of the helpers; fields not set here keep their MenuRegel defaults: no shortcut,
// unchecked and an empty word.
MenuRegel regel(MenuRegel::Soort soort, std::string titel, MenuActie actie = MenuActie::geen) {
    MenuRegel r;
    r.soort = soort;
    r.titel = std::move(titel);
    r.actie = actie;
    return r;
}
MenuRegel tekstRegel(std::string titel) {
    return regel(MenuRegel::Soort::tekst, std::move(titel));
}
MenuRegel scheiding() {
    return regel(MenuRegel::Soort::scheiding, {});
}
MenuRegel knop(std::string titel, MenuActie actie, MenuRegel::Sneltoets toets = MenuRegel::Sneltoets::geen) {
    MenuRegel r = regel(MenuRegel::Soort::knop, std::move(titel), actie);
    r.sneltoets = toets;
    return r;
}
MenuRegel schakelaar(std::string titel, MenuActie actie, bool aan) {
    MenuRegel r = regel(MenuRegel::Soort::schakelaar, std::move(titel), actie);
    r.aangevinkt = aan;
    return r;
}

} // namespace

// Newlines become spaces first so the entry stays on one line. The limit counts characters through
// tekst::aantalTekens: 60 characters become the first 50 plus an ellipsis, while exactly 50 stay
// unchanged.
std::string ingekort(const std::string& tekst) {
    std::string regel = tekst;
    for (char& c : regel)
        if (c == '\n') c = ' ';
    if (tekst::aantalTekens(regel) > 50) return tekst::eersteTekens(regel, 50) + "…";
    return regel;
}

std::vector<MenuRegel> menuInhoud(const Regelaar& r) {
    using Toestand = Regelaar::Toestand;
    std::vector<MenuRegel> m;
    m.push_back(tekstRegel(r.statusTekst()));
    // The shortcut hint line appears only when the controller offers one.
    if (auto hint = r.sneltoetsRegels()) m.push_back(tekstRegel(*hint));
    if (r.toestemmingOntbreekt())
        m.push_back(knop(appTekst("Toestemmingen regelen..."), MenuActie::toestemmingenRegelen));
    m.push_back(scheiding());

    // The dictation entries follow the state: start when idle, stop or cancel while recording, and
    // only a plain text line while processing.
    switch (r.toestand()) {
    case Toestand::klaar:
        m.push_back(knop(appTekst("Start dicteren"), MenuActie::startDictaat));
        break;
    case Toestand::neemtOp:
        m.push_back(knop(appTekst("Stop en verwerk"), MenuActie::stopDictaat));
        m.push_back(knop(appTekst("Annuleer opname"), MenuActie::annuleerOpname));
        break;
    case Toestand::verwerken:
        m.push_back(tekstRegel(appTekst("Verwerken...")));
        break;
    }

    // The last-dictation block, with its word entries, appears only once there is a last
    // dictation.
    if (const auto& laatste = r.laatsteDictaat()) {
        m.push_back(scheiding());
        m.push_back(tekstRegel(
            appTekst("Laatste dictaat (%@): %@", {stijl::naam(laatste->stijl), ingekort(laatste->tekst)})));
        m.push_back(knop(appTekst("+ woord..."), MenuActie::woordToevoegen));
        for (const auto& woord : r.woordVoorstellen()) {
            // Each suggestion button carries its word in `woord`, which is where voerUit reads it
            // from.
            MenuRegel voorstel = knop(appTekst("+ %@", {woord}), MenuActie::voorstelToevoegen);
            voorstel.woord = woord;
            m.push_back(std::move(voorstel));
        }
    }

    m.push_back(scheiding());
    m.push_back(schakelaar(appTekst("Tekst opschonen"), MenuActie::opschonen, r.instellingen().opschonen));
    m.push_back(schakelaar(appTekst("Toon balkje"), MenuActie::toonBalk, r.toonBalk()));
    m.push_back(scheiding());
    m.push_back(knop(FeedbackTekst::titel() + "...", MenuActie::feedback));
    m.push_back(
        knop(appTekst("Instellingen..."), MenuActie::instellingen, MenuRegel::Sneltoets::instellingen));
    m.push_back(knop(appTekst("Zoek naar updates..."), MenuActie::zoekUpdates));
    m.push_back(knop(appTekst("Stop Zegwerk"), MenuActie::stoppen, MenuRegel::Sneltoets::stoppen));
    return m;
}

// A true result means the action was handled here; the caller must act on any entry for which this
// returns false.
bool voerUit(Regelaar& r, const MenuRegel& regel) {
    using Tab = Regelaar::InstellingenTab;
    switch (regel.actie) {
    case MenuActie::geen:
        return true;
    case MenuActie::toestemmingenRegelen:
        openInstellingen(r, Tab::toestemmingen);
        return true;
    case MenuActie::startDictaat:
        r.startDictaat(Regelaar::Bron::menu);
        return true;
    case MenuActie::stopDictaat:
        r.stopDictaat();
        return true;
    case MenuActie::annuleerOpname:
        r.annuleerDictaat(false, std::nullopt);
        return true;
    case MenuActie::woordToevoegen:
        r.vraagWoordToe();
        return true;
    case MenuActie::voorstelToevoegen:
        // A refused suggestion shows nothing and stays in the list.
        (void)r.voegWoordToe(regel.woord);
        return true;
    case MenuActie::opschonen: {
        // The toggle flips `opschonen` on a copy of the settings and hands the whole copy to
        // pasInstellingenToe.
        ZegwerkInstellingen kopie = r.instellingen();
        kopie.opschonen = !kopie.opschonen;
        r.pasInstellingenToe(kopie);
        return true;
    }
    case MenuActie::toonBalk:
        r.zetToonBalk(!r.toonBalk());
        return true;
    case MenuActie::feedback:
        openInstellingen(r, Tab::feedback);
        return true;
    case MenuActie::instellingen:
        openInstellingen(r, Tab::algemeen);
        return true;
    // Update checks and quitting belong to the application, so false sends them back to the
    // caller.
    case MenuActie::zoekUpdates:
    case MenuActie::stoppen:
        return false;
    }
    // This is reached only for a value outside the listed actions.
    return false;
}

} // namespace zegwerk::app
