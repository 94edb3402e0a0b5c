// The paste chord by window class.
#include "Regelaar/PlakAkkoord.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zegwerk::app {
namespace {

TEST(PlakAkkoord, TerminalsKrijgenControlShiftV) {
    struct Geval {
        std::optional<std::string_view> klasse;
        PlakAkkoord akkoord;
    };
    const Geval gevallen[] = {
        {"Gnome-terminal", PlakAkkoord::controlShiftV},
        {"konsole", PlakAkkoord::controlShiftV},
        {"KITTY", PlakAkkoord::controlShiftV}, // case does not matter
        {"Alacritty", PlakAkkoord::controlShiftV},
        {"Xfce4-terminal", PlakAkkoord::controlShiftV},
        {"XTerm", PlakAkkoord::shiftInsertSelectie}, // xterm and urxvt paste only the primary selection
        {"UXTerm", PlakAkkoord::shiftInsertSelectie},
        {"URxvt", PlakAkkoord::shiftInsertSelectie},
        {"firefox", PlakAkkoord::controlV},
        {"gnome-terminal-achtig", PlakAkkoord::controlV}, // only whole classes
        {"", PlakAkkoord::controlV},
        {std::nullopt, PlakAkkoord::controlV},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.klasse ? std::string(*g.klasse) : "<geen>");
        EXPECT_EQ(plakAkkoordVoorKlasse(g.klasse), g.akkoord);
    }
}

} // namespace
} // namespace zegwerk::app
