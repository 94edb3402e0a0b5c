// The main of the view test programs: they need one QApplication; without a display they run offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include <dlfcn.h>

// The software GL driver keeps a few bytes to the end and is unloaded before the leak check, which
// then cannot name it; kept loaded, it can be named and left out. Qt 6.4's Wayland connection leaves the
// objects of the compositor's globals behind at exit; libwayland has no frame pointers, so their stacks
// end in it and cannot be told apart by Qt's frames. Its pointer keeps one motion per pointer frame and
// drops an earlier one without freeing it; sway sends a motion without a frame whenever a surface under
// the cursor moves or changes size. On X11, Qt keeps the device of a pointer that XWayland adds while it
// runs (a test's own pointer joining the seat) to the end and past it.
extern "C" const char* __lsan_default_suppressions() {
#ifdef ZEGWERK_OP_WAYLAND
    return "leak:libwayland-client.so\nleak:swrast_dri.so\n"
           "leak:QtWaylandClient::QWaylandInputDevice::Pointer::pointer_motion\n";
#elif defined(ZEGWERK_OP_XWAYLAND)
    return "leak:swrast_dri.so\nleak:QXcbConnection::xi2SetupSlavePointerDevice\n";
#else
    return "leak:swrast_dri.so\n";
#endif
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time) needs no application, and no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The GL driver writes its shader cache on a thread of the lowest priority, and the application's
    // end waits for that thread to write all it was given: with every core busy, minutes after the last
    // test. The cache lives outside the test's home and is shared with every other run besides.
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
