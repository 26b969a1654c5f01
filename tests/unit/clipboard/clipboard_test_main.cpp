// The clipboard needs a GUI application; without a display the offscreen platform gives one with
// an in-process clipboard. The GIF clipboard format exists once GIF is registered as a kind.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "gif/gif_kind.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    RegisterGIFKind();
    return RUN_ALL_TESTS();
}
