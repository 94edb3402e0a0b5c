// The text stage of one dictation over a ten-minute transcript (about 1,500 words): spoken replacements
// with 100 terms, spoken commands, the word count, the rule tidy and the clean-up checks, run through
// the chain with an engine and a cleaner that answer at once.
#include "Basis/Geheugen.h"
#include "Toeval.h"
#include "Verwerking/ZegwerkKeten.h"
#include "Verzonnen.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace zegwerk;

namespace {

// The heap behaves as in the application.
const bool toewijzer = (geheugen::stelToewijzerIn(), true);

const std::vector<std::string> gewoneWoorden{
    "de",      "het",      "een",       "en",       "van",       "ik",    "je",      "dat",    "die",
    "in",      "is",       "niet",      "op",       "te",        "met",   "voor",    "we",     "maar",
    "ook",     "als",      "dan",       "nog",      "wel",       "er",    "naar",    "bij",    "om",
    "zijn",    "hebben",   "moeten",    "kunnen",   "gaan",      "komen", "zeggen",  "denken", "klant",
    "offerte", "planning", "week",      "morgen",   "vandaag",   "even",  "gewoon",  "dus",    "want",
    "collega", "budget",   "overleg",   "rapport",  "afspraak",  "drie",  "twintig", "uur",    "10:30",
    "één",     "café",     "financiën", "probleem", "oplossing", "idee",  "tijd",    "goed",   "eh"};

struct Gegevens {
    std::vector<std::string> termen;
    TekstMap<std::vector<std::string>> vervangingen;
    std::string transcript;
};

Gegevens maak() {
    Toeval t{0x2545F4914F6CDD1Dull};
    auto woord = [&](std::size_t grepen) { return verzonnenWoord(t, grepen); };
    Gegevens g;
    std::vector<std::string> varianten;
    for (int i = 0; i < 100; ++i) {
        auto term = woord(3);
        term[0] = static_cast<char>(term[0] - 'a' + 'A');
        auto v1 = woord(2) + " " + woord(2);
        auto v2 = woord(4);
        g.termen.push_back(term);
        g.vervangingen[term] = {v1, v2};
        varianten.push_back(v1);
        varianten.push_back(v2);
    }
    // Sentences of 8 to 20 words; now and then a variant, a spoken comma or a new line.
    for (int woorden = 0; woorden < 1500;) {
        const auto lengte = 8 + t.onder(13);
        for (std::size_t i = 0; i < lengte; ++i, ++woorden) {
            if (!g.transcript.empty()) g.transcript += ' ';
            if (t.onder(25) == 0)
                g.transcript += varianten[t.onder(varianten.size())];
            else if (t.onder(40) == 0)
                g.transcript += "komma";
            else
                g.transcript += gewoneWoorden[t.onder(gewoneWoorden.size())];
        }
        g.transcript += t.onder(10) == 0 ? " nieuwe regel" : " punt";
    }
    return g;
}

const Gegevens& gegevens() {
    static const Gegevens g = maak();
    return g;
}

class VasteMotor : public TranscriptieMotor {
  public:
    std::optional<AudioFormaat> audioFormaat() const override { return std::nullopt; }
    std::string transcribeer(const Opname&, const std::vector<std::string>&, std::stop_token) const override {
        return gegevens().transcript;
    }
};

// Gives back its input with one number dropped, so the strict level retries once at the light one.
class EchoOpschoner : public Opschoner {
  public:
    explicit EchoOpschoner(Opschoonniveau n) : niveau_(n) {}
    Opschoonniveau niveau() const override { return niveau_; }
    std::shared_ptr<const Opschoner> opNiveau(Opschoonniveau n) const override {
        return std::make_shared<EchoOpschoner>(n);
    }
    std::string schoonOp(const std::string& tekst, const std::vector<std::string>&, Stijl, bool,
                         std::stop_token) const override {
        if (niveau_ == Opschoonniveau::licht) return tekst;
        auto s = tekst;
        if (auto p = s.find("twintig"); p != std::string::npos) s.erase(p, 7);
        return s;
    }

  private:
    Opschoonniveau niveau_;
};

void BM_Tekststap(benchmark::State& state) {
    const auto& g = gegevens();
    ZegwerkKeten keten{std::make_shared<VasteMotor>(),
                       std::make_shared<EchoOpschoner>(Opschoonniveau::strak),
                       g.termen,
                       g.vervangingen,
                       true,
                       KortDictaat::grens};
    Opname opname{std::nullopt, std::nullopt, AudioMeting(16000), false};
    for (auto _ : state) {
        auto r = keten.verwerk(opname, Stijl::neutraal, [] {});
        benchmark::DoNotOptimize(r);
    }
    state.counters["tekens"] = static_cast<double>(g.transcript.size());
}
BENCHMARK(BM_Tekststap)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The rule tidy is meant for short texts; over a long one it shows its cost per character.
void BM_RegelsOverLangeTekst(benchmark::State& state) {
    const auto& t = gegevens().transcript;
    for (auto _ : state)
        benchmark::DoNotOptimize(KortDictaat::netjes(t, Stijl::neutraal));
}
BENCHMARK(BM_RegelsOverLangeTekst)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace
