// Metafiles are drawn with Qt's SVG renderer, which needs a GUI application for its fonts;
// without a display the offscreen platform gives one.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/pictures/metafile_converter.h"
#include "viewer/picture_kinds.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    SetMetafileHelper(PELO_METAFILE_HELPER);
    RegisterPictureKinds();
    return RUN_ALL_TESTS();
}
