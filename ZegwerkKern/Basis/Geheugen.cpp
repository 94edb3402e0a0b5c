/*
 * Sets glibc's allocator thresholds and trims free heap on request; with other C libraries both
 * functions do nothing.
 */
#include "Basis/Geheugen.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zegwerk::geheugen {

void stelToewijzerIn() {
#ifdef __GLIBC__
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}

void geefTerugBoven(std::size_t drempel) {
#ifdef __GLIBC__
    if (::mallinfo2().fordblks > drempel) ::malloc_trim(0);
#else
    (void)drempel;
#endif
}

} // namespace zegwerk::geheugen
