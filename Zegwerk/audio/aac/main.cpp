// The recording's AAC encoder as a process of its own: Zegwerk starts it for each m4a recording, so the
// codec libraries are loaded only while one is written.
#include "AudioSchrijver.h"

int main() {
    return zegwerk::aacKindHoofd();
}
