// TGIFImage::Optimize beside threads: it holds the painter lock while it works, and stops every
// painter, threaded ones too, before it changes the frames.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "gif/color/reduce_colors.h"
#include "gif/gif_image.h"
#include "gif/image_optimizer.h"
#include "platform/bitmap.h"
#include "platform/main_thread.h"
#include "platform/virtual_painter_clock.h"
#include "tests/unit/gif/optimize_images.h"

namespace {

TEST(Optimize, HoldsThePainterLockWhileItWorks) {
    TGIFImage image;
    Load(image, TwoFrames());
    std::future<int> other;
    bool blocked = false;
    image.OnProgress = [&](TObject*, TProgressStage Stage, uint8_t, bool, const TRect&,
                           const std::string&) {
        if (Stage != psRunning || other.valid())
            return;
        // Another thread asking the list has to wait until Optimize ends.
        other = std::async(std::launch::async, [&image] { return image.PainterList().Count(); });
        blocked = other.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
    };
    image.Optimize(ooAll, redNone, ditherNearest, 8);
    ASSERT_TRUE(other.valid());
    EXPECT_TRUE(blocked);
    EXPECT_EQ(other.get(), 0);
}

TEST(Optimize, StopsEveryPainterFirst) {
    std::vector<FrameSpec> frames{After(Pixels({0, 1}, 1), {"loop"}), Pixels({1, 0}, 1)};
    // Virtual time: the painter's frame delays take no real time, so the time limit below bounds
    // its hand-overs to the main thread alone.
    TVirtualPainterClock clock;
    TGIFImage image;
    Load(image, BuildGif(2, 1, 1, frames));
    image.SetPainterClock(&clock);
    TBitmap target(2, 1);
    TGIFPainter* slot = nullptr;
    bool painted = false;
    image.OnAfterFrame = [&](TObject*) { painted = true; };
    ASSERT_NE(image.CreatePainter(&slot, target.Canvas(),
                                  dfThreaded | dfAnimate | dfLoop | dfLoopForever, {0, 0, 2, 1}),
              nullptr);
    image.ResumeAllPainters();
    ASSERT_TRUE(ServeMainThreadUntil([&] { return painted; }, 10000));

    image.Optimize(ooCleanup, redNone, ditherNearest, 8);
    EXPECT_EQ(image.PainterList().Count(), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Describe(image)[1], "0,0 2x1 [0 1] t=- d=0 w=1 {loop control}");
    // A stopped painter's thread object is deleted by a later main-thread request.
    ServeMainThreadUntil([] { return false; }, 100);
}

} // namespace
