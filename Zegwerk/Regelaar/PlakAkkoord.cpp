/*
 * Picks the paste chord from a focused window's class by matching the class, lower-cased, against
 * fixed lists of terminal classes, and gives a display name for a chord.
 */
#include "Regelaar/PlakAkkoord.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace zegwerk::app {

namespace {

// Window classes in lower case.
constexpr std::array terminals{
    std::string_view("gnome-terminal"),
    std::string_view("gnome-terminal-server"),
    std::string_view("org.gnome.terminal"),
    std::string_view("org.gnome.console"),
    std::string_view("kgx"),
    std::string_view("org.gnome.ptyxis"),
    std::string_view("ptyxis"),
    std::string_view("konsole"),
    std::string_view("org.kde.konsole"),
    std::string_view("yakuake"),
    std::string_view("xfce4-terminal"),
    std::string_view("mate-terminal"),
    std::string_view("lxterminal"),
    std::string_view("qterminal"),
    std::string_view("terminator"),
    std::string_view("tilix"),
    std::string_view("com.gexperts.tilix"),
    std::string_view("guake"),
    std::string_view("tilda"),
    std::string_view("sakura"),
    std::string_view("terminology"),
    std::string_view("kitty"),
    std::string_view("alacritty"),
    std::string_view("org.wezfurlong.wezterm"),
    std::string_view("foot"),
    std::string_view("footclient"),
    std::string_view("st"),
    std::string_view("st-256color"),
    std::string_view("io.elementary.terminal"),
    std::string_view("deepin-terminal"),
    std::string_view("cool-retro-term"),
    std::string_view("com.mitchellh.ghostty"),
    std::string_view("warp"),
    std::string_view("tabby"),
    std::string_view("hyper"),
};

// Terminals that paste only the primary selection.
constexpr std::array selectieTerminals{
    std::string_view("xterm"), std::string_view("uxterm"),        std::string_view("urxvt"),
    std::string_view("rxvt"),  std::string_view("urxvt-unicode"), std::string_view("rxvt-unicode"),
};

} // namespace

// No class gives Ctrl+V. Selection-only terminals are checked before the general list: "URxvt"
// lowers to "urxvt" and gets Shift+Insert on the selection, "Kitty" becomes "kitty" and gets
// Ctrl+Shift+V, and "firefox" gets Ctrl+V.
PlakAkkoord plakAkkoordVoorKlasse(std::optional<std::string_view> klasse) {
    if (!klasse) return PlakAkkoord::controlV;
    std::string klein(*klasse);
    // Each byte goes through unsigned char, so std::tolower never receives a negative char value.
    std::transform(klein.begin(), klein.end(), klein.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (std::find(selectieTerminals.begin(), selectieTerminals.end(), klein) != selectieTerminals.end())
        return PlakAkkoord::shiftInsertSelectie;
    // Matching is on the whole class, not a prefix: "st" matches only "st", and "sterm" falls
    // through to Ctrl+V.
    const bool terminal = std::find(terminals.begin(), terminals.end(), klein) != terminals.end();
    return terminal ? PlakAkkoord::controlShiftV : PlakAkkoord::controlV;
}

} // namespace zegwerk::app

namespace zegwerk::app {

// Only controlShiftV has its own label; every other chord reads "Ctrl+V".
std::string_view naam(PlakAkkoord akkoord) {
    return akkoord == PlakAkkoord::controlShiftV ? "Ctrl+Shift+V" : "Ctrl+V";
}

} // namespace zegwerk::app
