// The paste chord in a Wayland session, where XTest reaches only XWayland windows: through the
// compositor's virtual-keyboard protocol (wlroots compositors such as sway), or through a keyboard of
// our own under /dev/uinput where that device may be written. Neither passes our own hold-key routes:
// the virtual keyboard never appears under /dev/input, and the evdev route skips the uinput keyboard by
// its name.
#pragma once

#include "platform/Sessie.h"

#include <memory>

struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace zegwerk::app {

class WaylandVerbinding;

class VirtueelToetsenbord final : public Toetsenzender {
  public:
    // Null when the compositor offers no virtual keyboard or no complete keymap can be made.
    static std::unique_ptr<VirtueelToetsenbord> maak(std::shared_ptr<WaylandVerbinding> verbinding);
    ~VirtueelToetsenbord() override;
    bool stuur(PlakAkkoord akkoord) override;

  private:
    VirtueelToetsenbord() = default;
    void toets(uint32_t code, bool omlaag);

    std::shared_ptr<WaylandVerbinding> verbinding_;
    zwp_virtual_keyboard_v1* toetsenbord_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* stand_ = nullptr;
    // evdev codes of the keys, as the keymap places them
    uint32_t control_ = 0, shift_ = 0, v_ = 0;
};

// The name of our uinput keyboard; the evdev route leaves a device of this name alone.
inline constexpr const char* uinputNaam = "Zegwerk plaktoetsen";

class UinputToetsen final : public Toetsenzender {
  public:
    // Null when /dev/uinput cannot be opened for writing or refuses the device.
    static std::unique_ptr<UinputToetsen> maak(const char* pad = "/dev/uinput");
    ~UinputToetsen() override;
    bool stuur(PlakAkkoord akkoord) override;

  private:
    explicit UinputToetsen(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace zegwerk::app
