// The main window's tests run offscreen with a QApplication; boxes answer themselves into a log.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/main_thread.h"
#include "viewer/picture_kinds.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelo"));
    SetMainThread();
    RegisterPictureKinds();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
