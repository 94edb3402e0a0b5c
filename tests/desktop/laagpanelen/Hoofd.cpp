// The main of the panel tests in the Wayland session without XWayland: one QApplication on the
// compositor; without that test-bed it runs on whatever display there is, and the tests skip.
#include <QApplication>

#include <gtest/gtest.h>

#include <dlfcn.h>

// Qt 6.4's Wayland connection leaves the objects of the compositor's globals behind at exit; libwayland
// has no frame pointers, so their stacks end in it and cannot be told apart by Qt's frames. The
// software GL driver is kept loaded so it can be named.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libwayland-client.so\nleak:swrast_dri.so\n";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
