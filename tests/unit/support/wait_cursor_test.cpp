// The hourglass: shown while the guard lives once a window is on screen, left out before.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include "support/wait_cursor.h"

namespace {

TEST(WaitCursorTest, ShownOnlyOnceAWindowIsOnScreen) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        const TWaitCursor wait;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no window on screen yet";
    }
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    {
        const TWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
