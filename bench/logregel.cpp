// What one log line costs the thread that writes it (the controller's log operation, the UI thread in the
// application), with the application's defaults in a real file that already holds a settings record with
// 100 terms and a full log book.
#include "Basis/Geheugen.h"
#include "Regelaarbank.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

// The heap behaves as in the application.
const bool toewijzer = (geheugen::stelToewijzerIn(), true);

std::filesystem::path tijdelijkeMap() {
    std::string s = (std::filesystem::temp_directory_path() / "zegwerk-bank-XXXXXX").string();
    if (!::mkdtemp(s.data())) std::abort();
    return s;
}

// A defaults file as a user who has dictated for a while has it.
std::shared_ptr<BestandStandaardOpslag> gevuldeOpslag(const std::filesystem::path& map) {
    auto standaard = std::make_shared<BestandStandaardOpslag>(map / "design.korbelin.zegwerk.json");
    GedeeldeOpslag opslag(standaard);
    ZegwerkInstellingen i = ZegwerkInstellingen::standaard();
    std::vector<std::string> woorden;
    for (int n = 0; n < 100; ++n)
        woorden.push_back("Term" + std::to_string(n));
    i.zetWoorden(woorden);
    opslag.schrijfInstellingen(i);
    for (std::size_t n = 0; n < LogRegel::maximum; ++n)
        opslag.log(LogRegel{Uuid::nieuw(), Datum::nu(), LogRegel::Bron::app,
                            "Resultaat klaar: 123 tekens ruw, 120 tekens klaar"});
    return standaard;
}

void EenLogregel(benchmark::State& state) {
    const auto map = tijdelijkeMap();
    bank::Regelaarbank bank;
    auto regelaar = bank.maak(gevuldeOpslag(map));
    const std::string regel = "Opname 12.3 s, 195 kB";
    for (auto _ : state)
        regelaar->log(regel);
    regelaar.reset(); // what is still queued is written here, outside the measurement
    std::filesystem::remove_all(map);
}
// Wall time is the figure: the UI thread also waits while the file is synced.
BENCHMARK(EenLogregel)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
