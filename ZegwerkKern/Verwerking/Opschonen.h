// The clean-up prompt: the fixed Dutch instructions for the chat model and the two messages of a
// clean-up request.
#pragma once

#include "Opslag/Instellingen.h"
#include "Opslag/Stijlen.h"

#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::Opschoonprompt {

// Rules 1 to 8.
extern const std::string_view basis;
// Rules 1 to 8 with rule 5 pointing at rule 10.
const std::string& basisStrak();
// Rule 9 with spoken commands on, and off.
extern const std::string_view opdrachtRegel;
extern const std::string_view geenOpdrachtRegel;
// Rule 10, only at level `strak`.
extern const std::string_view strakRegel;
// `basis` followed by `opdrachtRegel`.
const std::string& systeem();

std::string systeemBericht(const std::vector<std::string>& woorden, Stijl stijl, bool spraakopdrachten,
                           const std::vector<std::string>& voorbeelden, Opschoonniveau niveau);
// The transcript between the tags, each tag on its own line; nothing inside is escaped.
std::string gebruikersBericht(std::string_view transcript);

} // namespace zegwerk::Opschoonprompt
