// Which field of another application has the keyboard focus: its top-level window and, when the
// application speaks AT-SPI, the accessible object that holds the focus. A dictation is pasted only when
// the field found at its end is the one found at its start.
#pragma once

#include "Verwerking/PlakDoel.h"

#include <cstdint>
#include <string>

namespace zegwerk::app {

struct FocusVeld {
    uint32_t venster = 0; // X11 window of the application's top level
    std::string bus;      // AT-SPI bus name of the application; empty when not read (or no AT-SPI)
    std::string pad;      // AT-SPI object path of the focused object

    bool objectGelezen() const { return !bus.empty(); }

    // A field whose object could not be read (no answer in time, or not asked) compares by its window
    // only: one read that timed out must not look like a switch of field.
    friend bool operator==(const FocusVeld& a, const FocusVeld& b) {
        if (a.venster != b.venster) return false;
        if (!a.objectGelezen() || !b.objectGelezen()) return true;
        return a.bus == b.bus && a.pad == b.pad;
    }
};

using DesktopPlakDoel = PlakDoel<FocusVeld>;

} // namespace zegwerk::app
