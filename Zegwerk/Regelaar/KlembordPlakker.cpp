#include "Regelaar/KlembordPlakker.h"

#include <cmath>

namespace zegwerk::app {

KlembordPlakker::KlembordPlakker(Planner& planner, PlakKlembord& klembord, PlakToegang& toegang)
    : planner_(planner), klembord_(klembord), toegang_(toegang),
      zelf_(std::make_shared<KlembordPlakker*>(this)) {}

KlembordPlakker::~KlembordPlakker() = default;

void KlembordPlakker::plak(std::string tekst, bool herstelKlembord, std::function<bool()> doelKlopt,
                           std::function<void(Uitkomst)> klaar) {
    // Without the right to send keystrokes the text can only be offered on the clipboard; that needs
    // no turn in the row.
    if (!toegang_.vertrouwd()) {
        klembord_.zetTekst(tekst);
        if (klaar) klaar(Uitkomst::opKlembord);
        return;
    }
    rij_.push_back({std::move(tekst), herstelKlembord, std::move(doelKlopt), std::move(klaar)});
    if (bezig_) return; // the running paste starts the next one when it is done
    bezig_ = true;
    planner_.opHoofdlus([zelf = std::weak_ptr<KlembordPlakker*>(zelf_)] {
        if (auto z = zelf.lock()) (*z)->volgende();
    });
}

void KlembordPlakker::volgende() {
    if (rij_.empty()) {
        bezig_ = false;
        return;
    }
    Opdracht opdracht = std::move(rij_.front());
    rij_.pop_front();
    voerUit(std::move(opdracht));
}

void KlembordPlakker::voerUit(Opdracht opdracht) {
    // The focus may have moved while earlier pastes ran; a keystroke now could land anywhere.
    if (opdracht.doelKlopt && !opdracht.doelKlopt()) {
        klembord_.zetTekst(opdracht.tekst);
        if (opdracht.klaar) opdracht.klaar(Uitkomst::doelGewijzigd);
        volgende();
        return;
    }

    Lopend lopend;
    if (opdracht.herstel) {
        lopend.transactie = transacties_.begin(opdracht.tekst, klembord_);
        lopend.onzeVersie = transacties_.onzeVersie().value_or(klembord_.wijzigingsteller());
    } else {
        lopend.onzeVersie = klembord_.zetTekst(opdracht.tekst);
    }
    lopend.leesbeurten = klembord_.leesbeurten();
    toegang_.stuurCmdV();
    wekker_ = planner_.eenmalig(wachttijd, [this, lopend] { naWachttijd(lopend, wachttijd); });
    if (opdracht.klaar) opdracht.klaar(Uitkomst::verstuurd);
}

void KlembordPlakker::naWachttijd(Lopend lopend, double verstreken) {
    const bool nogOnzeTekst = klembord_.wijzigingsteller() == lopend.onzeVersie;
    const bool nogNietGelezen = klembord_.leesbeurten() == lopend.leesbeurten;
    // A target that has not fetched the text yet would otherwise get whatever replaces it.
    if (nogOnzeTekst && nogNietGelezen && verstreken + leesStap <= maximaleLeeswacht + 1e-9) {
        const double straks = std::round((verstreken + leesStap) / leesStap) * leesStap;
        wekker_ = planner_.eenmalig(leesStap, [this, lopend, straks] { naWachttijd(lopend, straks); });
        return;
    }
    if (lopend.transactie) transacties_.rondAf(*lopend.transactie, klembord_);
    volgende();
}

} // namespace zegwerk::app
