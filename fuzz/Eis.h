// A broken rule in a fuzz target: only its name goes to the log; the input is in the crash file
// libFuzzer writes.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zegwerk::fuzz {

inline void eis(bool voorwaarde, const char* wat) {
    if (voorwaarde) return;
    std::fprintf(stderr, "geschonden: %s\n", wat);
    std::abort();
}

} // namespace zegwerk::fuzz
