/*
 * Reduces a pill's three flags to one state, then reads the fill, label and border for that state
 * from the kit colours of the chosen look. Primary and secondary pills swap which of fill and
 * label carries the state's colour.
 */
#include "gezicht/Pilkleuren.h"

#include <algorithm>
#include <cmath>

namespace zegwerk::app {

PilStand pilStand(bool actief, bool bezig, bool ingedrukt) {
    if (bezig) return PilStand::bezig;
    if (!actief) return PilStand::uit;
    return ingedrukt ? PilStand::ingedrukt : PilStand::rust;
}

PilKleuren pilKleuren(bool primair, PilStand stand, bool donker) {
    auto k = [donker](KitKleur kleur) { return kitKleur(kleur, donker); };
    PilKleuren uit;
    if (primair) {
        // The fill steps back from the text colour; the label stays the window colour on it.
        uit.vulling = stand == PilStand::bezig ? k(KitKleur::tekstZacht)
                      : stand == PilStand::uit ? k(KitKleur::gedempt)
                                               : k(KitKleur::tekst);
        uit.tekst = k(KitKleur::basis);
        // The border is the fill itself, so a primary pill never shows a separate edge.
        uit.rand = uit.vulling;
    } else {
        uit.vulling = k(KitKleur::basis);
        uit.tekst = stand == PilStand::bezig ? k(KitKleur::tekstZacht)
                    : stand == PilStand::uit ? k(KitKleur::gedempt)
                                             : k(KitKleur::tekst);
        uit.rand = k(KitKleur::scheiding);
    }
    // Only the pressed state lowers the opacity of the whole pill, to 0.75. Every other state
    // keeps the default of 1.
    if (stand == PilStand::ingedrukt) uit.dekking = 0.75;
    return uit;
}

} // namespace zegwerk::app
