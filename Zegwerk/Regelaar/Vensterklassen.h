// Application identity on Linux. A focused window names its program by the class of WM_CLASS, while the
// default per-application rows carry the identifiers those programs have elsewhere (the rows travel
// unchanged to other machines through the sync). One table maps the classes of the same programs to
// those rows' identifiers.
#pragma once

#include "Opslag/Instellingen.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::app {

// The default row's identifier for a window class (compared without case); none for other programs.
std::optional<std::string_view> standaardIdVoorKlasse(std::string_view klasse);

// The Linux programs whose windows a row's identifier matches through the table, by name, each once, in
// the table's order; empty for an identifier the table does not name.
std::vector<std::string> programmasVoorId(std::string_view id);

// The style for a window: a row listing the class itself wins; otherwise the default row the class maps
// to; otherwise the standard style.
Stijl stijlVoorVenster(const std::optional<std::string>& klasse, const ZegwerkInstellingen& instellingen);

} // namespace zegwerk::app
