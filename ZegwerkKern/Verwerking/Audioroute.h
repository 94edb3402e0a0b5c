// What a recorder needs when the audio route changes: whether its input has gone, and one log line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::Audioroute {

// True when there was an input and none of the old input ports is in the new route.
bool invoerVerdwenen(const std::vector<std::string>& oud, const std::vector<std::string>& nieuw);

std::string logregel(std::string_view reden, const std::vector<std::string>& oudIn,
                     const std::vector<std::string>& oudUit, const std::vector<std::string>& nieuwIn,
                     const std::vector<std::string>& nieuwUit);

} // namespace zegwerk::Audioroute
