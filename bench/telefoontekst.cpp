// The phone's text rules over a ten-minute transcript (about 1,500 words): the rule-based cleaner, and
// the written forms of a word list of 100 terms with capitals inside them. Both run after recognition,
// so they share the text stage's budget of a few milliseconds.
#include "Telefoon/RegelOpschoner.h"
#include "Telefoon/Schrijfwijze.h"
#include "Toeval.h"
#include "Verzonnen.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zegwerk;

namespace {

const std::vector<std::string> gewoneWoorden{
    "de",    "het",    "een",     "en",      "van",      "ik",     "je",        "dat",      "die",
    "in",    "is",     "niet",    "op",      "te",       "met",    "voor",      "we",       "maar",
    "ook",   "als",    "dan",     "nog",     "wel",      "er",     "naar",      "bij",      "om",
    "zijn",  "hebben", "moeten",  "kunnen",  "gaan",     "komen",  "klant",     "offerte",  "planning",
    "week",  "morgen", "vandaag", "even",    "gewoon",   "dus",    "collega",   "budget",   "overleg",
    "10:30", "één",    "café",    "rapport", "afspraak", "straße", "financiën", "probleem", "ehm"};

struct Gegevens {
    std::vector<std::string> termen;
    std::string transcript;
};

Gegevens maak() {
    Toeval t{0x9E3779B97F4A7C15ull};
    auto woord = [&](std::size_t grepen) { return verzonnenWoord(t, grepen); };
    Gegevens g;
    std::vector<std::string> inKleineLetters;
    for (int i = 0; i < 100; ++i) {
        // "kaTomi", "BERnet-do": a capital after the first letter, so every term takes part.
        auto klein = i % 3 == 0 ? woord(2) + "-" + woord(1) : woord(3);
        auto term = klein;
        term[2] = static_cast<char>(term[2] - 'a' + 'A');
        g.termen.push_back(term);
        inKleineLetters.push_back(klein);
    }
    // Sentences of 8 to 20 words, each closed by a period; now and then a term, a repeated word or a
    // line break.
    for (int woorden = 0; woorden < 1500;) {
        const auto lengte = 8 + t.onder(13);
        for (std::size_t i = 0; i < lengte; ++i, ++woorden) {
            if (!g.transcript.empty()) g.transcript += i == 0 && t.onder(8) == 0 ? "\n" : " ";
            if (t.onder(20) == 0) {
                g.transcript += inKleineLetters[t.onder(inKleineLetters.size())];
            } else {
                const auto& w = gewoneWoorden[t.onder(gewoneWoorden.size())];
                g.transcript += w;
                if (t.onder(30) == 0) g.transcript += " " + w;
            }
        }
        g.transcript += t.onder(6) == 0 ? "?" : ".";
    }
    return g;
}

const Gegevens& gegevens() {
    static const Gegevens g = maak();
    return g;
}

void BM_RegelOpschoner(benchmark::State& state) {
    const auto& g = gegevens();
    for (auto _ : state) {
        auto r = RegelOpschoner::opschonen(g.transcript, g.termen, Stijl::neutraal);
        benchmark::DoNotOptimize(r);
    }
    state.counters["tekens"] = static_cast<double>(g.transcript.size());
}
BENCHMARK(BM_RegelOpschoner)->Unit(benchmark::kMillisecond);

void BM_Schrijfwijze(benchmark::State& state) {
    const auto& g = gegevens();
    int64_t aantal = 0;
    for (auto _ : state) {
        auto r = Schrijfwijze::hersteld(g.transcript, g.termen, aantal);
        benchmark::DoNotOptimize(r);
    }
    state.counters["aanpassingen"] = static_cast<double>(aantal);
}
BENCHMARK(BM_Schrijfwijze)->Unit(benchmark::kMillisecond);

} // namespace
