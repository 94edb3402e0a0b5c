// The settings operations of the controller and its two dialogs: each keeps the observed property, the
// stored value and the log book in step.
#include "Regelaar/Regelaar.h"

#include "Basis/Tekst.h"
#include "Opslag/Synchronisatie.h"
#include "Opslag/Woordenlijst.h"
#include "Regelaar/Teksten.h"

#include <algorithm>

namespace zegwerk::app {

void Regelaar::pasInstellingenToe(const ZegwerkInstellingen& nieuw) {
    if (nieuw == instellingen_) return;
    const ZegwerkInstellingen oud = instellingen_;
    const ZegwerkInstellingen bewaard = metSyncTijdstip(nieuw, oud, planner_.nu());
    zetInstellingen(bewaard);
    if (auto b = opslag_->schrijfInstellingen(bewaard); !b) meldNietBewaard(b);
    if (nieuw.motor != oud.motor) log("Engine: " + motor::omschrijving(nieuw.motor));
    if (nieuw.ruisonderdrukking != oud.ruisonderdrukking)
        log(std::string("Ruisonderdrukking ") + (nieuw.ruisonderdrukking ? "aan" : "uit"));
    // A new stamp means the synchronised part changed: push it. What the pass answers is not adopted here.
    if (bewaard.syncBijgewerkt != nieuw.syncBijgewerkt) startSyncPas(false);
}

void Regelaar::zetBureaubladInstellingen(const BureaubladInstellingen& nieuw) {
    if (nieuw == bureaubladInstellingen_) return;
    const BureaubladInstellingen oud = bureaubladInstellingen_;
    zetBureaubladInstellingenWaarde(nieuw);
    if (auto b = opslag_->schrijfBureaubladInstellingen(nieuw); !b) meldNietBewaard(b);
    if (nieuw.houdToets != oud.houdToets) {
        monitor_->zetHoudtoets(nieuw.houdToets);
        log("Houdtoets: " + houdtoetsNaam(nieuw.houdToets));
        meldOnzichtbareHoudtoets();
    }
    if (nieuw.wisselSneltoets != oud.wisselSneltoets) registreerWisselSneltoets();
}

void Regelaar::meldNietBewaard(Bewaard uitkomst) {
    if (notificaties_) notificaties_->toon(appTekst("Zegwerk"), instellingenNietBewaard(uitkomst));
}

bool Regelaar::vraagCloudToestemming() {
    return vraagToestemmingEenmaal().value_or(false);
}

std::optional<bool> Regelaar::vraagToestemmingEenmaal() {
    // The dialog waits in an event loop of its own, in which a press, a click in the menu or on the page
    // may ask again: the port brings the open one forward, and only its answer counts.
    const bool alOpen = vraagtToestemming_;
    vraagtToestemming_ = true;
    bool akkoord = false;
    if (dialogen_)
        akkoord = dialogen_->vraag(appTekst("Voordat je dicteert"),
                                   CloudToestemming::uitleg(instellingen_) + " " +
                                       appTekst("Zonder toestemming kan Zegwerk niet dicteren."),
                                   appTekst("Akkoord"), appTekst("Niet nu"));
    if (alOpen) return std::nullopt;
    vraagtToestemming_ = false;
    if (!akkoord) {
        log("Toestemming voor de spraakdienst: niet nu");
        return false;
    }
    // The desktop dictates through the relay, so there is always a destination; without one nothing
    // needs consenting to.
    if (auto doel = gekozenDoel(instellingen_)) {
        CloudToestemming nieuw = CloudToestemming::akkoord(*doel, cloudToestemming_, planner_.nu());
        // Consent given counts for this run even when it could not be kept; the user hears it was not.
        if (auto b = opslag_->schrijfCloudToestemming(nieuw); !b && notificaties_)
            notificaties_->toon(
                appTekst("Zegwerk"),
                b.isVol()
                    ? appTekst("Je toestemming is niet bewaard: het instellingenbestand van Zegwerk is vol. "
                               "Na een herstart vraagt Zegwerk het opnieuw.")
                : b.isOnleesbaar()
                    ? appTekst(
                          "Je toestemming is niet bewaard: Zegwerk kan het instellingenbestand niet lezen. "
                          "Na een herstart vraagt Zegwerk het opnieuw.")
                    : appTekst("Je toestemming is niet bewaard: Zegwerk kon niet naar de schijf schrijven. "
                               "Na een herstart vraagt Zegwerk het opnieuw."));
        zetCloudToestemming(nieuw);
        log("Toestemming gegeven voor de spraakdienst (versie " + std::to_string(nieuw.versie) + ")");
    }
    return true;
}

void Regelaar::trekCloudToestemmingIn() {
    // Withdrawn for this run whatever the disk says; the user hears when a restart would bring it back.
    if (auto b = opslag_->schrijfCloudToestemming(std::nullopt); !b && notificaties_)
        notificaties_->toon(
            appTekst("Zegwerk"),
            b.isVol() ? appTekst("Het intrekken is niet bewaard: het instellingenbestand van Zegwerk is vol. "
                                 "Na een herstart geldt je toestemming weer; trek haar dan opnieuw in.")
            : b.isOnleesbaar()
                ? appTekst("Het intrekken is niet bewaard: Zegwerk kan het instellingenbestand niet lezen. "
                           "Na een herstart kan je toestemming weer gelden; trek haar dan opnieuw in.")
                : appTekst("Het intrekken is niet bewaard: Zegwerk kon niet naar de schijf schrijven. "
                           "Na een herstart geldt je toestemming weer; trek haar dan opnieuw in."));
    zetCloudToestemming(std::nullopt);
    log("Toestemming voor de spraakdienst ingetrokken: dicteren kan pas na nieuw akkoord");
}

void Regelaar::vraagWoordToe() {
    if (!dialogen_) return;
    auto term =
        dialogen_->vraagTekst(appTekst("Woord toevoegen"), appTekst("Schrijf het zoals je het wilt zien."),
                              appTekst("Naam of term"), appTekst("Voeg toe"), appTekst("Annuleer"));
    if (!term) return;
    if (auto melding = voegWoordToe(*term)) toonMelding(*melding, false);
}

std::optional<std::string> Regelaar::voegWoordToe(const std::string& term) {
    auto lijst = Woordenlijst::metToegevoegd(term, instellingen_.woorden());
    if (!lijst) {
        // The count decides the message, whatever the reason of the refusal.
        if (instellingen_.woorden().size() >= Woordenlijst::maximum)
            return appTekst("De woordenlijst is vol (%lld termen).",
                            {static_cast<int64_t>(Woordenlijst::maximum)});
        return appTekst("Staat al in de woordenlijst.");
    }
    ZegwerkInstellingen kopie = instellingen_;
    kopie.zetWoorden(*lijst);
    pasInstellingenToe(kopie);

    const std::string klein = tekst::kleineLetters(term);
    std::vector<std::string> voorstellen = woordVoorstellen_;
    std::erase_if(voorstellen, [&](const std::string& v) { return tekst::kleineLetters(v) == klein; });
    // One change of the list, announced also when nothing matched.
    woordVoorstellen_ = std::move(voorstellen);
    emit gewijzigd(Eigenschap::woordVoorstellen);

    log("Term toegevoegd aan de woordenlijst (" + std::to_string(lijst->size()) + " termen)");
    return std::nullopt;
}

} // namespace zegwerk::app
