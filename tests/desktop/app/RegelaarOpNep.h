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
};

} // namespace zegwerk::app
