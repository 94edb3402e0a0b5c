// Spoken replacements over a ten-minute transcript (about 1,500 words) with 100 terms of 3 variants each.
#include "Opslag/Vervangingen.h"
#include "Toeval.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace zegwerk;

namespace {

const std::vector<std::string> gewoneWoorden{
    "de",       "het",      "een",       "en",      "van",         "ik",        "je",        "dat",
    "die",      "in",       "is",        "niet",    "op",          "te",        "met",       "voor",
    "we",       "maar",     "ook",       "als",     "dan",         "nog",       "wel",       "er",
    "naar",     "bij",      "om",        "zijn",    "hebben",      "moeten",    "kunnen",    "zullen",
    "gaan",     "komen",    "zeggen",    "denken",  "vergadering", "project",   "klant",     "offerte",
    "planning", "week",     "morgen",    "vandaag", "even",        "misschien", "eigenlijk", "gewoon",
    "dus",      "want",     "collega",   "team",    "budget",      "overleg",   "mail",      "rapport",
    "versie",   "afspraak", "punt",      "vraag",   "één",         "café",      "zeeën",     "financiën",
    "ruimte",   "probleem", "oplossing", "idee",    "tijd",        "goed"};

// All syllables are lowercase ASCII, which the capitalization in maak depends on.
const std::vector<std::string> lettergrepen{"ka", "to",  "mi",  "ber", "net", "lin", "do",
                                            "ra", "vex", "pol", "sen", "gu",  "tri", "zo",
                                            "fa", "kel", "mun", "dro", "pi",  "wes"};

// The benchmark's input: the term-to-variants map, the text, and its word count, in which a
// multi-word variant counts as one word.
struct Gegevens {
    TekstMap<std::vector<std::string>> vervangingen;
    std::string tekst;
    std::size_t woorden = 0;
};

Gegevens maak() {
    Toeval t{0x9E3779B97F4A7C15ull};
    auto woord = [&](std::size_t grepen) {
        std::string w;
        for (std::size_t i = 0; i < grepen; ++i)
            w += lettergrepen[t.onder(lettergrepen.size())];
        return w;
    };
    Gegevens g;
    std::vector<std::string> alleVarianten;
    for (int i = 0; i < 100; ++i) {
        // A term is three syllables with its first letter raised by shifting from 'a' to 'A', then
        // its index: ka, to, mi at i = 7 give "Katomi7". The index keeps all 100 terms distinct
        // even when the syllables repeat.
        std::string term = woord(3);
        term[0] = static_cast<char>(term[0] - 'a' + 'A');
        term += std::to_string(i);
        std::vector<std::string> varianten;
        for (int v = 0; v < 3; ++v) {
            // Each variant is one or two syllables, followed by zero to two more such words after
            // a space, so it spans one to three words.
            std::string variant = woord(1 + t.onder(2));
            for (std::size_t extra = t.onder(3); extra > 0; --extra) {
                variant += ' ';
                variant += woord(1 + t.onder(2));
            }
            varianten.push_back(variant);
            // The flat list of all 300 variants lets the text draw any term's variant with a
            // single index.
            alleVarianten.push_back(variant);
        }
        g.vervangingen[term] = varianten;
    }
    // About one spoken variant in every 40 words, punctuation now and then.
    while (g.woorden < 1500) {
        if (t.onder(40) == 0) {
            g.tekst += alleVarianten[t.onder(alleVarianten.size())];
        } else {
            g.tekst += gewoneWoorden[t.onder(gewoneWoorden.size())];
        }
        ++g.woorden;
        // One case in twelve ends the word with a full stop, one with a comma, the rest with a
        // space, so the text always ends in a separator.
        switch (t.onder(12)) {
        case 0:
            g.tekst += ". ";
            break;
        case 1:
            g.tekst += ", ";
            break;
        default:
            g.tekst += ' ';
        }
    }
    return g;
}

void BM_Vervangingen(benchmark::State& state) {
    // Built once, outside the timed loop.
    const Gegevens g = maak();
    int64_t laatste = 0;
    for (auto _ : state) {
        // A fresh count map each iteration keeps the totals from growing across iterations;
        // laatste keeps only the last iteration's sum for the counter.
        TekstMap<int64_t> perTerm;
        auto uit = Vervangingen::toegepast(g.tekst, g.vervangingen, perTerm);
        benchmark::DoNotOptimize(uit);
        laatste = 0;
        for (const auto& [term, n] : perTerm)
            laatste += n;
    }
    state.counters["vervangen"] = static_cast<double>(laatste);
    state.counters["tekens"] = static_cast<double>(g.tekst.size());
}
BENCHMARK(BM_Vervangingen)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace
