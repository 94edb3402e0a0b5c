// The application delegate: makes the one controller and drives launch, reopen and termination.
#pragma once

#include "Regelaar/Regelaar.h"

#include <functional>
#include <memory>

namespace zegwerk::app {

class Levensloop {
  public:
    // `heeftSysteemvak` tells whether the desktop shows tray icons at all; unset counts as yes.
    Levensloop(const std::function<std::unique_ptr<Regelaar>()>& maakRegelaar, Planner& planner,
               std::function<std::unique_ptr<Updates>()> maakUpdates,
               std::function<bool()> heeftSysteemvak = {});

    Regelaar& regelaar() { return *regelaar_; }
    Updates* updates() { return updates_.get(); }

    // When launching has finished. `naHerstart`: this instance replaces one that the user relaunched
    // from the settings window, which then comes back on the permissions page that offers the relaunch.
    void opgestart(bool naHerstart = false);
    // Another start of the application asked this one to come forward.
    void heropen();
    // The application is about to end; runs once.
    void wordtAfgesloten();

  private:
    Planner& planner_;
    std::function<std::unique_ptr<Updates>()> maakUpdates_;
    std::function<bool()> heeftSysteemvak_;
    std::unique_ptr<Regelaar> regelaar_;
    std::unique_ptr<Updates> updates_;
    bool afgesloten_ = false;
};

} // namespace zegwerk::app
