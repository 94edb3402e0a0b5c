// A pill button's colours in each state, computed from the house colours: the label stays readable
// while the button is busy or disabled, in both looks.
#include "gezicht/Pilkleuren.h"

#include <gtest/gtest.h>

#include <string>

using namespace zegwerk::app;

namespace {

bool isHuiskleur(const Rgba& kleur, bool donker) {
    for (KitKleur k : {KitKleur::tekst, KitKleur::tekstZacht, KitKleur::gedempt, KitKleur::basis,
                       KitKleur::kaart, KitKleur::scheiding, KitKleur::rood, KitKleur::groen})
        if (kitKleur(k, donker) == kleur) return true;
    return false;
}

} // namespace

TEST(Pilkleuren, ContrastVanHetLabelInElkeStand) {
    struct Geval {
        PilStand stand;
        double minimum; // label against fill
    };
    // A busy label is read as text (4.5:1); a disabled one need only be clearly legible (3:1).
    const Geval gevallen[] = {
        {PilStand::rust, 4.5},
        {PilStand::ingedrukt, 4.5},
        {PilStand::bezig, 4.5},
        {PilStand::uit, 3.0},
    };
    for (bool donker : {false, true}) {
        for (bool primair : {true, false}) {
            for (const Geval& g : gevallen) {
                SCOPED_TRACE(std::string(donker ? "donker" : "licht") +
                             (primair ? " primair" : " secundair") + " stand " +
                             std::to_string(int(g.stand)));
                const PilKleuren k = pilKleuren(primair, g.stand, donker);
                const double contrast = contrastVerhouding(k.tekst, k.vulling);
                EXPECT_GE(contrast, g.minimum);
                // The house colours, nothing new, and no fading of the whole button but while pressed.
                EXPECT_TRUE(isHuiskleur(k.vulling, donker));
                EXPECT_TRUE(isHuiskleur(k.tekst, donker));
                EXPECT_DOUBLE_EQ(k.dekking, g.stand == PilStand::ingedrukt ? 0.75 : 1.0);
                // Busy and disabled still look unlike a button at rest, and unlike each other.
                if (g.stand == PilStand::bezig || g.stand == PilStand::uit) {
                    EXPECT_NE(k, pilKleuren(primair, PilStand::rust, donker));
                }
            }
            EXPECT_NE(pilKleuren(primair, PilStand::bezig, donker),
                      pilKleuren(primair, PilStand::uit, donker));
        }
    }
}

TEST(Pilkleuren, WelkeStandTelt) {
    struct Geval {
        bool actief, bezig, ingedrukt;
        PilStand stand;
    };
    const Geval gevallen[] = {
        {true, false, false, PilStand::rust},  {true, false, true, PilStand::ingedrukt},
        {false, false, true, PilStand::uit},   // disabled wins over pressed
        {false, true, false, PilStand::bezig}, // a busy button takes no presses, yet says it is busy
        {true, true, true, PilStand::bezig},
    };
    for (const Geval& g : gevallen)
        EXPECT_EQ(pilStand(g.actief, g.bezig, g.ingedrukt), g.stand) << g.actief << g.bezig << g.ingedrukt;
}

TEST(Pilkleuren, ContrastVerhouding) {
    const Rgba zwart = Rgba::van255(0, 0, 0), wit = Rgba::van255(255, 255, 255);
    EXPECT_NEAR(contrastVerhouding(zwart, wit), 21.0, 1e-9);
    EXPECT_NEAR(contrastVerhouding(wit, zwart), 21.0, 1e-9);
    EXPECT_NEAR(contrastVerhouding(wit, wit), 1.0, 1e-9);
    // A mid grey the guidelines' own examples give: #767676 on white is just over 4.5:1.
    EXPECT_NEAR(contrastVerhouding(Rgba::van255(0x76, 0x76, 0x76), wit), 4.54, 0.01);
}
