// The application's own user-visible texts, looked up with the Dutch text as key ("%@" for a text and
// "%lld" for a whole number). Log lines are plain Dutch and never pass through here.
#pragma once

#include "Basis/Lokalisatie.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace zegwerk::app {

inline std::string appTekst(std::string_view nederlands) {
    return gelokaliseerd(nederlands);
}
inline std::string appTekst(std::string_view sleutel, std::initializer_list<TekstWaarde> waarden) {
    return gelokaliseerd(sleutel, waarden);
}

// A changed setting that could not be kept: the disk refused it, or the settings file is at its cap
// (`vol`) while the disk may be fine.
inline std::string instellingenNietBewaard(bool vol) {
    if (vol)
        return appTekst(
            "Je instellingen zijn niet bewaard: het instellingenbestand van Zegwerk is vol. Na een "
            "herstart gelden de oude instellingen.");
    return appTekst("Je instellingen zijn niet bewaard: Zegwerk kon niet naar de schijf schrijven. Na een "
                    "herstart gelden de oude instellingen.");
}

} // namespace zegwerk::app
