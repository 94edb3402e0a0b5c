// The core records the desktop application uses, in one place.
#pragma once

#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/GedeeldeOpslag.h"
#include "Opslag/Instellingen.h"
#include "Opslag/Sleutelkluis.h"
#include "Opslag/Sneltoets.h"
#include "Opslag/StandaardOpslag.h"
#include "Opslag/Stijlen.h"
#include "Opslag/Toestemming.h"

namespace zegwerk::app {

using HoudActie = HoudToetsHerkenner::Actie;

} // namespace zegwerk::app
