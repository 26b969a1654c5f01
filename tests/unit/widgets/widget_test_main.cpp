// The widgets' tests need a GUI application: offscreen, or on the X server DISPLAY names when
// QT_QPA_PLATFORM is xcb (the screen colour pick reads the screen there).
#include <gtest/gtest.h>

#include <QApplication>

#include "viewer/picture_kinds.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // The open dialog's preview loads pictures by their extension, as the viewer does.
    RegisterPictureKinds();
    return RUN_ALL_TESTS();
}
