#include "Regelaar/Levensloop.h"

namespace zegwerk::app {

Levensloop::Levensloop(const std::function<std::unique_ptr<Regelaar>()>& maakRegelaar, Planner& planner,
                       std::function<std::unique_ptr<Updates>()> maakUpdates,
                       std::function<bool()> heeftSysteemvak)
    : planner_(planner), maakUpdates_(std::move(maakUpdates)), heeftSysteemvak_(std::move(heeftSysteemvak)),
      regelaar_(maakRegelaar()) {}

void Levensloop::opgestart(bool naHerstart) {
    regelaar_->opstarten();
    updates_ = maakUpdates_();
    // Without a tray the menu is nowhere: the settings window is the way in, and the user hears why.
    const bool geenSysteemvak = heeftSysteemvak_ && !heeftSysteemvak_();
    if (geenSysteemvak) regelaar_->meldGeenSysteemvak();
    // After the launch call has returned, so the window comes up on a running application. A first start
    // shows it too, on the page that names the key to hold: with nothing missing a new user would see
    // only a tray icon.
    if (regelaar_->toestemmingOntbreekt() || geenSysteemvak || naHerstart || regelaar_->eersteStart()) {
        Regelaar* r = regelaar_.get();
        const auto tab = r->toestemmingOntbreekt() || naHerstart ? Regelaar::InstellingenTab::toestemmingen
                                                                 : Regelaar::InstellingenTab::algemeen;
        planner_.opHoofdlus([r, tab]() { openInstellingen(*r, tab); });
    }
}

void Levensloop::heropen() {
    openInstellingen(*regelaar_, regelaar_->toestemmingOntbreekt() ? Regelaar::InstellingenTab::toestemmingen
                                                                   : Regelaar::InstellingenTab::algemeen);
}

void Levensloop::wordtAfgesloten() {
    if (afgesloten_) return;
    afgesloten_ = true;
    regelaar_->afsluiten();
}

} // namespace zegwerk::app
