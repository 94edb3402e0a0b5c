// JSON objects whose keys all share one std::hash value, as a hostile relay answer or a document put in
// the sync folder can hold them, against ordinary keys of the same length: parsing 30,000 keys (4.0 MB,
// under the sync document's cap) and 60,000 keys (8.5 MB), and a sync pass over the smaller document.
// Both kinds should cost about the same.
#include "kern/basis/BotsendeSleutels.h"
#include "Basis/JsonHulp.h"
#include "SyncPas.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace zegwerk;

namespace {

// Ordinary keys as long as the colliding ones: a number, padded.
std::vector<std::string> gewoneSleutels(std::size_t aantal, std::size_t lengte) {
    std::vector<std::string> uit;
    uit.reserve(aantal);
    for (std::size_t i = 0; i < aantal; ++i) {
        std::string s = "k" + std::to_string(i);
        s.resize(lengte, 'x');
        uit.push_back(std::move(s));
    }
    return uit;
}

std::vector<std::string> sleutels(const benchmark::State& state) {
    auto botsend = botsend::sleutels(static_cast<std::size_t>(state.range(0)));
    if (state.range(1) != 0) return botsend;
    return gewoneSleutels(botsend.size(), botsend.front().size());
}

void Ontleden(benchmark::State& state) {
    const std::string tekst = botsend::document(sleutels(state));
    for (auto _ : state) {
        auto j = json::ontleed(tekst);
        if (!j || j->size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tekst.size()));
}

void SyncPas(benchmark::State& state) {
    bank::meetSyncPas(state, botsend::document(sleutels(state)));
}

// The second argument: 1 for colliding keys, 0 for ordinary ones.
BENCHMARK(Ontleden)
    ->ArgNames({"sleutels", "botsend"})
    ->ArgsProduct({{30000, 60000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SyncPas)
    ->ArgNames({"sleutels", "botsend"})
    ->ArgsProduct({{30000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace
