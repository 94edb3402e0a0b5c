// One keystroke through the keyboard's autocorrector, with 20,000 known words and a checker that
// answers from a dictionary of its own: a letter, a separator after a correct word, a separator that
// corrects a typo, and the suggestion bar for a half-typed word. Typing must never lag.
#include "Telefoon/Autocorrector.h"
#include "Toeval.h"
#include "Verzonnen.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace zegwerk;

namespace {

// A checker over a hash set, like a real one: a look-up per word, a short list of candidates.
struct Woordenboek : SpellingControle {
    std::unordered_set<std::string> woorden;
    std::unordered_map<std::string, std::vector<std::string>> fouten;
    std::vector<std::string> gesorteerd;

    bool isGoedGespeld(const std::string& w, const std::string&) override { return woorden.contains(w); }
    std::vector<std::string> correcties(const std::string& w, const std::string&) override {
        auto it = fouten.find(w);
        return it == fouten.end() ? std::vector<std::string>{} : it->second;
    }
    std::vector<std::string> aanvullingen(const std::string& w, const std::string&) override {
        std::vector<std::string> uit;
        auto it = std::lower_bound(gesorteerd.begin(), gesorteerd.end(), w);
        for (; it != gesorteerd.end() && it->starts_with(w) && uit.size() < 3; ++it)
            uit.push_back(*it);
        return uit;
    }
};

struct Opzet {
    Woordenboek controle;
    BekendeWoorden bekend;
    std::string context;
};

Opzet& opzet() {
    static Opzet o = [] {
        Opzet o;
        Toeval t{0x9E3779B97F4A7C15ull};
        auto woord = [&](std::size_t grepen) { return verzonnenWoord(t, grepen); };
        std::vector<std::string> lijst;
        for (int i = 0; i < 20000; ++i) {
            auto w = woord(2 + t.onder(3));
            if (i % 4 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
            lijst.push_back(w);
        }
        std::vector<LexiconItem> lexicon{{"mvg", "met vriendelijke groet"}, {"zsm", "zo snel mogelijk"}};
        o.bekend = BekendeWoorden(std::move(lijst), std::move(lexicon));
        for (int i = 0; i < 50000; ++i)
            o.controle.woorden.insert(woord(2 + t.onder(3)));
        o.controle.woorden.insert("fiets");
        o.controle.fouten["fiest"] = {"fiets", "feest", "fiest\xC3\xA9", "friet", "vies"};
        o.controle.gesorteerd.assign(o.controle.woorden.begin(), o.controle.woorden.end());
        std::sort(o.controle.gesorteerd.begin(), o.controle.gesorteerd.end());
        // About three lines of a message before the cursor.
        for (int i = 0; i < 45; ++i)
            o.context += woord(2) + (i % 9 == 8 ? ". " : " ");
        return o;
    }();
    return o;
}

void toets(benchmark::State& state, const std::string& teken, const std::string& eind) {
    auto& o = opzet();
    Autocorrector ac(o.bekend);
    const std::string context = o.context + eind;
    const auto veld = Uuid::nieuw();
    for (auto _ : state)
        benchmark::DoNotOptimize(ac.tikTeken(teken, context, veld, o.controle));
}

void Letter(benchmark::State& state) {
    toets(state, "a", "fie");
}
void SpatieNaGoedWoord(benchmark::State& state) {
    toets(state, " ", "fiets");
}
void SpatieMetCorrectie(benchmark::State& state) {
    toets(state, " ", "fiest");
}
void SpatieNaSnelkoppeling(benchmark::State& state) {
    toets(state, " ", "mvg");
}

void Suggesties(benchmark::State& state) {
    auto& o = opzet();
    Autocorrector ac(o.bekend);
    const std::string context = o.context + "kabe";
    for (auto _ : state)
        benchmark::DoNotOptimize(ac.suggesties(context, "", false, o.controle));
}

} // namespace

BENCHMARK(Letter)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(SpatieNaGoedWoord)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(SpatieMetCorrectie)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(SpatieNaSnelkoppeling)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(Suggesties)->Repetitions(9)->ReportAggregatesOnly(true);
