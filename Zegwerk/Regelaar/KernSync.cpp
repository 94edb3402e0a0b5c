#include "Regelaar/KernSync.h"

namespace zegwerk::app {

std::unique_ptr<Sync> KernSync::vanDeApp(const Json& configuratie, Planner& planner) {
    auto sync = InstellingenSync::vanDeApp(
        configuratie, [&planner](std::function<void()> taak) { planner.opHoofdlus(std::move(taak)); });
    if (!sync) return nullptr;
    return std::make_unique<KernSync>(std::move(sync));
}

} // namespace zegwerk::app
