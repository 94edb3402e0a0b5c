// The e-mail forms of a two-hour meeting report (about 20,000 words, 10 speakers, 1,000 segments): the
// HTML document and the mailto link, which for a transcript this long falls back to the report alone.
#include "Toeval.h"
#include "Vergadering/VergaderingMail.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zegwerk;

namespace {

// The pool mixes markup characters (&, <, >, quotes, an apostrophe) with accented letters, so the
// report's texts need escaping and carry multibyte UTF-8.
const std::vector<std::string> woorden{
    "de",    "het",     "een",  "en",      "van",       "we",       "moeten", "planning",  "budget",
    "klant", "offerte", "week", "overleg", "rapport",   "afspraak", "café",   "financiën", "idee",
    "goed",  "dus",     "R&D",  "<ok>",    "\"zeker\"", "it's",     "ja",     "nee"};

// Builds 1,000 segments of 20 words each, laid end to end at 7.2 seconds apiece: 1,000 × 7.2 =
// 7,200 seconds, the length passed to transcriptieKlaar.
Vergadering maak() {
    Toeval t{0x2545F4914F6CDD1Dull};
    std::vector<Segment> segmenten;
    double start = 0;
    for (int i = 0; i < 1000; ++i) {
        std::string tekst;
        for (int w = 0; w < 20; ++w) {
            if (w) tekst += ' ';
            tekst += woorden[t.onder(woorden.size())];
        }
        tekst += '.';
        segmenten.push_back(
            {"spreker_" + std::to_string(1 + t.onder(10)), start, start + 7.2, std::move(tekst)});
        start += 7.2;
    }
    Vergadering v;
    v.transcriptieKlaar(std::move(segmenten), 7200);
    v.hernoem("spreker_1", "Voorzitter");
    // The summary, decisions and action items also carry &, < and a line break, so every part of
    // the report holds text that escaping has to handle, not only the transcript.
    Verslag verslag{"Het team besprak de planning & het budget.\nVolgende stap: offerte.", {}, {}};
    for (int i = 0; i < 5; ++i)
        verslag.besluiten.push_back("Besluit " + std::to_string(i) + " over de <planning>");
    for (int i = 0; i < 5; ++i)
        verslag.acties.push_back(
            {"spreker_" + std::to_string(i + 1), "Actie " + std::to_string(i), "vrijdag"});
    v.verslagKlaar(std::move(verslag));
    return v;
}

// Built once at static initialization, so the timed loops measure only the exports and not the
// construction of the meeting.
const Vergadering vergadering = maak();
const Datum datum{1772697900000.0};

void Html(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(VergaderingMail::html(vergadering, datum, "nl_NL", "Europe/Amsterdam"));
}
BENCHMARK(Html)->Unit(benchmark::kMillisecond);

// The fixed part: the subject and date line through the locale's patterns.
void HtmlLeeg(benchmark::State& state) {
    // Default-constructed: no segments and no report.
    const Vergadering leeg;
    for (auto _ : state)
        benchmark::DoNotOptimize(VergaderingMail::html(leeg, datum, "nl_NL", "Europe/Amsterdam"));
}
BENCHMARK(HtmlLeeg)->Unit(benchmark::kMillisecond);

void Mailto(benchmark::State& state) {
    // The link takes no date, locale or time zone, unlike the HTML form.
    for (auto _ : state)
        benchmark::DoNotOptimize(VergaderingMail::mailtoURL(vergadering, "Verslag vergadering"));
}
BENCHMARK(Mailto)->Unit(benchmark::kMillisecond);

} // namespace
