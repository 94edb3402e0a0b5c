// A sync pass over a document that carries extra keys after its own fields: read, decided on and
// adopted. Shared by the benchmarks of many keys and of colliding keys.
#pragma once

#include "Basis/JsonHulp.h"
#include "Opslag/Synchronisatie.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace zegwerk::bank {

// `extra`: a JSON object whose keys go into the document.
inline void meetSyncPas(benchmark::State& state, const std::string& extra) {
    SyncInhoud inhoud = syncInhoud(ZegwerkInstellingen::standaard());
    inhoud.woorden = {"Zegwerk", "Korbelin"};
    inhoud.bijgewerkt = Datum{1.6e12};
    std::string tekst = json::schrijf(inhoud.naarJson());
    tekst.pop_back(); // the closing brace
    tekst += ',' + extra.substr(1);
    if (tekst.size() > InstellingenSync::maximumDocument) {
        state.SkipWithError("document past the cap");
        return;
    }
    auto wolk = std::make_shared<GeheugenWolk>();
    wolk->schrijfData(tekst, InstellingenSync::sleutel);
    InstellingenSync sync(wolk, [] { return Datum{1.7e12}; });
    const ZegwerkInstellingen lokaal = ZegwerkInstellingen::standaard();
    for (auto _ : state) {
        auto overnemen = sync.gelijkTrekken(lokaal);
        if (!overnemen) state.SkipWithError("the cloud copy was not adopted");
        benchmark::DoNotOptimize(overnemen);
    }
}

} // namespace zegwerk::bank
