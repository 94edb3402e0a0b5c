// Who has the focus in a Wayland session, where X11 sees none while a Wayland-native program has it:
// sway says it over its IPC socket (application id, process, window), and AT-SPI names the application
// with an active window (process and name) and its focused object, for GNOME and KDE as well.
#pragma once

#include "platform/Sessie.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk::app {

// The focused window in sway's answer to GET_TREE: a window's node with `focused` set. Its application id
// (for an XWayland window the class of WM_CLASS), process id and node id; none when a workspace or
// nothing has focus, or the text is no tree.
std::optional<DesktopPlakDoel> focusUitSwayBoom(std::string_view json);

class SwayDoel final : public Doelbron {
  public:
    static constexpr std::chrono::milliseconds tijdslimiet{250};
    // Null without a socket path.
    static std::unique_ptr<SwayDoel> maak(std::string socket);
    std::optional<DesktopPlakDoel> huidig() override;

  private:
    explicit SwayDoel(std::string socket) : socket_(std::move(socket)) {}
    std::string socket_;
};

class AtspiDoel final : public Doelbron {
  public:
    // The main thread waits at most this long; a slower answer counts as no target.
    static constexpr std::chrono::milliseconds tijdslimiet{400};
    std::optional<DesktopPlakDoel> huidig() override;
};

// The question to sway's IPC, bounded in time; none when it could not be asked or answered in time.
std::optional<std::string> vraagSway(const std::string& socket, uint32_t soort,
                                     std::chrono::milliseconds tijd);

} // namespace zegwerk::app
