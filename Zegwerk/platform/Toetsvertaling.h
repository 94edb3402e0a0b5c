// Linux key codes into the core's keyboard model. The core speaks macOS virtual key codes and event
// flags; evdev and X11 report their own codes. Only modifier keys are translated one by one: an ordinary
// key reaches the hold-key logic as "a key went down", without its code, so no typed key is ever kept.
#pragma once

#include "Opslag/Sneltoets.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zegwerk::app {

// Virtual key codes of the modifier keys.
namespace macToets {
inline constexpr uint16_t rechterCommand = 54;
inline constexpr uint16_t command = 55;
inline constexpr uint16_t shift = 56;
inline constexpr uint16_t capsLock = 57;
inline constexpr uint16_t option = 58;
inline constexpr uint16_t control = 59;
inline constexpr uint16_t rechterShift = 60;
inline constexpr uint16_t rechterOption = 61;
inline constexpr uint16_t rechterControl = 62;
inline constexpr uint16_t fn = 63;
} // namespace macToets

// One keyboard event as the hold-key logic sees it.
struct ToetsGebeurtenis {
    enum class Soort {
        toetsOmlaag,      // any key that is no modifier went down (or repeats)
        vlaggenGewijzigd, // a modifier went down or up
    };
    Soort soort = Soort::toetsOmlaag;
    uint16_t toetscode = 0; // the modifier's virtual key code; 0 for an ordinary key
    ToetsVlaggen vlaggen;
    // Made by a program (XTest), not typed: the keyboards under /dev/input never see it.
    bool nagebootst = false;

    friend bool operator==(const ToetsGebeurtenis&, const ToetsGebeurtenis&) = default;
};

// The modifier behind an evdev key code (KEY_RIGHTALT, KEY_FN, ...); none for every other key.
std::optional<uint16_t> modificatieVanEvdev(uint16_t code);
// The modifier behind an X11 keysym: Alt_R and ISO_Level3_Shift are the right Option, Super_R the right
// Command. X11 never sees Fn.
std::optional<uint16_t> modificatieVanKeysym(uint32_t keysym);
// The flag bits a modifier sets while it is down (side-independent and device bit); 0 for Caps Lock.
uint64_t vlaggenVanModificatie(uint16_t macCode);

// Key positions, for the toggle shortcut: a virtual key code to the evdev key at the same place and back.
std::optional<uint16_t> evdevVanMacCode(uint32_t macCode);
std::optional<uint32_t> macCodeVanEvdev(uint16_t code);
// Servers that take their keys from evdev (Xorg, Xvfb, Xwayland) number them 8 higher.
constexpr uint32_t x11VanEvdev(uint16_t code) {
    return uint32_t{code} + 8;
}

// Which modifiers are down on one keyboard, from its key transitions.
class ModificatieStand {
  public:
    enum class Overgang { los, omlaag, herhaling };

    // One key transition; `modificatie` is the translated modifier, none for an ordinary key. Answers the
    // event to pass on: a modifier's auto-repeat and a second press of a modifier already down give none
    // (they must not end or restart a hold), nor does an ordinary key going up.
    std::optional<ToetsGebeurtenis> verwerk(std::optional<uint16_t> modificatie, Overgang overgang);
    ToetsVlaggen vlaggen() const;
    bool isOmlaag(uint16_t macCode) const;
    // Takes the state from the device after events were lost.
    void zet(uint16_t macCode, bool omlaag);
    void wis() { omlaag_ = 0; }

  private:
    uint32_t omlaag_ = 0; // bit (code - 54) for each modifier down
};

} // namespace zegwerk::app

namespace zegwerk::app {

// A key press in an X11 window, for the shortcut recorder: the key code (its position), the keysym it
// typed and the modifier state before it.
// The virtual key code at an X11 key code's position; none for a key without one.
std::optional<uint32_t> macCodeVanX11(uint32_t keycode);
// Control, Option (Alt), Shift and Command (Super) of an X11 modifier state, as combination bits.
int64_t combinatieModificatiesVanX11(uint32_t staat);
// The characters a keysym stands for (Latin-1 and Unicode keysyms); none for other keys.
std::optional<std::string> tekensVanKeysym(uint32_t keysym);

// Keys this process made where a listener cannot tell them from typed ones by their device (in a
// Wayland session XWayland passes the compositor's keys on as if typed). The sender marks the moment; a
// listener takes keys that arrive shortly after it for made ones. Safe on any thread.
void markeerEigenToetsen();
bool binnenEigenToetsen();

} // namespace zegwerk::app
