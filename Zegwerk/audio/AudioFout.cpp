/*
 * Builds each recorder failure's localised message from its case. A case value outside the switch
 * gives an empty message.
 */
#include "AudioFout.h"

#include "Basis/Lokalisatie.h"

namespace zegwerk {

namespace {
std::string tekst(OpnameFout::Geval geval) {
    switch (geval) {
    case OpnameFout::Geval::geenInvoer:
        return gelokaliseerd("Geen microfoon-invoer gevonden.");
    case OpnameFout::Geval::omzetten:
        return gelokaliseerd("Audio omzetten naar 16 kHz mislukt.");
    }
    return {};
}
} // namespace

OpnameFout::OpnameFout(Geval geval) : std::runtime_error(tekst(geval)), geval_(geval) {}

} // namespace zegwerk
