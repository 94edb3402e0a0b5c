// Values the phone app and its keyboard must agree on, and the folders where the processes of one user
// meet on Linux.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zegwerk {

namespace ZegwerkConstanten {
inline constexpr std::string_view appGroup = "group.design.korbelin.zegwerk";
inline constexpr std::string_view startURL = "zegwerk://start";
inline constexpr double sessieTimeout = 600;
inline constexpr double hartslagInterval = 2;
inline constexpr double hartslagMaxLeeftijd = 6;
} // namespace ZegwerkConstanten

namespace mappen {
// $XDG_CONFIG_HOME/zegwerk (or ~/.config/zegwerk): one defaults file per domain. Not created here.
std::optional<std::filesystem::path> configMap();
// The shared container of the app group: $XDG_DATA_HOME/zegwerk/<appGroup> (or under ~/.local/share),
// created with mode 0700 when missing; none when there is no home or it cannot be made.
std::optional<std::filesystem::path> appGroupContainer();
// A private folder for short-lived files of this user: $XDG_RUNTIME_DIR/zegwerk, or /tmp/zegwerk-<uid>
// when there is no runtime folder. Created with mode 0700; none when it cannot be made or when the
// fallback in /tmp is not ours alone (another user could have put it there first).
std::optional<std::filesystem::path> runtimeMap();
} // namespace mappen

} // namespace zegwerk
