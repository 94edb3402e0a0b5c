// Linux key codes into the core's codes and flags.
#include "platform/Toetsvertaling.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

namespace zegwerk::app {
namespace {

using O = ModificatieStand::Overgang;

// Both input routes must agree: right Alt and right Super, read as evdev codes or as X11 keysyms,
// become the same hold-key code that `houdToets::toetscode` gives.
TEST(Toetsvertaling, HoudtoetsenKomenUitBeideBronnen) {
    struct Geval {
        uint16_t evdev;
        uint32_t keysym;
        zegwerk::HoudToets toets;
    };
    for (const Geval& g : {Geval{KEY_RIGHTALT, XK_Alt_R, zegwerk::HoudToets::rechterOption},
                           Geval{KEY_RIGHTMETA, XK_Super_R, zegwerk::HoudToets::rechterCommand}}) {
        auto uitEvdev = modificatieVanEvdev(g.evdev);
        auto uitX11 = modificatieVanKeysym(g.keysym);
        // Asserting both results first keeps the dereference of `uitEvdev` below valid.
        ASSERT_TRUE(uitEvdev && uitX11);
        EXPECT_EQ(uitEvdev, houdToets::toetscode(g.toets));
        EXPECT_EQ(uitX11, uitEvdev);
        // The key's own flags show it down, and only that side.
        ToetsVlaggen v(vlaggenVanModificatie(*uitEvdev));
        EXPECT_TRUE(houdToets::isIngedrukt(g.toets, v));
        EXPECT_FALSE(houdToets::andereModificaties(g.toets, v));
    }
    // Layouts with AltGr report right Alt as `XK_ISO_Level3_Shift`, so it must still count as
    // right Option.
    EXPECT_EQ(modificatieVanKeysym(XK_ISO_Level3_Shift), macToets::rechterOption);
    EXPECT_EQ(modificatieVanEvdev(KEY_FN), houdToets::toetscode(zegwerk::HoudToets::fn));
    EXPECT_TRUE(
        houdToets::isIngedrukt(zegwerk::HoudToets::fn, ToetsVlaggen(vlaggenVanModificatie(macToets::fn))));
}

// Every left-side modifier held with a right hold key counts as another modifier, so the hold is
// no longer on its own.
TEST(Toetsvertaling, LinkerToetsenTellenAlsAndereModificatie) {
    for (uint16_t links : {macToets::option, macToets::command, macToets::shift, macToets::control})
        for (auto toets : {zegwerk::HoudToets::rechterOption, zegwerk::HoudToets::rechterCommand}) {
            ToetsVlaggen v(vlaggenVanModificatie(*houdToets::toetscode(toets)) |
                           vlaggenVanModificatie(links));
            EXPECT_TRUE(houdToets::andereModificaties(toets, v)) << links;
        }
}

// Letters, space, Enter, digits, function keys and Num Lock give no modifier code. Unlike
// `XK_ISO_Level3_Shift`, `XK_Mode_switch` is not mapped.
TEST(Toetsvertaling, GewoneToetsenWordenNietVertaald) {
    for (uint16_t code : {KEY_A, KEY_SPACE, KEY_ENTER, KEY_1, KEY_F5, KEY_NUMLOCK})
        EXPECT_FALSE(modificatieVanEvdev(code)) << code;
    for (uint32_t sym : {XK_a, XK_space, XK_Return, XK_Num_Lock, XK_Mode_switch})
        EXPECT_FALSE(modificatieVanKeysym(sym)) << sym;
}

TEST(Toetsvertaling, PositiesHeenEnTerug) {
    struct Geval {
        uint32_t mac;
        uint16_t evdev;
    };
    // The Mac codes in these pairs must map to these evdev codes and back again.
    for (const Geval& g : {Geval{0, KEY_A}, Geval{40, KEY_K}, Geval{49, KEY_SPACE}, Geval{36, KEY_ENTER},
                           Geval{50, KEY_GRAVE}, Geval{122, KEY_F1}, Geval{126, KEY_UP}, Geval{29, KEY_0}}) {
        EXPECT_EQ(evdevVanMacCode(g.mac), g.evdev) << g.mac;
        EXPECT_EQ(macCodeVanEvdev(g.evdev), g.mac) << g.evdev;
    }
    // Each Mac code below 128 that has an evdev code must map back to itself, so the mapping never
    // sends two Mac codes to one key.
    for (uint32_t mac = 0; mac < 128; ++mac) {
        if (auto e = evdevVanMacCode(mac)) {
            EXPECT_EQ(macCodeVanEvdev(*e), mac);
        }
    }
    // 52 has no key in the mapping, and 500 lies outside it.
    EXPECT_FALSE(evdevVanMacCode(52));
    EXPECT_FALSE(evdevVanMacCode(500));
    // `KEY_K` is evdev code 37, and the X server's offset of 8 gives X11 keycode 45.
    EXPECT_EQ(x11VanEvdev(KEY_K), 45u);
}

// The state only reports real changes. The first press of a modifier gives a flags-changed event
// carrying that key's code and flags.
TEST(ModificatieStand, HerhalingEnDubbelIndrukkenGevenNiets) {
    ModificatieStand s;
    auto omlaag = s.verwerk(macToets::rechterOption, O::omlaag);
    ASSERT_TRUE(omlaag);
    EXPECT_EQ(omlaag->soort, ToetsGebeurtenis::Soort::vlaggenGewijzigd);
    EXPECT_EQ(omlaag->toetscode, macToets::rechterOption);
    EXPECT_EQ(omlaag->vlaggen.rauw, vlaggenVanModificatie(macToets::rechterOption));
    // Auto-repeat of the held key, as evdev sends it, and a second press report: nothing.
    EXPECT_FALSE(s.verwerk(macToets::rechterOption, O::herhaling));
    EXPECT_FALSE(s.verwerk(macToets::rechterOption, O::omlaag));
    auto los = s.verwerk(macToets::rechterOption, O::los);
    ASSERT_TRUE(los);
    // After the release no flags are left.
    EXPECT_EQ(los->vlaggen.rauw, 0u);
    // A release whose press came before listening began is still passed on.
    EXPECT_TRUE(s.verwerk(macToets::rechterCommand, O::los));
}

// A key with no modifier code is reported as a key press with code 0, carrying the modifiers held
// at that moment (here Shift). Its release reports nothing.
TEST(ModificatieStand, GewoneToetsZonderCode) {
    ModificatieStand s;
    s.verwerk(macToets::shift, O::omlaag);
    for (O o : {O::omlaag, O::herhaling}) {
        auto g = s.verwerk(std::nullopt, o);
        ASSERT_TRUE(g);
        EXPECT_EQ(*g, (ToetsGebeurtenis{ToetsGebeurtenis::Soort::toetsOmlaag, 0,
                                        ToetsVlaggen(vlaggenVanModificatie(macToets::shift))}));
    }
    EXPECT_FALSE(s.verwerk(std::nullopt, O::los));
}

// Option stays set while either Option key is still down. Only the side flag of the released key
// clears.
TEST(ModificatieStand, BeideKantenSamen) {
    ModificatieStand s;
    s.verwerk(macToets::option, O::omlaag);
    s.verwerk(macToets::rechterOption, O::omlaag);
    s.verwerk(macToets::option, O::los);
    // The right key still holds Option.
    EXPECT_TRUE(s.vlaggen().heeft(ToetsVlaggen::option | ToetsVlaggen::rechterOption));
    EXPECT_FALSE(s.vlaggen().heeftEen(ToetsVlaggen::linkerOption));
    s.verwerk(macToets::capsLock, O::omlaag);
    // Caps Lock adds no modifier flag, so Option is still the only one set.
    EXPECT_FALSE(s.vlaggen().heeftEen(ToetsVlaggen::modificaties & ~ToetsVlaggen::option));
}

} // namespace
} // namespace zegwerk::app
