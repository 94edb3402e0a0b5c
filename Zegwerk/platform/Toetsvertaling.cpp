/*
 * Translates Linux keyboard input (evdev key codes and X11 keycodes, keysyms and modifier states)
 * into the core's virtual key codes and flag words. ModificatieStand keeps one bit per held
 * modifier for codes 54 to 63 and turns each key transition into at most one ToetsGebeurtenis,
 * whose flags are rebuilt from that bitmask through vlaggenVanModificatie. Key positions go both
 * ways through one table, with X11 keycodes shifted down by 8 to reach evdev. A process-wide
 * timestamp marks keystrokes this process sent, so listeners can ignore those arriving within 300
 * ms.
 */
#include "platform/Toetsvertaling.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <utility>

namespace zegwerk::app {

// Left and right variants map to distinct codes so the sides can be told apart; Caps Lock and Fn
// are included, and any other evdev code gives none.
std::optional<uint16_t> modificatieVanEvdev(uint16_t code) {
    switch (code) {
    case KEY_LEFTCTRL:
        return macToets::control;
    case KEY_RIGHTCTRL:
        return macToets::rechterControl;
    case KEY_LEFTSHIFT:
        return macToets::shift;
    case KEY_RIGHTSHIFT:
        return macToets::rechterShift;
    case KEY_LEFTALT:
        return macToets::option;
    case KEY_RIGHTALT:
        return macToets::rechterOption;
    case KEY_LEFTMETA:
        return macToets::command;
    case KEY_RIGHTMETA:
        return macToets::rechterCommand;
    case KEY_CAPSLOCK:
        return macToets::capsLock;
    case KEY_FN:
        return macToets::fn;
    default:
        return std::nullopt;
    }
}

std::optional<uint16_t> modificatieVanKeysym(uint32_t keysym) {
    switch (keysym) {
    case XK_Control_L:
        return macToets::control;
    case XK_Control_R:
        return macToets::rechterControl;
    case XK_Shift_L:
        return macToets::shift;
    case XK_Shift_R:
        return macToets::rechterShift;
    case XK_Alt_L:
    // Both keysyms give the left Option, so the result does not depend on which of the two the
    // layout binds to that key.
    case XK_Meta_L:
        return macToets::option;
    case XK_Alt_R:
    case XK_ISO_Level3_Shift:
        return macToets::rechterOption;
    case XK_Super_L:
        return macToets::command;
    case XK_Super_R:
        return macToets::rechterCommand;
    case XK_Caps_Lock:
        return macToets::capsLock;
    default:
        return std::nullopt;
    }
}

// Caps Lock falls through to 0 along with every non-modifier code, so callers can OR the result in
// without checking.
uint64_t vlaggenVanModificatie(uint16_t macCode) {
    // The device bits of the left and right Control and Shift keys are not in the core's model; they
    // are the system's values all the same, so a flag word reads as it would there.
    switch (macCode) {
    case macToets::control:
        return ToetsVlaggen::control | 0x1;
    case macToets::rechterControl:
        return ToetsVlaggen::control | 0x2000;
    case macToets::shift:
        return ToetsVlaggen::shift | 0x2;
    case macToets::rechterShift:
        return ToetsVlaggen::shift | 0x4;
    case macToets::option:
        return ToetsVlaggen::option | ToetsVlaggen::linkerOption;
    case macToets::rechterOption:
        return ToetsVlaggen::option | ToetsVlaggen::rechterOption;
    case macToets::command:
        return ToetsVlaggen::command | ToetsVlaggen::linkerCommand;
    case macToets::rechterCommand:
        return ToetsVlaggen::command | ToetsVlaggen::rechterCommand;
    case macToets::fn:
        return ToetsVlaggen::fn;
    default:
        return 0;
    }
}

namespace {

// Virtual key code and the evdev key at the same place on an ANSI/ISO keyboard.
constexpr std::pair<uint32_t, uint16_t> posities[] = {
    {0, KEY_A},           {1, KEY_S},          {2, KEY_D},          {3, KEY_F},          {4, KEY_H},
    {5, KEY_G},           {6, KEY_Z},          {7, KEY_X},          {8, KEY_C},          {9, KEY_V},
    {10, KEY_102ND},      {11, KEY_B},         {12, KEY_Q},         {13, KEY_W},         {14, KEY_E},
    {15, KEY_R},          {16, KEY_Y},         {17, KEY_T},         {18, KEY_1},         {19, KEY_2},
    {20, KEY_3},          {21, KEY_4},         {22, KEY_6},         {23, KEY_5},         {24, KEY_EQUAL},
    {25, KEY_9},          {26, KEY_7},         {27, KEY_MINUS},     {28, KEY_8},         {29, KEY_0},
    {30, KEY_RIGHTBRACE}, {31, KEY_O},         {32, KEY_U},         {33, KEY_LEFTBRACE}, {34, KEY_I},
    {35, KEY_P},          {36, KEY_ENTER},     {37, KEY_L},         {38, KEY_J},         {39, KEY_APOSTROPHE},
    {40, KEY_K},          {41, KEY_SEMICOLON}, {42, KEY_BACKSLASH}, {43, KEY_COMMA},     {44, KEY_SLASH},
    {45, KEY_N},          {46, KEY_M},         {47, KEY_DOT},       {48, KEY_TAB},       {49, KEY_SPACE},
    {50, KEY_GRAVE},      {51, KEY_BACKSPACE}, {53, KEY_ESC},       {54, KEY_RIGHTMETA}, {55, KEY_LEFTMETA},
    {56, KEY_LEFTSHIFT},  {57, KEY_CAPSLOCK},  {58, KEY_LEFTALT},   {59, KEY_LEFTCTRL},  {60, KEY_RIGHTSHIFT},
    {61, KEY_RIGHTALT},   {62, KEY_RIGHTCTRL}, {63, KEY_FN},        {64, KEY_F17},       {65, KEY_KPDOT},
    {67, KEY_KPASTERISK}, {69, KEY_KPPLUS},    {71, KEY_NUMLOCK},   {75, KEY_KPSLASH},   {76, KEY_KPENTER},
    {78, KEY_KPMINUS},    {81, KEY_KPEQUAL},   {82, KEY_KP0},       {83, KEY_KP1},       {84, KEY_KP2},
    {85, KEY_KP3},        {86, KEY_KP4},       {87, KEY_KP5},       {88, KEY_KP6},       {89, KEY_KP7},
    {91, KEY_KP8},        {92, KEY_KP9},       {96, KEY_F5},        {97, KEY_F6},        {98, KEY_F7},
    {99, KEY_F3},         {100, KEY_F8},       {101, KEY_F9},       {103, KEY_F11},      {105, KEY_F13},
    {107, KEY_F14},       {109, KEY_F10},      {111, KEY_F12},      {113, KEY_F15},      {115, KEY_HOME},
    {116, KEY_PAGEUP},    {117, KEY_DELETE},   {118, KEY_F4},       {119, KEY_END},      {120, KEY_F2},
    {121, KEY_PAGEDOWN},  {122, KEY_F1},       {123, KEY_LEFT},     {124, KEY_RIGHT},    {125, KEY_DOWN},
    {126, KEY_UP},        {106, KEY_F16},      {114, KEY_INSERT},
};

} // namespace

// Linear search through posities, first match wins; a code with no entry, such as 52 or 66, gives
// none. For example 36 gives KEY_ENTER, and macCodeVanEvdev(KEY_ENTER) gives 36 back.
std::optional<uint16_t> evdevVanMacCode(uint32_t macCode) {
    for (auto [mac, evdev] : posities)
        if (mac == macCode) return evdev;
    return std::nullopt;
}

std::optional<uint32_t> macCodeVanEvdev(uint16_t code) {
    for (auto [mac, evdev] : posities)
        if (evdev == code) return mac;
    return std::nullopt;
}

namespace {
constexpr uint16_t eersteModificatie = macToets::rechterCommand;
constexpr uint16_t laatsteModificatie = macToets::fn;

// Maps codes 54 to 63 onto bits 0 to 9: control (59) is 1 << 5 and fn (63) is 1 << 9. Any other
// code gives 0, so setting, clearing or testing it changes and finds nothing.
uint32_t bit(uint16_t macCode) {
    if (macCode < eersteModificatie || macCode > laatsteModificatie) return 0;
    return uint32_t{1} << (macCode - eersteModificatie);
}
} // namespace

std::optional<ToetsGebeurtenis> ModificatieStand::verwerk(std::optional<uint16_t> modificatie,
                                                          Overgang overgang) {
    // An ordinary key is not tracked: its press and its repeats each pass on as toetsOmlaag with
    // code 0 and the current flags, and its release passes on nothing.
    if (!modificatie) {
        if (overgang == Overgang::los) return std::nullopt;
        return ToetsGebeurtenis{ToetsGebeurtenis::Soort::toetsOmlaag, 0, vlaggen()};
    }
    uint32_t b = bit(*modificatie);
    switch (overgang) {
    // A repeat returns before the bitmask is touched, so it never changes the state or produces an
    // event.
    case Overgang::herhaling:
        return std::nullopt;
    case Overgang::omlaag:
        if (omlaag_ & b) return std::nullopt;
        omlaag_ |= b;
        break;
    case Overgang::los:
        // A release is passed on even when the press came before we listened.
        omlaag_ &= ~b;
        break;
    }
    // The flags are read after the change, so a release reports the flags without the released
    // key.
    return ToetsGebeurtenis{ToetsGebeurtenis::Soort::vlaggenGewijzigd, *modificatie, vlaggen()};
}

// Rebuilt from the bitmask each time: with left Shift (bit 2) and right Option (bit 7) down, the
// result is shift | 0x2 | option | rechterOption, and a held Caps Lock adds nothing.
ToetsVlaggen ModificatieStand::vlaggen() const {
    uint64_t v = 0;
    for (uint16_t c = eersteModificatie; c <= laatsteModificatie; ++c)
        if (omlaag_ & bit(c)) v |= vlaggenVanModificatie(c);
    return ToetsVlaggen(v);
}

bool ModificatieStand::isOmlaag(uint16_t macCode) const {
    return (omlaag_ & bit(macCode)) != 0;
}

// Sets or clears one bit directly and produces no event, so the state can be brought in line with
// the device without a transition passing through verwerk.
void ModificatieStand::zet(uint16_t macCode, bool omlaag) {
    if (omlaag)
        omlaag_ |= bit(macCode);
    else
        omlaag_ &= ~bit(macCode);
}

} // namespace zegwerk::app

