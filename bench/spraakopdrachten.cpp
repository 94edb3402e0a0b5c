// Spoken commands over a ten-minute dictation (about 1500 words): the common case without any command
// word, which must hand the text straight back, and a transcript full of commands that is rebuilt.
#include "Verwerking/Spraakopdrachten.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Repeats one paragraph until the text holds at least 9000 bytes; the size check runs before each
// append, so the result overshoots 9000 by less than one paragraph.
std::string tienMinuten(bool metOpdrachten) {
    const char* zonder =
        "We hebben vanochtend het overleg gehad over de planning van het kwartaal en iedereen was het "
        "erover eens dat de oplevering drie weken later komt omdat de leverancier nog geen onderdelen "
        "heeft gestuurd, dus ik stel voor dat we volgende week dinsdag opnieuw bij elkaar komen. ";
    // Spoken command words written out, among them "3 komma 5", where komma falls between two
    // numbers.
    const char* met =
        "We hebben vanochtend overleg gehad komma en iedereen was het eens punt nieuwe regel De oplevering "
        "komt drie weken later dubbele punt opsomming onderdelen, planning en budget einde opsomming Hij zei "
        "aanhalingstekens openen prima aanhalingstekens sluiten punt Klopt dat vraagteken Nee, schrap dat. "
        "Een punt van discussie blijft 3 komma 5 procent nieuwe alinea ";
    std::string t;
    while (t.size() < 9000)
        t += metOpdrachten ? met : zonder;
    return t;
}

void zonderOpdrachten(benchmark::State& state) {
    const std::string tekst = tienMinuten(false);
    // DoNotOptimize keeps the result of pasToe from being discarded, so every iteration really
    // runs it.
    for (auto _ : state)
        benchmark::DoNotOptimize(zegwerk::Spraakopdrachten::pasToe(tekst));
    // Throughput is iterations times the input length, with the same text on every pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tekst.size()));
}

void metOpdrachten(benchmark::State& state) {
    const std::string tekst = tienMinuten(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(zegwerk::Spraakopdrachten::pasToe(tekst));
    // Counted the same way as the plain text, so both runs compare per byte.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tekst.size()));
}

} // namespace

// Ten repetitions reported only as aggregates give mean, median and spread instead of ten separate
// rows.
BENCHMARK(zonderOpdrachten)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(metOpdrachten)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
