// Widgets need a QApplication; without a display the tests run offscreen.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelo"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
