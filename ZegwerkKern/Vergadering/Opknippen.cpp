/*
 * Cuts a recording's length into consecutive time spans and merges per-chunk transcripts back into
 * one. `stukken` cuts greedily at the chunk length and folds a too-short tail into the span before
 * it. `voegSamen` shifts each chunk's segments by that chunk's start time. It renumbers speakers
 * with one counter shared across all chunks, so the numbers keep rising from chunk to chunk.
 */
#include "Vergadering/Opknippen.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace zegwerk {

std::vector<VergaderingTijdvak> VergaderingOpknippen::stukken(double duur, double stuk) {
    // `!(x > 0)` also refuses NaN.
    if (!(duur > 0) || !(stuk > 0) || !std::isfinite(duur)) return {};
    // A length that is at most one chunk plus `kortsteStuk` stays whole. For example, 7250 s at a
    // chunk length of 7200 gives 7250 <= 7260, so the result is one span {0, 7250} and no 50 s
    // tail.
    if (duur <= stuk + kortsteStuk) return {{0, duur}};
    // Guards the loop below: with a tiny chunk length it would run practically forever.
    if (duur / stuk > static_cast<double>(maxStukken)) return {};

    std::vector<VergaderingTijdvak> uit;
    double t = 0;
    while (duur > t) {
        const double lengte = std::min(duur - t, stuk);
        uit.push_back({t, lengte});
        t += lengte;
    }
    // For example, 14430 s at 7200 yields spans of 7200, 7200 and 30. The 30 s tail is below
    // `kortsteStuk`, so the result becomes {0, 7200}, {7200, 7230}.
    if (uit.size() > 1 && uit.back().lengte < kortsteStuk) {
        const double rest = uit.back().lengte;
        uit.pop_back();
        uit.back().lengte += rest;
    }
    return uit;
}

VergaderingOpknippen::Samengevoegd
VergaderingOpknippen::voegSamen(const std::vector<std::vector<Segment>>& stukken,
                                const std::vector<double>& durenPerStuk,
                                const std::vector<double>& starttijden) {
    constexpr int64_t hoogsteNummer = 9999;
    Samengevoegd uit;
    // The counter lives outside the chunk loop. If chunk 0 used spreker_1 and spreker_2, the first
    // new speaker of chunk 1 becomes spreker_3.
    int64_t teller = 1;
    for (std::size_t i = 0; i < stukken.size(); ++i) {
        const std::vector<Segment>& stuk = stukken[i];
        // A skipped empty chunk still keeps its index, so `starttijden` stays aligned with
        // `stukken`, and its duration is still added below.
        if (stuk.empty()) continue;
        const double verschuiving = i < starttijden.size() ? starttijden[i] : 0.0;
        // The same id in two chunks is two different people.
        std::map<std::string, std::string> nieuweIds;
        for (const Segment& s : stuk) {
            std::string id;
            if (s.spreker == "onbekend") {
                id = "onbekend";
            } else if (auto it = nieuweIds.find(s.spreker); it != nieuweIds.end()) {
                id = it->second;
            } else if (teller <= hoogsteNummer) {
                id = "spreker_" + std::to_string(teller++);
                nieuweIds.emplace(s.spreker, id);
            } else {
                id = "onbekend";
            }
            uit.segmenten.push_back({std::move(id), s.start + verschuiving, s.eind + verschuiving, s.tekst});
        }
    }
    // The total is taken only from `durenPerStuk`, independent of the shifts and of the segments'
    // end times.
    for (double d : durenPerStuk)
        uit.duur += d;
    return uit;
}

} // namespace zegwerk
