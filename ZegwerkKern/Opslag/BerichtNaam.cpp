/*
 * Maps each notification name to its fixed raw string and back; text that matches no name in
 * alleBerichtNamen gives none.
 */
#include "Opslag/BerichtNaam.h"

namespace zegwerk {

std::string_view rauw(BerichtNaam n) {
    switch (n) {
    case BerichtNaam::opdracht:
        return "design.korbelin.zegwerk.opdracht";
    case BerichtNaam::status:
        return "design.korbelin.zegwerk.status";
    case BerichtNaam::resultaat:
        return "design.korbelin.zegwerk.resultaat";
    case BerichtNaam::logboek:
        return "design.korbelin.zegwerk.logboek";
    }
    // Only reached for a value outside the enum; gives an empty view.
    return {};
}

template <> std::optional<BerichtNaam> uitRauw<BerichtNaam>(std::string_view r) {
    return zoekRauw(alleBerichtNamen, r);
}

} // namespace zegwerk
