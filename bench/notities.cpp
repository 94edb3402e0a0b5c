// Searching 2,000 notes of 300 words each, text and raw transcript, the way the notes list filters while
// the user types: a term that hits a few notes, one that hits none, one that hits every note by ignoring
// an accent; and the first two again over notes that each hold an emoji.
#include "Telefoon/Notities.h"
#include "Toeval.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zegwerk;

namespace {

const std::vector<std::string> woorden{
    "de",        "het",   "een",     "en",   "van",          "ik",        "je",       "dat",    "die",
    "in",        "is",    "niet",    "op",   "te",           "met",       "voor",     "we",     "maar",
    "ook",       "als",   "dan",     "nog",  "wel",          "er",        "naar",     "bij",    "vandaag",
    "morgen",    "klant", "offerte", "week", "overleg",      "Rapport",   "afspraak", "één",    "café",
    "financiën", "idee",  "tijd",    "goed", "Boodschappen", "wandeling", "gesprek",  "Zondag", "lezen"};

std::vector<NotitieGegeven> maakNotities(bool emoji) {
    Toeval t{0x2545F4914F6CDD1Dull};
    std::vector<NotitieGegeven> uit;
    uit.reserve(2000);
    for (int i = 0; i < 2000; ++i) {
        std::string tekst;
        for (int w = 0; w < 300; ++w) {
            if (w) tekst += ' ';
            tekst += woorden[t.onder(woorden.size())];
        }
        // One note in a hundred mentions the rare word.
        if (i % 100 == 0) tekst += " zeilboot";
        // A character outside the Latin letters sends the note through the full collation search.
        if (emoji) tekst += " \U0001F642";
        std::string ruw = tekst;
        uit.push_back({Uuid::nieuw(), Datum::vanSeconden(1'700'000'000.0 + i * 3600.0), std::move(tekst),
                       std::move(ruw), i % 7 == 0 ? NotitieSoort::dagboek : NotitieSoort::notitie});
    }
    return uit;
}

void zoekNaar(benchmark::State& state, const char* term, bool emoji) {
    static const std::vector<NotitieGegeven> latijns = maakNotities(false);
    static const std::vector<NotitieGegeven> metEmoji = maakNotities(true);
    const auto& notities = emoji ? metEmoji : latijns;
    for (auto _ : state) {
        auto uit = NotitieLogica::zoek(notities, term);
        benchmark::DoNotOptimize(uit);
    }
}

} // namespace

BENCHMARK_CAPTURE(zoekNaar, zeldzaam, "zeilboot", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zoekNaar, nergens, "vliegtuig", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zoekNaar, accentInElkeNotitie, "CAFE", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zoekNaar, zeldzaamMetEmoji, "zeilboot", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zoekNaar, nergensMetEmoji, "vliegtuig", true)->Unit(benchmark::kMillisecond);
