// A controller for the benchmarks: the in-memory ports of the tests, except what a benchmark hands in
// (the defaults store, the recorders, the key store); the chain is the real one unless one is handed in.
#pragma once

#include "fakes/Nep.h"

#include <functional>
#include <memory>

namespace zegwerk::app::bank {

// A system log that drops every line: the benchmarks measure the log book, not the journal.
class StilLog final : public SysteemLog {
  public:
    bool infoAan() const override { return false; }
    void info(std::string_view) override {}
};

struct Regelaarbank {
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    nep::NepOpnemers nepOpnemers;
    nep::NepUiterlijk uiterlijk;
    nep::NepPlakker plakker;
    nep::NepDialogen dialogen;
    nep::NepNotificaties notificaties;

    std::unique_ptr<Regelaar>
    maak(std::shared_ptr<StandaardOpslag> standaard, Opnemers* opnemers = nullptr,
         std::function<ZegwerkKeten(const ZegwerkInstellingen&, Sleutelkluis&)> maakKeten = {},
         std::function<std::shared_ptr<Sleutelkluis>()> maakKluis = {}) {
        if (!maakKluis) maakKluis = [] { return std::make_shared<GeheugenSleutelkluis>(); };
        return std::make_unique<Regelaar>(Regelaar::Onderdelen{
            .planner = klok,
            .toestemmingenBron = toestemmingen,
            .opnemers = opnemers ? *opnemers : nepOpnemers,
            .uiterlijk = uiterlijk,
            .standaard = std::move(standaard),
            .maakKluis = std::move(maakKluis),
            .indicator = std::make_unique<nep::NepIndicator>(),
            .balk = std::make_unique<nep::NepBalk>(),
            .venster = std::make_unique<nep::NepVenster>(),
            .logger = std::make_unique<StilLog>(),
            .maakMonitor = [](HoudToets t) { return std::make_unique<nep::NepMonitor>(t); },
            .sync = nullptr,
            .plakker = &plakker,
            .dialogen = &dialogen,
            .notificaties = &notificaties,
            .maakKeten = std::move(maakKeten),
        });
    }
};

} // namespace zegwerk::app::bank
