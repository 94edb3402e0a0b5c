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

} // namespace zegwerk::app
