// Learning from edits: the word diff at its largest aligned size (2,000 × 2,000 words), with the peak
// memory it adds, and one decision over an 80-word insertion in a field the user has corrected.
#include "Telefoon/WoordDiff.h"
#include "Telefoon/ToetsenbordLeren.h"
#include "Toeval.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Counts the heap in use, so a benchmark can report the peak it adds.
namespace {
// Live bytes requested through operator new, and the highest value that total has reached.
std::atomic<long long> inGebruik{0};
std::atomic<long long> piek{0};
// The header in front of each block is one max_align_t alignment wide, so the returned pointer
// keeps malloc's alignment and the header has room for the size.
constexpr std::size_t kop = alignof(std::max_align_t);
} // namespace

// Stores the requested size in the header so that delete can subtract it; array new also reaches
// this operator through the default operator new[].
void* operator new(std::size_t n) {
    auto* p = static_cast<char*>(std::malloc(n + kop));
    if (!p) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(p) = n;
    long long nu = inGebruik += static_cast<long long>(n);
    long long oud = piek.load();
    // Raises piek to nu unless another thread already stored more; a failed compare_exchange
    // reloads oud, and the loop retries while nu is still larger.
    while (nu > oud && !piek.compare_exchange_weak(oud, nu)) {
    }
    return p + kop;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    // Reads back the size that operator new wrote, so the pointer must come from it.
    auto* begin = static_cast<char*>(p) - kop;
    inGebruik -= static_cast<long long>(*reinterpret_cast<std::size_t*>(begin));
    std::free(begin);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

using namespace zegwerk;

namespace {

// Some words carry punctuation or capitals, and one is a time, so the diff also sees words that
// are not plain lowercase.
const std::vector<std::string> gewoneWoorden{
    "de",      "het",     "een",    "en",      "van",     "ik",       "je",     "dat",
    "die",     "in",      "is",     "niet",    "op",      "te",       "met",    "voor",
    "we",      "maar",    "ook",    "als",     "dan",     "nog",      "wel",    "er",
    "naar",    "bij",     "om",     "klant",   "offerte", "planning", "week",   "morgen",
    "vandaag", "collega", "budget", "overleg", "rapport", "afspraak", "Velzen", "Haarlem,",
    "café.",   "één",     "drie",   "uur",     "10:30",   "goed",     "idee",   "tijd"};

std::string tekst(Toeval& t, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += gewoneWoorden[t.onder(gewoneWoorden.size())];
    }
    return s;
}

// The user's edits: about one word in twenty replaced.
std::string bewerkt(Toeval& t, const std::string& s) {
    std::string uit;
    // Each word is replaced, with a chance of one in twenty, by a random word from the pool, which
    // may be the same word.
    for (const auto& w : WoordDiff::woorden(s)) {
        if (!uit.empty()) uit += ' ';
        uit += t.onder(20) == 0 ? gewoneWoorden[t.onder(gewoneWoorden.size())] : w;
    }
    return uit;
}

void Diff2000(benchmark::State& state) {
    Toeval t{0xD1B54A32D192ED03ull};
    const auto ruw = tekst(t, 2000);
    const auto schoon = bewerkt(t, ruw);
    // Taken after both texts are built, so piek_MB is the growth above this baseline during
    // vergelijk: a peak of 9 MiB over a 1 MiB baseline reports 8.
    const long long basis = inGebruik.load();
    piek = basis;
    for (auto _ : state)
        benchmark::DoNotOptimize(WoordDiff::vergelijk(ruw, schoon));
    state.counters["piek_MB"] = static_cast<double>(piek.load() - basis) / (1024.0 * 1024.0);
}

void Beoordeel80(benchmark::State& state) {
    Toeval t{0x2545F4914F6CDD1Dull};
    const auto ingevoegd = tekst(t, 80);
    auto voor = ingevoegd;
    // One name corrected in the middle; the cursor after it.
    auto pos = voor.find("Velzen");
    if (pos == std::string::npos) {
        pos = voor.size() / 2;
        pos = voor.find(' ', pos);
        voor.insert(pos, " Velzen");
        // Moves pos from the inserted space onto the V of the name.
        ++pos;
    }
    // Skips the six bytes of "Velzen", so na is the text after the cursor.
    const std::string na = voor.substr(pos + 6);
    // Before the cursor the name now reads "Velsen", as in the word list below, with earlier text
    // in front.
    voor = "Eerder getypte tekst staat ervoor. " + voor.substr(0, pos) + "Velsen";
    const auto veld = Uuid::nieuw();
    const Datum nu{1'700'000'000'000.0};
    auto leren = ToetsenbordLeren::maak(ingevoegd, veld, nu).value();
    const std::vector<std::string> woorden{"Zegwerk", "Kubernetes", "Velsen"};
    for (auto _ : state)
        benchmark::DoNotOptimize(leren.beoordeel(voor, na, veld, woorden, {}, nu.plus(10)));
}

} // namespace

BENCHMARK(Diff2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Beoordeel80)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
