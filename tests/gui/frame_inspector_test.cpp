// The frame inspector in the main window, offscreen: its command, its rows following playback and
// every step, a chosen row stepping to exactly the picture playback shows there, and the facts it
// gives for animations and stills.
#include <gtest/gtest.h>

#include <set>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "gif/gif_image.h"
#include "support/message_boxes.h"
#include "tests/gui/pixel_frames_gif.h"
#include "tests/gui/window_fixture.h"
#include "viewer/frame_inspector.h"
#include "viewer/frame_table_model.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/preferences_access.h"
#include "widgets/tag_action.h"

namespace {

class FrameInspectorTest : public TWindowFixture {
protected:
    TFrameInspector& Inspector() { return *window_->Inspector(); }
    QString Cell(int Row, int Column) {
        const TFrameTableModel& model = Inspector().Model();
        return model.data(model.index(Row, Column)).toString();
    }
    // The row the view has as its current one, which the user's keys move from.
    int ViewRow() { return Inspector().Table()->currentIndex().row(); }
    void ClickRow(int Row) {
        QTableView* table = Inspector().Table();
        const QModelIndex cell = Inspector().Model().index(Row, 0);
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    }
    std::pair<QRgb, QRgb> Pixels() {
        const QImage shown = window_->PicturePreview()->Overlay();
        EXPECT_FALSE(shown.isNull());
        return shown.isNull()
                   ? std::pair<QRgb, QRgb>{}
                   : std::pair{shown.pixel(0, 0) & 0xFFFFFF, shown.pixel(1, 0) & 0xFFFFFF};
    }
};

TEST_F(FrameInspectorTest, CtrlIAndTheFrameMenuShowAndHideThePanel) {
    EXPECT_EQ(window_->actionInspector->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    EXPECT_TRUE(window_->actionInspector->isCheckable());
    // The key belongs to no other command of the window.
    for (QAction* action : window_->actions()) {
        if (action == window_->actionInspector)
            continue;
        EXPECT_FALSE(action->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+I"))))
            << action->objectName().toStdString();
    }
    // Offered in the frame control button's drop-down menu, beside the frame steps.
    const auto* menu = qobject_cast<QMenu*>(window_->FrameItems[0]->parent());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(window_->actionInspector));

    // The window grows by the panel and shrinks back: the picture area keeps its width (the
    // panel narrow enough for the test screen to have the room).
    window_->SetInspectorWidth(200);
    const int pictureWidth = window_->PictureScrollBox()->width();
    const int windowWidth = window_->width();
    EXPECT_FALSE(Inspector().isVisible());
    window_->actionInspector->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window_->InspectorVisible());
    EXPECT_TRUE(Inspector().isVisible());
    EXPECT_TRUE(window_->actionInspector->isChecked());
    EXPECT_GT(window_->width(), windowWidth);
    EXPECT_NEAR(window_->PictureScrollBox()->width(), pictureWidth, 2);
    window_->actionInspector->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(window_->InspectorVisible());
    EXPECT_FALSE(Inspector().isVisible());
    EXPECT_FALSE(window_->actionInspector->isChecked());
    EXPECT_NEAR(window_->width(), windowWidth, 2);
    EXPECT_NEAR(window_->PictureScrollBox()->width(), pictureWidth, 2);
}

// Frames keep what they paint: after frame 0 red at the left; after 1 green at the right; after 2
// blue at the left. A row chosen by a click or the arrow keys shows what playback shows there.
TEST_F(FrameInspectorTest, ChoosingARowStepsThereExactly) {
    window_->SetBackColor(clWhite);
    window_->SetInspectorVisible(true);
    window_->OpenPicture(
        Write(QStringLiteral("steps.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}, {0, 0, 3}})));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    QApplication::processEvents();
    ASSERT_EQ(Inspector().Model().rowCount(), 3);
    EXPECT_EQ(Inspector().ShownRow(), 0);

    ClickRow(2);
    EXPECT_EQ(window_->ShownFrameIndex(), 2);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("3:3"));
    EXPECT_EQ(Pixels(), (std::pair<QRgb, QRgb>{0x0000FF, 0x00FF00}));
    EXPECT_EQ(Inspector().ShownRow(), 2);

    QTest::keyClick(Inspector().Table(), Qt::Key_Up);
    EXPECT_EQ(window_->ShownFrameIndex(), 1);
    EXPECT_EQ(Pixels(), (std::pair<QRgb, QRgb>{0xFF0000, 0x00FF00}));

    ClickRow(0);
    EXPECT_EQ(window_->ShownFrameIndex(), 0);
    EXPECT_EQ(Pixels(), (std::pair<QRgb, QRgb>{0xFF0000, 0xFFFFFF}));
    EXPECT_FALSE(window_->Playing());
}

// The marked row is the frame on screen after every step, stop and pause, and during playback
// (with the status bar hidden as well as shown); marking it never steps.
TEST_F(FrameInspectorTest, TheRowFollowsPlaybackAndEveryStep) {
    window_->SetInspectorVisible(true);
    window_->OpenPicture(Write(QStringLiteral("play.gif"),
                               MakeGif(3, 1, {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {0, 0, 2}})));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    const auto follows = [&] {
        return Inspector().ShownRow() == window_->ShownFrameIndex() &&
               ViewRow() == Inspector().ShownRow();
    };
    for (int tag : {4, 2, 3, 1}) {
        window_->menuControl(window_->FrameItems[static_cast<size_t>(tag - 1)]);
        EXPECT_TRUE(follows()) << "step " << tag << ": row " << Inspector().ShownRow() << ", frame "
                               << window_->ShownFrameIndex();
    }
    window_->menuControl(window_->FrameItems[3]);
    window_->actionStop->trigger();
    EXPECT_EQ(Inspector().ShownRow(), 0);

    for (const bool statusBar : {true, false}) {
        window_->SetStatusBarVisible(statusBar);
        std::set<int> rows;
        window_->actionStart->trigger();
        ASSERT_TRUE(window_->Playing());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                rows.insert(Inspector().ShownRow());
                return rows.size() == 4;
            },
            10000))
            << "status bar " << statusBar << ": rows met " << rows.size();
        window_->actionPause->trigger();
        // Paused, the row is the frame a step goes on from.
        EXPECT_TRUE(follows()) << "row " << Inspector().ShownRow() << ", frame "
                               << window_->ShownFrameIndex();
    }
}

