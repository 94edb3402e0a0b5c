#include "Regelaar/AppDelegate.h"

namespace zegwerk::app {

AppDelegate::AppDelegate(const std::function<std::unique_ptr<MacRegelaar>()>& maakRegelaar, Planner& planner,
                         std::function<std::unique_ptr<Updates>()> maakUpdates)
    : planner_(planner), maakUpdates_(std::move(maakUpdates)), regelaar_(maakRegelaar()) {}

void AppDelegate::opgestart() {
    regelaar_->opstarten();
    updates_ = maakUpdates_();
    // After the launch call has returned, so the window comes up on a running application.
    if (regelaar_->toestemmingOntbreekt()) {
        MacRegelaar* r = regelaar_.get();
        planner_.opHoofdlus([r]() { openInstellingen(*r, MacRegelaar::InstellingenTab::toestemmingen); });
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
