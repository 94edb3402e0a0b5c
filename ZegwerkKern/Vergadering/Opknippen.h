// Cutting a meeting recording's length into chunks, and merging the chunks' transcripts onto the
// recording's own time line with the speakers numbered for the whole meeting.
#pragma once

#include "Vergadering/Vergadering.h"

#include <cstddef>
#include <vector>

namespace zegwerk {

struct VergaderingTijdvak {
    double start = 0;  // seconds from the start of the recording
    double lengte = 0; // seconds

    friend bool operator==(const VergaderingTijdvak&, const VergaderingTijdvak&) = default;
};

struct VergaderingOpknippen {
    static constexpr double standaardStukgrootte = 7200.0;
    // The shortest chunk that may end a recording; a shorter tail joins the chunk before it.
    static constexpr double kortsteStuk = 60.0;
    // More chunks than this is no sensible cut (a tiny chunk length); such a call gives none.
    static constexpr std::size_t maxStukken = 100000;

    // Consecutive chunks without gap or overlap; none for a length or chunk length that is not a
    // positive finite number.
    static std::vector<VergaderingTijdvak> stukken(double duur, double stuk);

    struct Samengevoegd {
        std::vector<Segment> segmenten;
        double duur = 0;
    };
    // `starttijden[i]` shifts chunk i (0 when missing); `duur` is the sum of `durenPerStuk`. Speakers
    // become "spreker_1" ... "spreker_9999" in order of first appearance, chunk by chunk; later ones and
    // "onbekend" become "onbekend".
    static Samengevoegd voegSamen(const std::vector<std::vector<Segment>>& stukken,
                                  const std::vector<double>& durenPerStuk,
                                  const std::vector<double>& starttijden);
};

} // namespace zegwerk
