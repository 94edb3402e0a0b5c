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
        uit.rand = uit.vulling;
    } else {
        uit.vulling = k(KitKleur::basis);
        uit.tekst = stand == PilStand::bezig ? k(KitKleur::tekstZacht)
                    : stand == PilStand::uit ? k(KitKleur::gedempt)
                                             : k(KitKleur::tekst);
        uit.rand = k(KitKleur::scheiding);
    }
    if (stand == PilStand::ingedrukt) uit.dekking = 0.75;
    return uit;
}

namespace {
double luminantie(const Rgba& c) {
    auto lineair = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lineair(c.r) + 0.7152 * lineair(c.g) + 0.0722 * lineair(c.b);
}
} // namespace

double contrastVerhouding(const Rgba& a, const Rgba& b) {
    const double la = luminantie(a), lb = luminantie(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace zegwerk::app