TEST_F(FrameInspectorTest, FactsRowsAndHeldFrames) {
    window_->SetInspectorVisible(true);
    // Frame 2 paints frame 1's pixel again: held. The comment stands before frame 0.
    window_->OpenPicture(Write(
        QStringLiteral("facts.gif"),
        MakeGif(2, 1, {{0, 0, 1, "hi"}, {1, 0, 2, {}, 2, 5}, {1, 0, 2, {}, 1, 0}, {0, 0, 3}})));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    EXPECT_EQ(Inspector().Fact(QStringLiteral("Version")), QStringLiteral("89a"));
    EXPECT_EQ(Inspector().Fact(QStringLiteral("Screen")), QStringLiteral("2 \u00d7 1"));
    EXPECT_EQ(Inspector().Fact(QStringLiteral("GlobalTable")), QStringLiteral("4"));
    EXPECT_EQ(Inspector().Fact(QStringLiteral("Loop")), QStringLiteral("none"));
    EXPECT_EQ(Inspector().Fact(QStringLiteral("Frames")), QStringLiteral("4"));
    EXPECT_EQ(Inspector().Fact(QStringLiteral("Comments")), QStringLiteral("1"));
    EXPECT_FALSE(Inspector().Fact(QStringLiteral("FileSize")).isEmpty());
    EXPECT_TRUE(Inspector().Fact(QStringLiteral("PlayTime")).endsWith(QStringLiteral("(100 %)")));

    // Stored hundredths and played milliseconds: 1 and 0 are raised to 3 and 10 units of 12 ms.
    using C = TFrameTableModel;
    EXPECT_EQ(Cell(1, C::colDelay), QStringLiteral("5"));
    EXPECT_EQ(Cell(1, C::colPlayed), QStringLiteral("60"));
    EXPECT_EQ(Cell(0, C::colPlayed), QStringLiteral("36"));
    EXPECT_EQ(Cell(2, C::colPlayed), QStringLiteral("120"));
    EXPECT_EQ(Cell(1, C::colDisposal), QStringLiteral("background"));
    EXPECT_EQ(Cell(1, C::colRectangle), QStringLiteral("1,0 1\u00d71"));
    EXPECT_EQ(Cell(1, C::colColorTable), QStringLiteral("global"));
    // At another speed the played delays and the play time follow.
    window_->SetSpeedIndex(3);
    EXPECT_EQ(Cell(1, C::colPlayed), QStringLiteral("30"));
    EXPECT_TRUE(Inspector().Fact(QStringLiteral("PlayTime")).endsWith(QStringLiteral("(200 %)")));
    // With the browser timing a unit is 10 ms and a stored 0 or 1 plays as 10 units.
    window_->SetBrowserTiming(true);
    EXPECT_EQ(Cell(1, C::colPlayed), QStringLiteral("25"));
    EXPECT_EQ(Cell(2, C::colPlayed), QStringLiteral("50"));
    window_->SetBrowserTiming(false);
    EXPECT_EQ(Cell(1, C::colPlayed), QStringLiteral("30"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return Inspector().HeldFramesKnown(); }, 5000));
    // Frame 1 is cleared to the background after it, and frame 2 paints the same pixel again:
    // the picture after frame 2 is the one after frame 1, a held frame.
    EXPECT_EQ(Cell(0, C::colHeld), QString());
    EXPECT_EQ(Cell(1, C::colHeld), QString());
    EXPECT_EQ(Cell(2, C::colHeld), QStringLiteral("yes"));
    EXPECT_EQ(Cell(3, C::colHeld), QString());

    // A still: kind, size and depth; no rows.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString bitmap = dir_.filePath(QStringLiteral("p.bmp"));
    ASSERT_TRUE(image.save(bitmap, "BMP"));
    window_->OpenPicture(bitmap);
    ASSERT_EQ(window_->Kind(), pkBitmap);
    EXPECT_EQ(Inspector().Fact(QStringLiteral("Kind")), QStringLiteral("Bitmap"));
    EXPECT_EQ(Inspector().Fact(QStringLiteral("Size")), QStringLiteral("40 \u00d7 30 px"));
    EXPECT_FALSE(Inspector().Fact(QStringLiteral("Depth")).isEmpty());
    EXPECT_TRUE(Inspector().Fact(QStringLiteral("Frames")).isEmpty());
    EXPECT_EQ(Inspector().Model().rowCount(), 0);
    EXPECT_FALSE(Inspector().Table()->isVisible());

    window_->actionCloseFile->trigger();
    EXPECT_TRUE(Inspector().Facts().empty());
}

} // namespace
