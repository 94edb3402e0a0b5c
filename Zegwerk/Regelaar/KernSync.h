// The core's settings sync behind the controller's sync port.
#pragma once

#include "Opslag/Synchronisatie.h"
#include "Regelaar/Poorten.h"

#include <memory>

namespace zegwerk::app {

class KernSync : public Sync {
  public:
    explicit KernSync(std::unique_ptr<InstellingenSync> sync) : sync_(std::move(sync)) {}
    // The sync when the configuration switches it on, its folder watched by `wachter` (outside changes
    // reach the main thread through the planner); none otherwise.
    static std::unique_ptr<Sync> vanDeApp(const Json& configuratie, Planner& planner,
                                          std::unique_ptr<MapWachter> wachter);

    std::optional<ZegwerkInstellingen> gelijkTrekken(const ZegwerkInstellingen& lokaal) override {
        return sync_->gelijkTrekken(lokaal);
    }
    void luister(std::function<void()> handler) override { sync_->luister(std::move(handler)); }

  private:
    std::unique_ptr<InstellingenSync> sync_;
};

} // namespace zegwerk::app
