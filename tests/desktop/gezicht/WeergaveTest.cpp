// Which GL renderers draw on the CPU, so the panels take Qt Quick's software renderer there.
#include "gezicht/Weergave.h"

#include <gtest/gtest.h>

using namespace zegwerk::app;

namespace {

TEST(Weergave, SoftwareRenderersHerkend) {
    struct Geval {
        const char* renderer;
        bool software;
    };
    const Geval gevallen[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"LLVMPIPE", true}, // case does not matter
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false}, // LLVM alone says nothing
        {"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
        {"virgl (Mesa)", false},
        {"", false},
    };
    for (const Geval& g : gevallen)
        EXPECT_EQ(isSoftwareRenderer(g.renderer), g.software) << g.renderer;
}

} // namespace
