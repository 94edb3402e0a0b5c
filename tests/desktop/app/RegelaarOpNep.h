// The controller over in-memory ports on a virtual clock, for the tests of the tray item that shows it.
#pragma once

#include "Opslag/StandaardOpslag.h"
#include "fakes/Nep.h"

#include <memory>

namespace zegwerk::app {

struct RegelaarOpNep {
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    nep::NepOpnemers opnemers;
    nep::NepUiterlijk uiterlijk;
    std::shared_ptr<StandaardOpslag> standaard = std::make_shared<GeheugenStandaardOpslag>();
    std::unique_ptr<Regelaar> regelaar;

    // Every permission granted, and started as the application starts it.
    void startRegelaar() {
        toestemmingen.nu = nep::NepToestemmingen::alles();
        regelaar = std::make_unique<Regelaar>(
            nep::nepOnderdelen(klok, toestemmingen, opnemers, uiterlijk, standaard));
        regelaar->opstarten();
    }
};

} // namespace zegwerk::app