namespace zegwerk::app {

std::optional<uint32_t> macCodeVanX11(uint32_t keycode) {
    // Keycodes below 8 have no evdev code, and those above 0xffff + 8 would not fit uint16_t after
    // the subtraction. For example keycode 46 becomes evdev 38 (KEY_L), which gives virtual key
    // code 37.
    if (keycode < 8 || keycode > 0xffff + 8) return std::nullopt;
    return macCodeVanEvdev(static_cast<uint16_t>(keycode - 8));
}

// Each mask bit is tested on its own and all other bits are ignored: a state of 0x5 (Shift with
// Control) gives control | shift.
int64_t combinatieModificatiesVanX11(uint32_t staat) {
    // ShiftMask, ControlMask, Mod1Mask (Alt) and Mod4Mask (Super) as servers map them by default.
    int64_t m = 0;
    if (staat & 0x4) m |= Toetscombinatie::Modificaties::control;
    if (staat & 0x8) m |= Toetscombinatie::Modificaties::option;
    if (staat & 0x1) m |= Toetscombinatie::Modificaties::shift;
    if (staat & 0x40) m |= Toetscombinatie::Modificaties::command;
    return m;
}

std::optional<std::string> tekensVanKeysym(uint32_t keysym) {
    uint32_t ucs = 0;
    // Keysyms in the printable Latin-1 ranges equal their code points, and keysyms with 0x01 in
    // the top byte carry the code point in the low 24 bits. Anything else leaves 0 and gives none.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        ucs = keysym;
    else if ((keysym & 0xff000000) == 0x01000000)
        ucs = keysym & 0x00ffffff;
    // Code points past U+10FFFF and the UTF-16 surrogates cannot be encoded as UTF-8, so they are
    // refused.
    if (ucs == 0 || ucs > 0x10ffff || (ucs >= 0xd800 && ucs <= 0xdfff)) return std::nullopt;
    std::string s;
    // Standard UTF-8 in one to four bytes: keysym 0xe9 gives C3 A9, and 0x10020ac (U+20AC) gives
    // E2 82 AC.
    if (ucs < 0x80) {
        s += char(ucs);
    } else if (ucs < 0x800) {
        s += char(0xc0 | (ucs >> 6));
        s += char(0x80 | (ucs & 0x3f));
    } else if (ucs < 0x10000) {
        s += char(0xe0 | (ucs >> 12));
        s += char(0x80 | ((ucs >> 6) & 0x3f));
        s += char(0x80 | (ucs & 0x3f));
    } else {
        s += char(0xf0 | (ucs >> 18));
        s += char(0x80 | ((ucs >> 12) & 0x3f));
        s += char(0x80 | ((ucs >> 6) & 0x3f));
        s += char(0x80 | (ucs & 0x3f));
    }
    return s;
}

namespace {

// Starts at half the minimum so that nuMs() minus it cannot overflow but lies far beyond the
// window, which keeps binnenEigenToetsen false until the first mark.
std::atomic<int64_t> eigenToetsenSinds{std::numeric_limits<int64_t>::min() / 2};

int64_t nuMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The chord is sent at once; the display server hands it on within a few hundredths of a second.
constexpr int64_t eigenToetsenVensterMs = 300;

} // namespace

void markeerEigenToetsen() {
    eigenToetsenSinds.store(nuMs());
}

bool binnenEigenToetsen() {
    // Inclusive bound on a steady clock: after a mark at 1000 ms, a key at 1300 ms still counts as
    // made here and one at 1301 ms does not.
    return nuMs() - eigenToetsenSinds.load() <= eigenToetsenVensterMs;
}

} // namespace zegwerk::app
