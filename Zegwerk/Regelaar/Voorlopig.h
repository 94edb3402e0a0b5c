// Stand-ins for core records that are still being built elsewhere. Each one carries only what the
// desktop controller reads today; Kern.h points the desktop at the core's own type as soon as it is on
// main, after which the stand-in goes. Nothing here is used outside zegwerk::app.
#pragma once

#include <string>

namespace zegwerk::app::voorlopig {

// The feedback page's title (feedback client).
namespace FeedbackTekst {
std::string titel();
}

} // namespace zegwerk::app::voorlopig
