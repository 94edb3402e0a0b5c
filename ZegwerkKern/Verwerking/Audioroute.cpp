/*
 * Supports a recorder when the audio route changes: invoerVerdwenen compares the input port names
 * of the old and new route, and logregel builds one line with the reason and the old and new
 * ports, each list joined by '+' or shown as 'geen' when empty.
 */
#include "Verwerking/Audioroute.h"

#include <algorithm>

namespace zegwerk::Audioroute {

namespace {

std::string poorten(const std::vector<std::string>& namen) {
    if (namen.empty()) return "geen";
    std::string uit;
    for (std::size_t i = 0; i < namen.size(); ++i) {
        if (i) uit += '+';
        uit += namen[i];
    }
    return uit;
}

} // namespace

bool invoerVerdwenen(const std::vector<std::string>& oud, const std::vector<std::string>& nieuw) {
    // With no old input there is nothing to lose, so the answer is false even when the new route
    // is empty too.
    if (oud.empty()) return false;
    // Port names compare exactly: a name that changed only in case is another port.
    return std::none_of(oud.begin(), oud.end(), [&](const std::string& n) {
        return std::find(nieuw.begin(), nieuw.end(), n) != nieuw.end();
    });
}

std::string logregel(std::string_view reden, const std::vector<std::string>& oudIn,
                     const std::vector<std::string>& oudUit, const std::vector<std::string>& nieuwIn,
                     const std::vector<std::string>& nieuwUit) {
    return "Audioroute gewijzigd (" + std::string(reden) + "): in " + poorten(oudIn) + " -> " +
           poorten(nieuwIn) + ", uit " + poorten(oudUit) + " -> " + poorten(nieuwUit);
}

} // namespace zegwerk::Audioroute
