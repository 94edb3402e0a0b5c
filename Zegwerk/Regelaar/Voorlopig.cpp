/*
 * Gives the feedback page its title, localised through gelokaliseerd.
 */
#include "Regelaar/Voorlopig.h"

#include "Basis/Lokalisatie.h"

namespace zegwerk::app::voorlopig {

std::string FeedbackTekst::titel() { return gelokaliseerd("Feedback"); }

} // namespace zegwerk::app::voorlopig
