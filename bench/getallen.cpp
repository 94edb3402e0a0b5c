// The number check of the clean-up safety over a long model answer: a ten-minute dictation (about 1,500
// words) with number words, compounds and digits among ordinary words, and an answer built to be hard
// for the check (long runs of number words that end in a letter).
#include "Toeval.h"
#include "Verwerking/Opschoner.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zegwerk;

namespace {

const std::vector<std::string> woorden{"de",
                                       "het",
                                       "een",
                                       "en",
                                       "klant",
                                       "offerte",
                                       "week",
                                       "morgen",
                                       "drie",
                                       "twintig",
                                       "uur",
                                       "10:30",
                                       "één",
                                       "honderd",
                                       "zeventien",
                                       "achttien",
                                       "vijfhonderd",
                                       "half",
                                       "tweeëntwintig",
                                       "duizend",
                                       "euro",
                                       "procent",
                                       "planning",
                                       "eenentwintig",
                                       "budget",
                                       "zestig",
                                       "negentien",
                                       "rapport",
                                       "3,5",
                                       "kwart",
                                       "dagen",
                                       "overleg",
                                       "negentienhonderdachtentachtig"};

std::string gewoonAntwoord() {
    Toeval t{0x9E3779B97F4A7C15ull};
    std::string s;
    for (int i = 0; i < 1500; ++i) {
        if (i) s += ' ';
        s += woorden[t.onder(woorden.size())];
    }
    return s;
}

// Runs of 24 "zeventien" that end in "x": each run once took seconds.
std::string lastigAntwoord() {
    std::string s;
    for (int i = 0; i < 60; ++i) {
        for (int k = 0; k < 24; ++k)
            s += "zeventien";
        s += "x ";
    }
    return s;
}

void BM_GetallenTellingGewoon(benchmark::State& state) {
    const std::string tekst = gewoonAntwoord();
    for (auto _ : state)
        benchmark::DoNotOptimize(Opschoning::getallenTelling(tekst));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tekst.size()));
}
BENCHMARK(BM_GetallenTellingGewoon)->Unit(benchmark::kMicrosecond);

void BM_GetallenTellingLastig(benchmark::State& state) {
    const std::string tekst = lastigAntwoord();
    for (auto _ : state)
        benchmark::DoNotOptimize(Opschoning::getallenTelling(tekst));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tekst.size()));
}
BENCHMARK(BM_GetallenTellingLastig)->Unit(benchmark::kMicrosecond);

} // namespace
