/*
 * Wraps the core's settings sync, when the configuration yields one, as the controller's Sync,
 * with its callbacks run on the main loop.
 */
#include "Regelaar/KernSync.h"

namespace zegwerk::app {

std::unique_ptr<Sync> KernSync::vanDeApp(const Json& configuratie, Planner& planner,
                                         std::unique_ptr<MapWachter> wachter) {
    auto sync = InstellingenSync::vanDeApp(
        configuratie, [&planner](std::function<void()> taak) { planner.opHoofdlus(std::move(taak)); },
        std::move(wachter));
    if (!sync) return nullptr;
    return std::make_unique<KernSync>(std::move(sync));
}

} // namespace zegwerk::app
