// Which keystroke pastes in the focused program. Terminal programs keep Control+V for the shell (it
// inserts the next key literally), so they paste from the clipboard with Control+Shift+V. xterm and
// urxvt have no clipboard paste key at all: they paste the primary selection with Shift+Insert.
#pragma once

#include <optional>
#include <string_view>

namespace zegwerk::app {

enum class PlakAkkoord { controlV, controlShiftV, shiftInsertSelectie };

// By the window class (the class part of WM_CLASS), compared without regard to case.
PlakAkkoord plakAkkoordVoorKlasse(std::optional<std::string_view> klasse);

} // namespace zegwerk::app

namespace zegwerk::app {

// The chord as the log names it: "Ctrl+V" or "Ctrl+Shift+V".
std::string_view naam(PlakAkkoord akkoord);

} // namespace zegwerk::app
