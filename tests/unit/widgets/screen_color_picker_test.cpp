// The colour of a screen pixel: read from the screen where it can be read, else a beep and a
// failure, never a colour made up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWidget>

#include "widgets/screen_color_picker.h"

namespace {

void Wait(int Ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < Ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(ScreenColorPicker, ReadsThePixelUnderAPointOnX11) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
    QWidget patch;
    patch.setWindowFlags(Qt::FramelessWindowHint);
    patch.setAutoFillBackground(true);
    QPalette colors = patch.palette();
    colors.setColor(QPalette::Window, QColor(0x12, 0xA4, 0x6C));
    patch.setPalette(colors);
    patch.setGeometry(100, 120, 80, 60);
    patch.show();
    Wait(500);

    TScreenColorPicker picker;
    QSignalSpy picked(&picker, &TScreenColorPicker::ColorPicked);
    QSignalSpy failed(&picker, &TScreenColorPicker::PickFailed);
    picker.Pick(patch.mapToGlobal(QPoint(40, 30)));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(picked.first().first().value<QColor>(), QColor(0x12, 0xA4, 0x6C));

    colors.setColor(QPalette::Window, QColor(0xF0, 0x20, 0x08));
    patch.setPalette(colors);
    Wait(300);
    EXPECT_EQ(TScreenColorPicker::GrabPixel(patch.mapToGlobal(QPoint(5, 5))),
              QColor(0xF0, 0x20, 0x08));
}

TEST(ScreenColorPicker, APointOffEveryScreenIsNotRead) {
    EXPECT_EQ(TScreenColorPicker::GrabPixel(QPoint(-50000, -50000)), std::nullopt);
}

TEST(ScreenColorPicker, WithoutAnAnswerItFailsOnce) {
    // Off every screen nothing can be grabbed; without a session bus (as in this test) the portal
    // cannot answer either, so the pick fails, once, at once.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "a session bus may carry a colour-picker portal";
    TScreenColorPicker picker;
    QSignalSpy picked(&picker, &TScreenColorPicker::ColorPicked);
    QSignalSpy failed(&picker, &TScreenColorPicker::PickFailed);
    picker.Pick(QPoint(-50000, -50000));
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(picker.Pending());
}

} // namespace
