// Which field of another application has the keyboard focus: its top-level window and, when the
// application speaks AT-SPI, the accessible object that holds the focus. A dictation is pasted only when
// the field found at its end is the one found at its start.
#pragma once

#include "Verwerking/PlakDoel.h"

#include <cstdint>
#include <string>

namespace zegwerk::app {

struct AXVeld {
    uint32_t venster = 0; // X11 window of the application's top level
    std::string bus;      // AT-SPI bus name of the application; empty without AT-SPI
    std::string pad;      // AT-SPI object path of the focused object

    friend bool operator==(const AXVeld&, const AXVeld&) = default;
};

using DesktopPlakDoel = PlakDoel<AXVeld>;

} // namespace zegwerk::app
