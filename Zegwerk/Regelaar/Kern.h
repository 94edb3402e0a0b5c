// The core records the desktop application uses, in one place. A record whose core version has not
// landed yet comes from Voorlopig.h; switching to the core's type is a change of the alias here.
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
#include "Regelaar/Voorlopig.h"

namespace zegwerk::app {

using HoudActie = HoudToetsHerkenner::Actie;
using houdToets::omschrijving;

namespace FeedbackTekst = voorlopig::FeedbackTekst;

} // namespace zegwerk::app
