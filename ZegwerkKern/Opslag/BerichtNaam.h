// The names the processes of one user post to each other (the phone app and its keyboard). Only the
// names and their raw values live here; how they travel is the platform's business.
#pragma once

#include "Basis/Rauw.h"

#include <array>
#include <optional>
#include <string_view>

namespace zegwerk {

enum class BerichtNaam { opdracht, status, resultaat, logboek };
inline constexpr std::array<BerichtNaam, 4> alleBerichtNamen{BerichtNaam::opdracht, BerichtNaam::status,
                                                             BerichtNaam::resultaat, BerichtNaam::logboek};
std::string_view rauw(BerichtNaam n);
template <> std::optional<BerichtNaam> uitRauw<BerichtNaam>(std::string_view r);

} // namespace zegwerk
