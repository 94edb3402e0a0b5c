// Stand-ins for core records that are still being built elsewhere. Each one carries only what the
// desktop controller reads today; Kern.h points the desktop at the core's own type as soon as it is on
// main, after which the stand-in goes. Nothing here is used outside zegwerk::app.
#pragma once

#include "Basis/Tijd.h"
#include "Basis/Uuid.h"

#include <cstdint>
#include <set>
#include <string>

namespace zegwerk::app::voorlopig {

// One log-book line (shared defaults store).
struct LogRegel {
    enum class Bron { app, toetsenbord };
    Uuid id;
    Datum tijd;
    Bron bron = Bron::app;
    std::string tekst;
    friend bool operator==(const LogRegel&, const LogRegel&) = default;
};

// The consent to send audio and text; the desktop controller only holds it for now.
enum class ToestemmingsDoel { openAIRechtstreeks, mistralRechtstreeks, openAIViaServer, mistralViaServer };
struct CloudToestemming {
    int64_t versie = 0;
    Datum datum;
    std::set<ToestemmingsDoel> doelen;
    friend bool operator==(const CloudToestemming&, const CloudToestemming&) = default;
};

// The feedback page's title (feedback client).
namespace FeedbackTekst {
std::string titel();
}

} // namespace zegwerk::app::voorlopig
