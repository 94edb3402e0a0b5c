// Keys and shortcuts as a Linux keyboard and desktop name them. The core keeps its own key codes and
// labels (they are stored and shared); everything the desktop shows or logs goes through here.
#pragma once

#include "Opslag/Sneltoets.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zegwerk::app {

// The hold key as the keyboard labels it: "Rechter Alt (AltGr)", "Rechter Super", "Fn", "Uit".
std::string houdtoetsNaam(HoudToets t);

// A toggle shortcut the way desktops write one: "Ctrl+Alt+D", "Ctrl+Shift+F5", "Super+Spatie".
std::string sneltoetsNaam(const Toetscombinatie& c);

// The name of the key alone (without modifiers): "D", "F5", "Enter", "Pijl omhoog". None for a key that
// has no name of its own and types nothing.
std::optional<std::string> toetsNaam(uint32_t toetscode, const std::string& label);

} // namespace zegwerk::app
