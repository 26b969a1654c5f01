// An animated WebP in the main window: it plays, pauses, steps both ways with the frame keys and
// the frame menu, counts its frames in the status bar, ends after the passes its file asks for,
// and says what it is in the information text. The file (tests/data/animated.webp) has six opaque
// 48 x 32 frames, each filled with its own colour, written by img2webp losslessly.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "tests/gui/window_fixture.h"
#include "viewer/picture_control.h"
#include "viewer/picture_document.h"
#include "widgets/tag_action.h"

namespace {

const QString AnimatedWebP = QStringLiteral(PELO_TEST_DATA_DIR "/animated.webp");

// Each frame's fill colour, read at a point no frame's black square covers.
constexpr QRgb FrameColors[] = {0xd02020, 0x20a040, 0x2050e0, 0xe0c020, 0x20c0c0, 0x8040c0};

class WebPAnimationTest : public TWindowFixture {
protected:
    // The colour at (2, 28) of the picture as the window shows it, copies it and saves it.
    QRgb ShownColor() const {
        const QImage shown = window_->ShownPicture();
        return shown.isNull() ? 0 : shown.pixel(2, 28) & 0xFFFFFF;
    }
    QString Counter() const { return window_->StatusPanelText(1); }
};

TEST_F(WebPAnimationTest, OpensAsAnAnimationWithItsFrameCount) {
    window_->OpenPicture(AnimatedWebP);
    ASSERT_NE(window_->Document().WebP(), nullptr);
    EXPECT_EQ(window_->Kind(), pkWebp);
    EXPECT_TRUE(window_->Animated());
    EXPECT_EQ(window_->Document().FrameCount(), 6);
    EXPECT_EQ(Counter(), QStringLiteral("1:6"));
    const QStringList lines = window_->InformationTextShown().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("WebP (48 x 32) px"));
    EXPECT_EQ(lines.value(1), QStringLiteral("6 frames"));
    EXPECT_EQ(lines.value(2), QStringLiteral("%1 Bytes").arg(QFile(AnimatedWebP).size()));
    for (QAction* control : {static_cast<QAction*>(window_->actionStart),
                             static_cast<QAction*>(window_->actionSpeedUp),
                             static_cast<QAction*>(window_->actionSlowDown)})
        EXPECT_TRUE(control->isEnabled()) << control->text().toStdString();
    EXPECT_EQ(ShownColor(), FrameColors[0]);
}

TEST_F(WebPAnimationTest, FrameKeysAndMenuStepToExactFramesBothWays) {
    window_->OpenPicture(AnimatedWebP);
    ASSERT_NE(window_->Document().WebP(), nullptr);
    window_->PicturePreview()->setFocus();
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Expected;
    } steps[] = {
        {Qt::Key_Right, Qt::ControlModifier, 1}, {Qt::Key_Right, Qt::ControlModifier, 2},
        {Qt::Key_End, Qt::NoModifier, 5},        {Qt::Key_Left, Qt::ControlModifier, 4},
        {Qt::Key_Left, Qt::ControlModifier, 3},  {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_End, Qt::NoModifier, 5},
    };
    for (const auto& step : steps) {
        QTest::keyClick(window_->PicturePreview(), step.Key, step.Modifiers);
        SCOPED_TRACE(step.Expected);
        EXPECT_EQ(window_->ShownFrameIndex(), step.Expected);
        EXPECT_EQ(Counter(), QStringLiteral("%1:6").arg(step.Expected + 1));
        EXPECT_EQ(ShownColor(), FrameColors[step.Expected]);
        EXPECT_EQ(window_->Document().PlaybackState(), TPlaybackState::Stepped);
    }
    // At the last frame only the steps back lead somewhere.
    window_->popupMenuControlPopup();
    EXPECT_TRUE(window_->FrameItems[0]->isEnabled());
    EXPECT_FALSE(window_->FrameItems[3]->isEnabled());
    window_->menuControl(window_->FrameItems[1]);
    EXPECT_EQ(Counter(), QStringLiteral("5:6"));
    EXPECT_FALSE(window_->Playing());

    // Stop shows the first frame as a still picture again.
    window_->actionStop->trigger();
    EXPECT_EQ(window_->Document().PlaybackState(), TPlaybackState::Still);
    EXPECT_EQ(Counter(), QStringLiteral("1:6"));
    EXPECT_EQ(ShownColor(), FrameColors[0]);
}

TEST_F(WebPAnimationTest, PlaysPausesAndGoesOnFromASteppedFrame) {
    window_->OpenPicture(AnimatedWebP);
    ASSERT_NE(window_->Document().WebP(), nullptr);
    window_->actionStart->trigger();
    ASSERT_TRUE(window_->Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 2; }, 5000));

    window_->actionPause->trigger();
    EXPECT_EQ(window_->Document().PlaybackState(), TPlaybackState::Paused);
    const int paused = window_->ShownFrameIndex();
    EXPECT_EQ(Counter(), QStringLiteral("%1:6").arg(paused + 1));
    QTest::qWait(400);
    EXPECT_EQ(window_->ShownFrameIndex(), paused);
    EXPECT_EQ(ShownColor(), FrameColors[paused]);

    // A step while playing plays on from the frame stepped to.
    window_->actionStart->trigger();
    window_->menuControl(window_->FrameItems[3]);
    EXPECT_EQ(window_->ShownFrameIndex(), 5);
    EXPECT_EQ(Counter(), QStringLiteral("6:6"));
    EXPECT_TRUE(window_->Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 1; }, 5000));
    EXPECT_EQ(ShownColor(), FrameColors[1]);
    EXPECT_EQ(Counter(), QStringLiteral("2:6"));
}

TEST_F(WebPAnimationTest, ALoopCountOfOneRestsAtTheLastFrameAfterOnePass) {
    QFile source(AnimatedWebP);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // The ANIM chunk: its tag, size, background colour, then the loop count (16 bits).
    const qsizetype anim = bytes.indexOf("ANIM");
    ASSERT_GT(anim, 0);
    bytes[anim + 12] = 1;
    bytes[anim + 13] = 0;
    const QString path = dir_.filePath(QStringLiteral("once.webp"));
    QFile once(path);
    ASSERT_TRUE(once.open(QIODevice::WriteOnly));
    once.write(bytes);
    once.close();

    window_->OpenPicture(path);
    ASSERT_NE(window_->Document().WebP(), nullptr);
    window_->actionStart->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->Playing(); }, 5000));
    EXPECT_EQ(window_->Document().PlaybackState(), TPlaybackState::Paused);
    EXPECT_EQ(window_->ShownFrameIndex(), 5);
    EXPECT_EQ(Counter(), QStringLiteral("6:6"));

    // Playing again plays the pass again.
    window_->actionStart->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 1; }, 5000));
}

} // namespace
