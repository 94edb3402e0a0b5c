// A controller over in-memory ports on a virtual clock.
#pragma once

#include "fakes/Nep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zegwerk::app {

class RegelaarTest : public ::testing::Test {
protected:
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    nep::NepOpnemers opnemers;
    nep::NepUiterlijk uiterlijk;
    nep::GeheugenVoorkeuren voorkeuren;

    // Owned by the controller once it is made; kept here for looking.
    nep::GeheugenOpslag* opslag = nullptr;
    nep::NepMonitor* monitor = nullptr;
    nep::NepIndicator* indicator = nullptr;
    nep::NepBalk* balk = nullptr;
    nep::NepVenster* venster = nullptr;
    nep::NepLog* systeemLog = nullptr;
    nep::NepSync* sync = nullptr;

    // What the store holds before the controller is made.
    std::optional<std::string> opgeslagenInstellingen;
    std::optional<CloudToestemming> opgeslagenToestemming;
    std::vector<LogRegel> opgeslagenLogboek;
    bool metSync = false;
    std::unique_ptr<Sync> eigenSync; // used instead of the fake when set

    std::unique_ptr<MacRegelaar> regelaar;

    MacRegelaar& maak() {
        auto opslagNieuw = std::make_unique<nep::GeheugenOpslag>();
        opslagNieuw->instellingenTekst = opgeslagenInstellingen;
        opslagNieuw->toestemming = opgeslagenToestemming;
        opslagNieuw->regels = opgeslagenLogboek;
        opslag = opslagNieuw.get();
        auto ind = std::make_unique<nep::NepIndicator>();
        indicator = ind.get();
        auto b = std::make_unique<nep::NepBalk>();
        balk = b.get();
        auto v = std::make_unique<nep::NepVenster>();
        venster = v.get();
        auto l = std::make_unique<nep::NepLog>();
        systeemLog = l.get();
        std::unique_ptr<Sync> s = std::move(eigenSync);
        if (metSync) {
            auto n = std::make_unique<nep::NepSync>();
            sync = n.get();
            s = std::move(n);
        }
        regelaar = std::make_unique<MacRegelaar>(MacRegelaar::Onderdelen{
            .planner = klok,
            .toestemmingenBron = toestemmingen,
            .opnemers = opnemers,
            .uiterlijk = uiterlijk,
            .voorkeuren = voorkeuren,
            .maakKluis = [] { return std::make_shared<GeheugenSleutelkluis>(); },
            .maakOpslag = [&opslagNieuw]() -> std::unique_ptr<Opslag> { return std::move(opslagNieuw); },
            .indicator = std::move(ind),
            .balk = std::move(b),
            .venster = std::move(v),
            .logger = std::move(l),
            .maakMonitor =
                [this](HoudToets t) {
                    auto m = std::make_unique<nep::NepMonitor>(t);
                    monitor = m.get();
                    return m;
                },
            .sync = std::move(s),
        });
        return *regelaar;
    }

    // The controller made by `maak`, handed over to an owner of its own.
    std::unique_ptr<MacRegelaar> neem() {
        maak();
        return std::move(regelaar);
    }

    std::vector<std::string> logboekTeksten() const {
        std::vector<std::string> uit;
        for (const auto& r : opslag->regels) uit.push_back(r.tekst);
        return uit;
    }
};

} // namespace zegwerk::app
