// The application's own user-visible texts, looked up with the Dutch text as key ("%@" for a text and
// "%lld" for a whole number). Log lines are plain Dutch and never pass through here.
#pragma once

#include "Basis/Lokalisatie.h"
#include "Opslag/StandaardOpslag.h"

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

// A changed setting that could not be kept: the disk refused it, the settings file is at its cap while
// the disk may be fine, or the settings file could not be read and so is not written.
inline std::string instellingenNietBewaard(Bewaard uitkomst) {
    if (uitkomst.isVol())
        return appTekst(
            "Je instellingen zijn niet bewaard: het instellingenbestand van Zegwerk is vol. Na een "
            "herstart gelden de oude instellingen.");
    if (uitkomst.isOnleesbaar())
        return appTekst(
            "Je instellingen zijn niet bewaard: Zegwerk kan het instellingenbestand niet lezen en "
            "overschrijft het niet.");
    return appTekst("Je instellingen zijn niet bewaard: Zegwerk kon niet naar de schijf schrijven. Na een "
                    "herstart gelden de oude instellingen.");
}

} // namespace zegwerk::app
