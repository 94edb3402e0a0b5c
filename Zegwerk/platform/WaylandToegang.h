// Pasting in a Wayland session: the paste chord through the route the session offers, the focused
// application from the compositor or AT-SPI, its field from AT-SPI. Without a route for the chord nothing
// is trusted, so the text goes to the clipboard with the usual notice.
#pragma once

#include "platform/Sessie.h"

#include <chrono>
#include <memory>

namespace zegwerk::app {

class WaylandToegang final : public PlakToegang {
  public:
    static constexpr std::chrono::milliseconds atspiTijdslimiet{500};

    WaylandToegang(std::unique_ptr<Toetsenzender> zender, std::unique_ptr<Doelbron> doel);

    bool vertrouwd() override { return zender_ != nullptr; }
    // A route for the chord that became possible later (a desktop portal that came up late).
    void zetZender(std::unique_ptr<Toetsenzender> zender) { zender_ = std::move(zender); }
    std::optional<DesktopPlakDoel> huidigPlakDoel() override;
    void leesVeld(int32_t procesId, std::function<void(std::optional<FocusVeld>)> klaar) override;
    void stuurPlaktoets() override;

  private:
    std::unique_ptr<Toetsenzender> zender_;
    std::unique_ptr<Doelbron> doel_;
    std::shared_ptr<WaylandToegang*> zelf_ = std::make_shared<WaylandToegang*>(this);
};

} // namespace zegwerk::app
