// An animation opens with its first frame on screen before the rest is decoded. The decode is
// held after a chosen frame (TProgressiveDecode's frame hook), so that the test looks at the
// window while the worker waits, from the window's own event loop inside OpenPicture.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <semaphore>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "gif/gif_image.h"
#include "tests/gui/pixel_frames_gif.h"
#include "tests/gui/window_fixture.h"
#include "viewer/picture_control.h"
#include "viewer/picture_document.h"
#include "viewer/progressive_decode.h"
#include "widgets/tag_action.h"

namespace {

constexpr int Frames = 30;

// Frame k adds a red pixel at k: the picture after frame k has pixels 0..k red, the rest white.
QByteArray GrowingGif() {
    std::vector<TFrameSpec> frames;
    for (int i = 0; i < Frames; ++i)
        frames.emplace_back(i, 0, 1);
    return MakeGif(Frames, 1, frames);
}

class ProgressiveOpenTest : public TWindowFixture {
protected:
    void TearDown() override {
        TProgressiveDecode::SetFrameHook(nullptr);
        TWindowFixture::TearDown();
    }

    // The frame whose picture is on screen, told by the picture itself.
    int FrameOnScreen() {
        const QImage shown = window_->PicturePreview()->grab().toImage().copy(
            window_->PicturePreview()->PictureRect());
        int red = 0;
        while (red < shown.width() && (shown.pixel(red, 0) & 0xFFFFFF) == 0xFF0000)
            ++red;
        return red - 1;
    }

    // Opens Path with the decode held after each frame count in HoldAt, in turn; AtHold runs in
    // the window's event loop while it is held there, once the window has heard of that count.
    void OpenHeld(const QString& Path, const std::vector<int>& HoldAt,
                  const std::function<void(int Frames)>& AtHold) {
        std::counting_semaphore<> reached(0);
        std::counting_semaphore<> release(0);
        std::atomic<int> heldAt = 0;
        TProgressiveDecode::SetFrameHook([&](int Decoded) {
            for (const int hold : HoldAt)
                if (hold == Decoded) {
                    heldAt.store(Decoded);
                    reached.release();
                    release.acquire();
                }
        });
        size_t next = 0;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // A window that never hears of a held count fails the test rather than hang it.
            if (next < HoldAt.size() && waited.elapsed() > 20000) {
                ADD_FAILURE() << "the window never heard of " << HoldAt[next] << " frames";
                while (next++ < HoldAt.size())
                    release.release();
                return;
            }
            if (next == HoldAt.size() || heldAt.load() != HoldAt[next] ||
                window_->Document().FramesDecoded() != HoldAt[next])
                return;
            AtHold(HoldAt[next]);
            ++next;
            release.release();
        });
        poll.start();
        window_->OpenPicture(Path);
        poll.stop();
        TProgressiveDecode::SetFrameHook(nullptr);
    }
};

TEST_F(ProgressiveOpenTest, TheFirstFrameShowsWhileTheRestDecodesAndTheCounterGrows) {
    const QString path = Write(QStringLiteral("grow.gif"), GrowingGif());
    window_->OpenPicture(path);
    const QString finalInformation = window_->InformationTextShown();
    window_->OpenPicture(QString());

    std::vector<QString> counters;
    OpenHeld(path, {1, 6, 20}, [&](int Decoded) {
        SCOPED_TRACE(Decoded);
        EXPECT_TRUE(window_->Document().Loading());
        EXPECT_TRUE(window_->Document().ShowsFirstFrameEarly());
        EXPECT_EQ(window_->FileName(), path);
        EXPECT_EQ(FrameOnScreen(), 0);
        counters.push_back(window_->StatusPanelText(1));
        if (Decoded >= 2) {
            EXPECT_EQ(window_->InformationTextShown(), finalInformation);
            EXPECT_TRUE(window_->actionFrameControl->isEnabled());
        }
        // What copies or writes the whole GIF waits for all of it.
        EXPECT_FALSE(window_->actionCopyImage->isEnabled());
        EXPECT_FALSE(window_->actionSaveGif->isEnabled());
    });
    // One frame known is no animation yet: no counter.
    EXPECT_EQ(counters,
              (std::vector<QString>{QString(), QStringLiteral("1:6"), QStringLiteral("1:20")}));
    EXPECT_FALSE(window_->Document().ShowsFirstFrameEarly());
    EXPECT_EQ(window_->Kind(), pkAnimatedGif);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:30"));
    EXPECT_EQ(window_->InformationTextShown(), finalInformation);
    EXPECT_TRUE(window_->actionCopyImage->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(FrameOnScreen(), 0);
}

TEST_F(ProgressiveOpenTest, AStepToAFrameNotYetDecodedShowsThatFrameOnceItIsThere) {
    const QString path = Write(QStringLiteral("grow.gif"), GrowingGif());
    const auto item = [&](int Tag) { return window_->FrameItems[Tag - 1]; };
    const struct {
        const char* Name;
        std::vector<int> Tags; // frame steps taken while 8 frames are decoded
        int Expected;
    } cases[] = {
        {"next, next", {3, 3}, 2},
        {"beyond the frames decoded", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 12},
        {"last, then prior", {4, 2}, Frames - 2},
        {"last, then first", {4, 1, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        window_->OpenPicture(QString());
        OpenHeld(path, {8}, [&](int) {
            window_->PicturePreview()->setFocus();
            for (const int tag : c.Tags) {
                if (tag == 4)
                    QTest::keyClick(window_->PicturePreview(), Qt::Key_End);
                else
                    window_->menuControl(item(tag));
            }
            // Nothing but the first frame until the frame asked for is there.
            EXPECT_EQ(FrameOnScreen(), 0);
            EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:8"));
        });
        EXPECT_EQ(window_->ShownFrameIndex(), c.Expected);
        EXPECT_EQ(window_->StatusPanelText(1),
                  QStringLiteral("%1:%2").arg(c.Expected + 1).arg(Frames));
        QApplication::processEvents();
        EXPECT_EQ(FrameOnScreen(), c.Expected);
        EXPECT_FALSE(window_->Playing());
    }
}

TEST_F(ProgressiveOpenTest, PlayAskedForWhileDecodingPlaysOnceTheAnimationIsThere) {
    const QString path = Write(QStringLiteral("grow.gif"), GrowingGif());
    OpenHeld(path, {5}, [&](int) {
        EXPECT_TRUE(window_->actionStart->isEnabled());
        window_->actionStart->trigger();
        EXPECT_FALSE(window_->Playing());
    });
    EXPECT_TRUE(window_->Playing());
}

TEST_F(ProgressiveOpenTest, AFileCutHalfWayKeepsItsFramesAndWarning) {
    // Cut inside frame 16: the frames before it are kept, and the status line says why.
    const QByteArray whole = GrowingGif();
    const int frameBytes = (whole.size() - 25 - 1) / Frames;
    const QString path =
        Write(QStringLiteral("cut.gif"), whole.left(25 + (Frames / 2) * frameBytes - 3));
    OpenHeld(path, {4}, [&](int) {
        EXPECT_EQ(FrameOnScreen(), 0);
        EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:4"));
        EXPECT_FALSE(window_->StatusPanelText(0).contains(QStringLiteral("Premature")));
    });
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    EXPECT_EQ(window_->Gif()->FrameList().ItemCount(), Frames / 2);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:%1").arg(Frames / 2));
    EXPECT_TRUE(
        window_->StatusPanelText(0).contains(QStringLiteral("Warning: Premature end of data")))
        << window_->StatusPanelText(0).toStdString();
}

} // namespace
