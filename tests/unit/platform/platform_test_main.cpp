// The platform tests run with a QCoreApplication, as the program does, so that the Qt event loop
// is there to serve the main-thread queue.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
