/*
 * Turns the permission states into one Dutch log line, with each state as a short word.
 */
#include "Regelaar/Toestemmingen.h"

namespace zegwerk::app {

namespace {
const char* stand(Toestemmingen::Stand s) {
    switch (s) {
    case Toestemmingen::Stand::onbekend:
        return "nog niet gevraagd";
    case Toestemmingen::Stand::toegestaan:
        return "ja";
    case Toestemmingen::Stand::geweigerd:
        return "nee";
    }
    // Reached only for a value outside the three enumerators, which then adds nothing to the line.
    return "";
}
} // namespace

std::string Toestemmingen::samenvatting() const {
    return std::string("microfoon ") + stand(microfoon) + ", toetsenborden lezen " + stand(invoermonitoring) +
           ", plakken " + (toegankelijkheid ? "ja" : "nee");
}

} // namespace zegwerk::app
