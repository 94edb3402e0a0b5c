// How the process's heap gives memory back. A dictation's large temporary buffers (the recording, the
// request, the texts of a long transcript) come and go every time; by default glibc returns them to the
// system at each free and faults them in again at the next allocation, which can cost more than the work
// done with them.
#pragma once

#include <cstddef>

namespace zegwerk::geheugen {

// Once, at the start of the program, before other threads run: buffers up to 1 MiB stay in the heap and
// up to 4 MiB of free heap stays at its top. Nothing outside glibc.
void stelToewijzerIn();

// Hands free heap back to the system once more than `drempel` bytes of it are held. Walks every arena,
// so not for the main thread.
void geefTerugBoven(std::size_t drempel);

} // namespace zegwerk::geheugen
