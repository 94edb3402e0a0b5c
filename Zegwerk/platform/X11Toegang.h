// Pasting on an X11 desktop: keystrokes through XTest, the focused application from the window
// manager's active window (or the input focus), its field from AT-SPI where the application offers it
// (asked off the main thread).
// Uses Qt's own X11 connection; without one (another platform, or no display) nothing is trusted and
// there is no target.
#pragma once

#include "Regelaar/KlembordPlakker.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct _XDisplay;
struct xcb_connection_t;

namespace zegwerk::app {

class X11Toegang final : public PlakToegang {
  public:
    // How long the focused application may take to answer each accessibility question.
    static constexpr std::chrono::milliseconds atspiTijdslimiet{500};

    X11Toegang();

    // An X11 display with the XTest and XInput extensions: keystrokes can be sent and watched.
    bool vertrouwd() override;
    std::optional<DesktopPlakDoel> huidigPlakDoel() override;
    void leesVeld(int32_t procesId, std::function<void(std::optional<FocusVeld>)> klaar) override;
    void stuurPlaktoets() override;
    bool plaktUitSelectie() override;

  private:
    uint32_t actiefVenster();

    _XDisplay* display_ = nullptr;
    xcb_connection_t* verbinding_ = nullptr;
    uint32_t wortel_ = 0;
    uint32_t actiefAtoom_ = 0;
    uint32_t pidAtoom_ = 0;
    std::optional<bool> vertrouwd_;
    // Answers of the accessibility thread check this first.
    std::shared_ptr<X11Toegang*> zelf_ = std::make_shared<X11Toegang*>(this);
};

} // namespace zegwerk::app
