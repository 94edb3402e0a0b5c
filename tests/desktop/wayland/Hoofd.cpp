// The Wayland tests need one QGuiApplication for their event loop; the routes under test keep their own
// connection to the compositor, so the application itself runs offscreen.
#include <QGuiApplication>

#include <gtest/gtest.h>

// The accessibility thread lives to the end of the process and may have a call to a program on the way
// when it ends; that call's bytes belong to the bus library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
