// Which supported dictation languages apply, from the user's preferred languages.
#pragma once

#include <string>
#include <vector>

namespace zegwerk::Zegwerktalen {

extern const std::vector<std::string> ondersteund;
extern const std::vector<std::string> mistralOfficieel;

std::vector<std::string> ondersteundeVoorkeur(const std::vector<std::string>& voorkeur);
std::vector<std::string> spellingTalen(const std::vector<std::string>& voorkeur);
std::string toestelLocale(const std::vector<std::string>& voorkeur);

} // namespace zegwerk::Zegwerktalen
