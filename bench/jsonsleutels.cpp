// JSON objects with very many keys: parsing and writing a document of up to 4 MiB (the sync document's
// cap), a sync pass over such a document, and one change of a defaults file that holds that many keys.
// Each runs at a quarter, half and all of the keys that fit, so the growth shows: double the keys should
// cost about double the time.
#include "Basis/JsonHulp.h"
#include "Opslag/StandaardOpslag.h"
#include "SyncPas.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace zegwerk;

namespace {

constexpr std::size_t grens = std::size_t{4} << 20;

// "k0000001":1, is 13 bytes a key.
std::string sleutel(int64_t i) {
    std::string s = std::to_string(i);
    return "k" + std::string(7 - s.size(), '0') + s;
}
// Room for the sync document's own fields.
constexpr int64_t passend = static_cast<int64_t>((grens - 65536) / 13);

std::string document(int64_t n) {
    std::string uit = "{";
    uit.reserve(static_cast<std::size_t>(n) * 13 + 2);
    for (int64_t i = 0; i < n; ++i) {
        if (i > 0) uit += ',';
        uit += '"' + sleutel(i) + "\":1";
    }
    uit += '}';
    return uit;
}

void Ontleden(benchmark::State& state) {
    const std::string tekst = document(state.range(0));
    for (auto _ : state) {
        auto j = json::ontleed(tekst);
        benchmark::DoNotOptimize(j);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tekst.size()));
}

void Schrijven(benchmark::State& state) {
    const Json j = *json::ontleed(document(state.range(0)));
    for (auto _ : state) {
        auto tekst = json::schrijf(j);
        benchmark::DoNotOptimize(tekst);
    }
    state.SetComplexityN(state.range(0));
}

// Every key of the document looked up once, as a reader of each field does.
void AlleSleutelsOpzoeken(benchmark::State& state) {
    const Json j = *json::ontleed(document(state.range(0)));
    for (auto _ : state) {
        int64_t gevonden = 0;
        for (int64_t i = 0; i < state.range(0); ++i)
            gevonden += json::veld(j, sleutel(i)) != nullptr;
        benchmark::DoNotOptimize(gevonden);
    }
    state.SetComplexityN(state.range(0));
}

void SyncPas(benchmark::State& state) {
    bank::meetSyncPas(state, document(state.range(0)));
    state.SetComplexityN(state.range(0));
}

// One key set in a defaults file of many keys: lock, read, parse, write, rename.
void OpslagZetEenSleutel(benchmark::State& state) {
    std::string map = (std::filesystem::temp_directory_path() / "zegwerk-bank-XXXXXX").string();
    if (!::mkdtemp(map.data())) std::abort();
    const std::filesystem::path pad = std::filesystem::path(map) / "domein.json";
    {
        std::ofstream uit(pad, std::ios::binary);
        uit << document(state.range(0)) << '\n';
    }
    BestandStandaardOpslag opslag(pad);
    int64_t n = 0;
    for (auto _ : state)
        if (!opslag.zet("teller", StandaardWaarde{++n})) state.SkipWithError("write failed");
    state.SetComplexityN(state.range(0));
    std::filesystem::remove_all(map);
}

#define REEKS Arg(passend / 4)->Arg(passend / 2)->Arg(passend)->Complexity()->Unit(benchmark::kMillisecond)
BENCHMARK(Ontleden)->REEKS;
BENCHMARK(Schrijven)->REEKS;
BENCHMARK(AlleSleutelsOpzoeken)->REEKS;
BENCHMARK(SyncPas)->REEKS;
BENCHMARK(OpslagZetEenSleutel)->REEKS;

} // namespace
