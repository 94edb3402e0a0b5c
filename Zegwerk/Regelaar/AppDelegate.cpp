#include "Regelaar/AppDelegate.h"

namespace zegwerk::app {

AppDelegate::AppDelegate(const std::function<std::unique_ptr<MacRegelaar>()>& maakRegelaar, Planner& planner,
                         std::function<std::unique_ptr<Updates>()> maakUpdates, std::function<bool()> heeftSysteemvak)
    : planner_(planner), maakUpdates_(std::move(maakUpdates)), heeftSysteemvak_(std::move(heeftSysteemvak)),
      regelaar_(maakRegelaar()) {}

void AppDelegate::opgestart() {
    regelaar_->opstarten();
    updates_ = maakUpdates_();
    // Without a tray the menu is nowhere: the settings window is the way in, and the user hears why.
    const bool geenSysteemvak = heeftSysteemvak_ && !heeftSysteemvak_();
    if (geenSysteemvak) regelaar_->meldGeenSysteemvak();
    // After the launch call has returned, so the window comes up on a running application.
    if (regelaar_->toestemmingOntbreekt() || geenSysteemvak) {
        MacRegelaar* r = regelaar_.get();
        const auto tab = r->toestemmingOntbreekt() ? MacRegelaar::InstellingenTab::toestemmingen
                                                   : MacRegelaar::InstellingenTab::algemeen;
        planner_.opHoofdlus([r, tab]() { openInstellingen(*r, tab); });
    }
}

void AppDelegate::heropen() {
    openInstellingen(*regelaar_, regelaar_->toestemmingOntbreekt() ? MacRegelaar::InstellingenTab::toestemmingen
                                                                       : MacRegelaar::InstellingenTab::algemeen);
}

void AppDelegate::wordtAfgesloten() {
    if (afgesloten_) return;
    afgesloten_ = true;
    regelaar_->afsluiten();
}

} // namespace zegwerk::app
