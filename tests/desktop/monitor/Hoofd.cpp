// The monitor tests need an event loop for the listeners' sockets. Started with the relaunch flag, the
// program plays the new instance of a relaunch instead and ends.
#include "platform/Herstart.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().contains(QString::fromLatin1(zegwerk::app::herstartVlag)))
        return zegwerk::app::herstartAfronden(QCoreApplication::arguments(), 3000) ==
                       zegwerk::app::HerstartStap::doorgaan
                   ? 0
                   : 3;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
