// The core records the desktop application uses, in one place. A record whose core version has not
// landed yet comes from Voorlopig.h; switching to the core's type is a change of the alias here.
#pragma once

#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/Instellingen.h"
#include "Opslag/Stijlen.h"
#include "Regelaar/Voorlopig.h"

namespace zegwerk {
class Sleutelkluis; // the keychain store; handed to the processing chain
}

namespace zegwerk::app {

using voorlopig::CloudToestemming;
using voorlopig::HoudActie;
using voorlopig::HoudToets;
using voorlopig::LogRegel;
using voorlopig::MacInstellingen;
using voorlopig::Toetscombinatie;
using voorlopig::ToestemmingsDoel;
namespace FeedbackTekst = voorlopig::FeedbackTekst;
using voorlopig::omschrijving;

} // namespace zegwerk::app
