// The house style of a pill button in each of its states. A busy or disabled pill keeps the house
// colours but stays readable: its label is never made faint by fading the whole button, only the fill
// steps back to a softer house colour, so the label keeps a contrast of at least 4.5:1 while busy and
// 3:1 while disabled.
#pragma once

#include "gezicht/Thema.h"

namespace zegwerk::app {

enum class PilStand { rust, ingedrukt, bezig, uit };

// Busy wins over disabled (a busy button takes no presses, yet says what it does), disabled over
// pressed.
PilStand pilStand(bool actief, bool bezig, bool ingedrukt);

struct PilKleuren {
    Rgba vulling, tekst, rand;
    double dekking = 1; // of the whole pill
    friend bool operator==(const PilKleuren&, const PilKleuren&) = default;
};

// A primary pill is filled with the text colour, a secondary one with the window colour and a border.
PilKleuren pilKleuren(bool primair, PilStand stand, bool donker);

} // namespace zegwerk::app
