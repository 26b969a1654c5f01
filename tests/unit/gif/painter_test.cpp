// The animation painter: timing, passes, frame choice and disposal, synchronous against virtual
// time, and threaded against a running Qt event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/main_thread.h"
#include "platform/stream.h"
#include "platform/virtual_painter_clock.h"
#include "tests/support/gif_builder.h"

namespace {

// One frame of a test animation. Pixels are indices into the 4-entry global table.
struct FrameSpec {
    int Delay = -1; // no graphic control extension when negative
    int Disposal = 0;
    std::optional<uint16_t> LoopCount; // a loop extension before the frame
    int Left = 0, Top = 0, Width = 2, Height = 1;
    std::vector<uint8_t> Pixels = {1, 1};
    int Transparent = -1;
};

// A 2 x 1 logical screen with a 4-entry global table (colour i is TestColor(i)).
void LoadAnimation(TGIFImage& Image, const std::vector<FrameSpec>& Frames) {
    GifBuilder gif;
    gif.Signature().Screen(2, 1, 2);
    for (const FrameSpec& f : Frames) {
        if (f.LoopCount)
            gif.Application("NETSCAPE2.0", {{1, static_cast<uint8_t>(*f.LoopCount & 0xFF),
                                             static_cast<uint8_t>(*f.LoopCount >> 8)}});
        if (f.Delay >= 0 || f.Transparent >= 0)
            gif.GraphicControl(
                static_cast<uint8_t>((f.Disposal << 2) | (f.Transparent >= 0 ? 1 : 0)),
                static_cast<uint16_t>(std::max(f.Delay, 0)),
                static_cast<uint8_t>(std::max(f.Transparent, 0)));
        gif.Image(static_cast<uint16_t>(f.Left), static_cast<uint16_t>(f.Top),
                  static_cast<uint16_t>(f.Width), static_cast<uint16_t>(f.Height), f.Pixels);
    }
    const std::vector<uint8_t> bytes = gif.Trailer().Bytes();
    TMemoryStream stream(bytes);
    Image.LoadFromStream(stream);
}

std::vector<FrameSpec> Frames(int Count, int Delay = 5) {
    std::vector<FrameSpec> frames(static_cast<size_t>(Count));
    for (FrameSpec& f : frames)
        f.Delay = Delay;
    return frames;
}

// Plays an image with a synchronous painter against virtual time and records what it reports.
struct Playback {
    TGIFImage Image;
    TVirtualPainterClock Clock;
    TBitmap Target{2, 1};
    std::vector<std::string> Events;
    std::vector<int> Shown;          // CurrentFrame at each OnAfterFrame
    std::vector<int64_t> Waits;      // LastWait at each OnBeforeFrame
    std::vector<uint64_t> PaintedAt; // virtual time of each OnAfterFrame
    // Called at every OnAfterFrame with the painter and the number of frames shown so far.
    std::function<void(TGIFPainter&, size_t)> AfterFrame;

    explicit Playback(const std::vector<FrameSpec>& Spec) {
        LoadAnimation(Image, Spec);
        Image.SetPainterClock(&Clock);
        Target.Canvas().Brush().Color = clBlack;
        Target.Canvas().FillRect({0, 0, 2, 1});
        Image.OnAnimationStart = [this](TObject*) { Events.push_back("start"); };
        Image.OnLoopPass = [this](TObject*) { Events.push_back("pass"); };
        Image.OnAnimationEnd = [this](TObject* Sender) {
            Events.push_back("end " + std::to_string(Painter(Sender).CurrentFrame()));
        };
        Image.OnBeforeFrame = [this](TObject* Sender) {
            Waits.push_back(Painter(Sender).LastWait());
        };
        Image.OnAfterFrame = [this](TObject* Sender) {
            Shown.push_back(Painter(Sender).CurrentFrame());
            PaintedAt.push_back(Clock.Tick());
            if (AfterFrame)
                AfterFrame(Painter(Sender), Shown.size());
        };
    }
    static TGIFPainter& Painter(TObject* Sender) { return *static_cast<TGIFPainter*>(Sender); }

    void Play(TGIFDrawFlags Flags, int Speed = 100) {
        Image.SetPlaybackSpeed(Speed);
        TGIFPainter* slot = nullptr;
        EXPECT_EQ(Image.CreatePainter(&slot, Target.Canvas(), Flags, {0, 0, 2, 1}), nullptr);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(Image.PainterList().Count(), 0);
    }
};

TEST(Painter, WaitsScaleTheFrameDelayBySpeed) {
    // The wait before frame i comes from frame i - 1's delay; the first frame of a synchronous
    // run waits one unit. No control extension and delay 0 mean 10 units, 1 to 3 mean 3, and a
    // synchronous run cuts 5000 to 1000.
    std::vector<FrameSpec> spec = Frames(8);
    const int delays[] = {-1, 0, 1, 2, 3, 50, 5000, 7};
    for (size_t i = 0; i < spec.size(); ++i)
        spec[i].Delay = delays[i];
    const std::vector<int> units = {1, 10, 10, 3, 3, 3, 50, 1000};
    for (const int speed : {25, 100, 200}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        Playback playback(spec);
        playback.Play(dfAnimate, speed);
        std::vector<int64_t> expected;
        int64_t total = 0;
        for (const int u : units) {
            expected.push_back((int64_t{u} * 12 * 100 + speed / 2) / speed);
            total += expected.back();
        }
        EXPECT_EQ(playback.Waits, expected);
        // The painter really waited that long, in slices that sum up exactly.
        EXPECT_EQ(playback.PaintedAt.back(), static_cast<uint64_t>(total));
    }
}

TEST(Painter, ClassicAndBrowserTimingTables) {
    // Classic: 12 ms units, no extension or 0 play as 10 units, 1 and 2 as 3. Browser: 10 ms
    // units, no extension, 0 and 1 play as 10 units, 2 and up as stored.
    const int delays[] = {-1, 0, 1, 2, 4, 10};
    struct TCase {
        bool Browser;
        std::vector<int64_t> Waits; // before frames 1..6, after the first frame's one unit
    };
    const TCase cases[] = {
        {false, {120, 120, 36, 36, 48, 120}},
        {true, {100, 100, 100, 20, 40, 100}},
    };
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(testCase.Browser ? "browser" : "classic");
        std::vector<FrameSpec> spec = Frames(7);
        for (size_t i = 0; i < std::size(delays); ++i)
            spec[i].Delay = delays[i];
        Playback playback(spec);
        playback.Image.SetBrowserTiming(testCase.Browser);
        playback.Play(dfAnimate);
        ASSERT_EQ(playback.Waits.size(), 7u);
        EXPECT_EQ(std::vector<int64_t>(playback.Waits.begin() + 1, playback.Waits.end()),
                  testCase.Waits);
    }
}

TEST(Painter, BrowserTimingSwitchedWhilePlayingTimesTheFollowingFrames) {
    // Switched once the second frame shows: the wait before the third, and every one after, is
    // counted in 10 ms units with 0 as 100 ms; the wait before the second kept 12 ms units.
    std::vector<FrameSpec> spec = Frames(6, 4);
    spec[4].Delay = 0;
    Playback playback(spec);
    playback.AfterFrame = [](TGIFPainter& Painter, size_t Shown) {
        if (Shown == 2)
            Painter.SetBrowserTiming(true);
    };
    playback.Play(dfAnimate);
    ASSERT_EQ(playback.Waits.size(), 6u);
    EXPECT_EQ(std::vector<int64_t>(playback.Waits.begin() + 1, playback.Waits.end()),
              (std::vector<int64_t>{48, 40, 40, 40, 100}));
}

TEST(Painter, FramesKeepTheirRateWhilePaintingTakesTime) {
    // A minute of a 4/100 s animation in which every frame takes 7 ms to paint, with one stall
    // of half a second: each frame is due a whole delay after the one before it, counted from
    // the run's start, so the painting time does not slow the rate; after the stall the next
    // frame comes at once and the rate goes on from there, without a burst of frames.
    for (const bool browser : {false, true}) {
        SCOPED_TRACE(browser ? "browser" : "classic");
        const int64_t delay = browser ? 40 : 48;
        const size_t frames = static_cast<size_t>(60000 / delay);
        const size_t stalled = frames / 2;
        Playback playback(Frames(2, 4));
        playback.Image.SetBrowserTiming(browser);
        playback.AfterFrame = [&](TGIFPainter& Painter, size_t Shown) {
            playback.Clock.Advance(Shown == stalled ? 500 : 7);
            if (Shown == frames)
                Painter.Stop();
        };
        playback.Play(dfAnimate | dfLoop | dfLoopForever);
        ASSERT_EQ(playback.PaintedAt.size(), frames);
        for (size_t i = 1; i < frames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const int64_t gap =
                static_cast<int64_t>(playback.PaintedAt[i] - playback.PaintedAt[i - 1]);
            // A synchronous wait lasts at least 1 ms: the frame after the stall comes 1 ms late
            // and the next one on time again.
            const int64_t expected = i == stalled ? 501 : (i == stalled + 1 ? delay - 1 : delay);
            ASSERT_EQ(gap, expected);
        }
    }
}

TEST(Painter, SynchronousWaitsSleepInSlicesAndServeMessages) {
    Playback playback(Frames(2, 50)); // 600 ms before the second frame
    playback.Play(dfAnimate);
    // 12 ms for the first frame, then six slices of 100 ms.
    EXPECT_EQ(playback.Clock.ProcessMessagesCount(), 1 + 6);
}

TEST(Painter, PassesFollowFlagsAndLoopExtension) {
    struct Case {
        const char* Name;
        TGIFDrawFlags Flags;
        std::optional<uint16_t> LoopCount;
        int LoopFrame;  // frame carrying the loop extension
        int EmptyFrame; // frame made empty, or -1
        std::vector<int> Shown;
        int Passes;
    };
    const TGIFDrawFlags loop = dfAnimate | dfLoop;
    const std::vector<Case> cases = {
        {"no animation", 0, 3, 0, -1, {0}, 1},
        {"animation without dfLoop", dfAnimate, 3, 0, -1, {0, 1, 2}, 1},
        {"no loop extension", loop, std::nullopt, 0, -1, {0, 1, 2}, 1},
        {"three passes", loop, 3, 0, -1, {0, 1, 2, 0, 1, 2, 0, 1, 2}, 3},
        {"count 0, synchronous", loop, 0, 0, -1, {0, 1, 2}, 1},
        {"later passes start at the extension", loop, 2, 1, -1, {0, 1, 2, 1, 2}, 2},
        {"an empty frame ends every pass", loop, 2, 0, 2, {0, 1, 0, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<FrameSpec> spec = Frames(3);
        spec[static_cast<size_t>(c.LoopFrame)].LoopCount = c.LoopCount;
        Playback playback(spec);
        if (c.EmptyFrame >= 0)
            playback.Image.FrameList().Frame(c.EmptyFrame).FreePixels();
        playback.Play(c.Flags);
        EXPECT_EQ(playback.Shown, c.Shown);
        EXPECT_EQ(playback.Events.front(), "start");
        EXPECT_EQ(playback.Events.back(), "end -1");
        const auto passes = std::count(playback.Events.begin(), playback.Events.end(), "pass");
        EXPECT_EQ(passes, c.Passes - 1);
    }
}

TEST(Painter, LoopForeverRepeatsUntilStoppedAndStopSuppressesTheEnd) {
    for (const uint16_t count : {0, 3}) {
        Playback playback([&] {
            std::vector<FrameSpec> spec = Frames(2);
            spec[0].LoopCount = count;
            return spec;
        }());
        playback.AfterFrame = [](TGIFPainter& Painter, size_t Shown) {
            if (Shown == 11)
                Painter.Stop();
        };
        playback.Play(dfAnimate | dfLoop | dfLoopForever);
        EXPECT_EQ(playback.Shown.size(), 11u);
        EXPECT_EQ(playback.Shown.back(), 0);
        EXPECT_EQ(std::count(playback.Events.begin(), playback.Events.end(), "end -1"), 0);
    }
}

TEST(Painter, StopDuringAWaitEndsTheRunAtOnce) {
    Playback playback(Frames(3, 100)); // 1200 ms between frames
    playback.Clock.At(500, [&] { playback.Image.StopAllPainters(); });
    playback.Play(dfAnimate);
    EXPECT_EQ(playback.Shown, std::vector<int>{0});
    EXPECT_EQ(playback.Events, std::vector<std::string>{"start"});
    EXPECT_LT(playback.Clock.Tick(), 600u);
}

TEST(Painter, AFrameChosenDuringOnAfterFrameComesNext) {
    Playback playback(Frames(4));
    playback.AfterFrame = [](TGIFPainter& Painter, size_t Shown) {
        if (Shown == 1)
            Painter.SetCurrentFrame(2);
        if (Shown == 2) {
            Painter.SetCurrentFrame(4);  // outside the list: ignored
            Painter.SetCurrentFrame(-1); // likewise
        }
    };
    playback.Play(dfAnimate);
    EXPECT_EQ(playback.Shown, (std::vector<int>{0, 2, 3}));
}

TEST(Painter, WhileWaitingTheTargetHoldsTheFramePaintedLastNotTheOneAnnounced) {
    // Two passes of three frames. Before each frame is painted the painter already names it as
    // its current frame; the target still holds the frame before it, the last one of the
    // previous pass at the start of a pass, and nothing before the first.
    std::vector<FrameSpec> spec = Frames(3);
    spec[0].LoopCount = 2;
    Playback playback(spec);
    std::vector<std::pair<int, int>> announced; // (CurrentFrame, PaintedFrame) before each frame
    playback.Image.OnBeforeFrame = [&](TObject* Sender) {
        const TGIFPainter& painter = Playback::Painter(Sender);
        announced.emplace_back(painter.CurrentFrame(), painter.PaintedFrame());
    };
    playback.Play(dfAnimate | dfLoop);
    EXPECT_EQ(announced,
              (std::vector<std::pair<int, int>>{{0, -1}, {1, 0}, {2, 1}, {0, 2}, {1, 0}, {2, 1}}));
}

TEST(Painter, SpeedChangeWithoutWakeEventRestartsTheRun) {
    Playback playback(Frames(3));
    playback.AfterFrame = [](TGIFPainter& Painter, size_t Shown) {
        if (Shown == 2) {
            Painter.SetPlaybackSpeed(2000);
            EXPECT_EQ(Painter.PlaybackSpeed(), 1000);
        }
    };
    playback.Play(dfAnimate);
    EXPECT_EQ(playback.Shown, (std::vector<int>{0, 1, 0, 1, 2}));
    EXPECT_EQ(std::count(playback.Events.begin(), playback.Events.end(), "start"), 2);
    // A restart begins with fresh run variables: one unit before the first frame again. At
    // 1000 %, 12 ms become 1 ms (rounded) and 5 units 6 ms.
    EXPECT_EQ(playback.Waits, (std::vector<int64_t>{12, 60, 1, 6, 6}));
}

// A frame of delay 1 over Width pixels from Left, all of colour Index.
FrameSpec Area(int Left, int Width, uint8_t Index, int Disposal) {
    FrameSpec f;
    f.Delay = 1;
    f.Disposal = Disposal;
    f.Left = Left;
    f.Width = Width;
    f.Pixels.assign(static_cast<size_t>(Width), Index);
    return f;
}

// Pixels of the 2 x 1 target after each frame.
std::vector<std::vector<TColor>> PlayDisposal(const std::vector<FrameSpec>& Spec,
                                              TGIFDrawFlags Flags, TColor Fill) {
    Playback playback(Spec);
    playback.Image.SetFillColor(Fill);
    std::vector<std::vector<TColor>> after;
    playback.AfterFrame = [&](TGIFPainter&, size_t) {
        after.push_back({playback.Target.PixelColor(0, 0), playback.Target.PixelColor(1, 0)});
    };
    playback.Play(Flags);
    return after;
}

TEST(Painter, DisposalCodesShapeWhatTheNextFrameIsLaidOn) {
    const TColor fill = RGBToColor(0, 0, 200);
    const TColor behind = clBlack; // what the target showed before the painter started
    const FrameSpec left = Area(0, 1, 2, 2);
    const FrameSpec right = Area(1, 1, 3, 1);
    // Code 2: after display the area returns to what was behind the picture, or to the fill
    // colour when frames are drawn opaque.
    EXPECT_EQ(PlayDisposal({left, right}, dfAnimate | dfTransparent, fill)[1],
              (std::vector<TColor>{behind, TestColor(3)}));
    EXPECT_EQ(PlayDisposal({left, right}, dfAnimate, fill)[1],
              (std::vector<TColor>{fill, TestColor(3)}));

    // Code 3 after code 1: drawn straight onto the target, then replaced by the composed
    // picture when the next frame is copied from the buffer.
    const FrameSpec whole = Area(0, 2, 1, 1);
    const FrameSpec previous = Area(0, 1, 2, 3);
    const auto after = PlayDisposal({whole, previous, right}, dfAnimate, fill);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1], (std::vector<TColor>{TestColor(2), TestColor(1)}));
    EXPECT_EQ(after[2], (std::vector<TColor>{TestColor(1), TestColor(3)}));
}

TEST(Painter, BuffersExistOnlyForCodesTwoAndThreeOrClearOnLoop) {
    struct Case {
        int Disposal;
        TGIFDrawFlags Flags;
        bool Compose;
        bool Snapshot;
    };
    const Case cases[] = {{1, dfAnimate | dfTransparent, false, false},
                          {0, dfAnimate | dfClearOnLoop, true, false},
                          {2, dfAnimate, true, false},
                          {2, dfAnimate | dfTransparent, true, true},
                          {3, dfAnimate | dfTransparent, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Disposal);
        std::vector<FrameSpec> spec = Frames(2);
        spec[1].Disposal = c.Disposal;
        Playback playback(spec);
        playback.AfterFrame = [&](TGIFPainter& Painter, size_t) {
            EXPECT_EQ(Painter.ComposeBuffer() != nullptr, c.Compose);
            EXPECT_EQ(Painter.ScratchBuffer() != nullptr, c.Compose);
            EXPECT_EQ(Painter.BackgroundSnapshot() != nullptr, c.Snapshot);
        };
        playback.Play(c.Flags);
        EXPECT_EQ(playback.Shown.size(), 2u);
    }
}

TEST(Painter, AnErrorDuringTheRunLeavesDraw) {
    Playback playback(Frames(2));
    playback.AfterFrame = [](TGIFPainter&, size_t) { throw EInvalidGraphic("broken handler"); };
    playback.Image.SetDrawFlags(dfAnimate);
    try {
        playback.Image.Draw(playback.Target.Canvas(), {0, 0, 2, 1});
        FAIL() << "no error";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "broken handler");
    }
    EXPECT_EQ(playback.Shown.size(), 1u);
    EXPECT_EQ(playback.Image.PainterList().Count(), 0);
}

// Threaded painters against the running event loop of the test program.
struct ThreadedPlayback {
    TGIFImage Image;
    TBitmap Target{2, 1};
    std::vector<int> Shown;
    bool OffMainThread = false;
    bool Ended = false;

    explicit ThreadedPlayback(const std::vector<FrameSpec>& Spec) {
        LoadAnimation(Image, Spec);
        const auto check = [this] { OffMainThread |= !IsMainThread(); };
        Image.OnAnimationStart = [check](TObject*) { check(); };
        Image.OnBeforeFrame = [check](TObject*) { check(); };
        Image.OnAfterFrame = [this, check](TObject* Sender) {
            check();
            Shown.push_back(static_cast<TGIFPainter*>(Sender)->CurrentFrame());
        };
        Image.OnAnimationEnd = [this, check](TObject*) {
            check();
            Ended = true;
        };
    }
    TGIFPainter* Start(TGIFDrawFlags Flags, TGIFPainter** Slot) {
        TGIFPainter* painter = Image.CreatePainter(Slot, Target.Canvas(), Flags, {0, 0, 2, 1});
        Image.ResumeAllPainters();
        return painter;
    }
    // Runs the event loop until Done or 10 s have passed.
    static bool RunLoopUntil(const std::function<bool()>& Done) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (Done())
                QCoreApplication::quit();
        });
        QTimer::singleShot(10000, [] { QCoreApplication::quit(); });
        poll.start(1);
        QCoreApplication::exec();
        return Done();
    }
};

// A stopped or finished painter leaves its image at once, but its thread object is deleted by a
// later main-thread request; serving the queue a little longer lets that happen before the program
// ends.
void LetStoppedPaintersEnd() {
    ServeMainThreadUntil([] { return false; }, 100);
}

TEST(ThreadedPainter, EventsArriveOnTheMainThreadAndThePainterFreesItself) {
    // Virtual time: the loop's time limit bounds the hand-overs to the main thread alone, not the
    // frames' delays.
    TVirtualPainterClock clock;
    ThreadedPlayback playback(Frames(3, 1));
    playback.Image.SetPainterClock(&clock);
    TGIFPainter* slot = nullptr;
    TGIFPainter* painter = playback.Start(dfThreaded | dfAnimate, &slot);
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(slot, painter);
    ASSERT_TRUE(ThreadedPlayback::RunLoopUntil(
        [&] { return playback.Ended && playback.Image.PainterList().Count() == 0; }));
    EXPECT_EQ(playback.Shown, (std::vector<int>{0, 1, 2}));
    // Two waits of 3 units (delay 1) before the second and the third frame.
    EXPECT_EQ(clock.Tick(), 72u);
    EXPECT_FALSE(playback.OffMainThread);
    EXPECT_EQ(slot, nullptr);
    LetStoppedPaintersEnd();
}

TEST(ThreadedPainter, StoppingFromAMainThreadWaitDoesNotDeadlock) {
    // Endless at loop count 0 when threaded; the image's stop waits while the painter is blocked
    // in a main-thread step, so the wait must serve the steps. Under virtual time the painter
    // spends its run in those steps, and the time limit bounds them alone.
    std::vector<FrameSpec> spec = Frames(2, 1);
    spec[0].LoopCount = 0;
    TVirtualPainterClock clock;
    ThreadedPlayback playback(spec);
    playback.Image.SetPainterClock(&clock);
    TGIFPainter* slot = nullptr;
    playback.Start(dfThreaded | dfAnimate | dfLoop, &slot);
    ASSERT_TRUE(ThreadedPlayback::RunLoopUntil([&] { return playback.Shown.size() >= 5; }));
    playback.Image.StopAllPainters();
    EXPECT_EQ(playback.Image.PainterList().Count(), 0);
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(playback.Ended); // Stop suppresses OnAnimationEnd
    LetStoppedPaintersEnd();
}

TEST(ThreadedPainter, PausedPainterShowsTheChosenFrameOnResume) {
    // At speed 0 a threaded painter holds the current frame until the speed changes.
    ThreadedPlayback playback(Frames(5, 1));
    TVirtualPainterClock clock;
    playback.Image.SetPainterClock(&clock);
    playback.Image.SetPlaybackSpeed(0);
    TGIFPainter* slot = nullptr;
    TGIFPainter* painter = playback.Start(dfThreaded | dfAnimate, &slot);
    ASSERT_TRUE(ServeMainThreadUntil([&] { return !playback.Shown.empty(); }, 10000));

    playback.Image.PauseAllPainters();
    painter->SetPlaybackSpeed(100); // ends the endless wait; the painter holds after it
    painter->SetCurrentFrame(3);
    EXPECT_FALSE(ServeMainThreadUntil([&] { return playback.Shown.size() > 1; }, 200));
    playback.Image.ResumeAllPainters();
    ASSERT_TRUE(ThreadedPlayback::RunLoopUntil(
        [&] { return playback.Ended && playback.Image.PainterList().Count() == 0; }));
    EXPECT_EQ(playback.Shown, (std::vector<int>{0, 3, 4}));
    EXPECT_FALSE(playback.OffMainThread);
    LetStoppedPaintersEnd();
}

TEST(ThreadedPainter, LongDelaysAreNotCutWhenThreaded) {
    std::vector<FrameSpec> spec = Frames(2, 5000);
    ThreadedPlayback playback(spec);
    TVirtualPainterClock clock;
    playback.Image.SetPainterClock(&clock);
    std::vector<int64_t> waits;
    playback.Image.OnBeforeFrame = [&](TObject* Sender) {
        waits.push_back(static_cast<TGIFPainter*>(Sender)->LastWait());
    };
    TGIFPainter* slot = nullptr;
    playback.Start(dfThreaded | dfAnimate, &slot);
    ASSERT_TRUE(ThreadedPlayback::RunLoopUntil(
        [&] { return playback.Ended && playback.Image.PainterList().Count() == 0; }));
    EXPECT_EQ(waits, (std::vector<int64_t>{0, 60000}));
    EXPECT_EQ(clock.Tick(), 60000u);
    LetStoppedPaintersEnd();
}

TEST(ThreadedPainter, AnimatedDrawShowsTheFirstFrameAndKeepsTheComposite) {
    ThreadedPlayback playback(Frames(3, 1));
    playback.Image.SetDrawFlags(dfThreaded | dfAnimate | dfLoop | dfLoopForever);
    TBitmap screen(2, 1);
    playback.Image.Draw(screen.Canvas(), {0, 0, 2, 1});
    ASSERT_NE(playback.Image.CompositeBitmap(), nullptr);
    ASSERT_NE(playback.Image.ViewPainter(), nullptr);
    EXPECT_EQ(screen.PixelColor(0, 0), TestColor(1));
    playback.Image.StopViewPainter();
    EXPECT_EQ(playback.Image.ViewPainter(), nullptr);
    EXPECT_EQ(playback.Image.CompositeBitmap(), nullptr);
    EXPECT_EQ(playback.Image.PainterList().Count(), 0);
    LetStoppedPaintersEnd();
}

TEST(ThreadedPainter, RenderingAndProgressStayOnTheMainThreadWhileTheImageIsUsed) {
    // Frames tall enough to report progress while rendering, each different, so every frame is
    // rendered ahead by the painters while the main thread draws, steps, changes the speed and
    // drops every rendering. (Below 96 rows Qt draws them without threads of its own, which
    // ThreadSanitizer cannot follow.)
    constexpr int kSide = 64;
    GifBuilder gif;
    gif.Signature().Screen(kSide, kSide, 2);
    for (int f = 0; f < 6; ++f) {
        std::vector<uint8_t> pixels(kSide * kSide);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>((i / kSide + i % kSide + static_cast<size_t>(f)) % 4);
        gif.GraphicControl(static_cast<uint8_t>((f % 3 + 1) << 2), 1, 0)
            .Image(0, 0, kSide, kSide, pixels);
    }
    const std::vector<uint8_t> bytes = gif.Trailer().Bytes();
    // The painters' targets and owner slots outlive the image, whose end stops the painters.
    std::vector<std::unique_ptr<TBitmap>> targets;
    std::vector<TGIFPainter*> owners(3, nullptr);
    TGIFImage image;
    TMemoryStream stream(bytes);
    image.LoadFromStream(stream);

    std::atomic<int> offMainThread{0};
    int progressReports = 0;
    const auto check = [&] { offMainThread += IsMainThread() ? 0 : 1; };
    image.OnProgress = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                           const std::string&) {
        check();
        ++progressReports;
    };
    image.OnBeforeFrame = [&](TObject*) { check(); };
    image.OnAfterFrame = [&](TObject*) { check(); };

    for (TGIFPainter*& slot : owners) {
        targets.push_back(std::make_unique<TBitmap>(kSide, kSide));
        image.CreatePainter(&slot, targets.back()->Canvas(),
                            dfThreaded | dfAnimate | dfLoop | dfLoopForever, {0, 0, kSide, kSide});
    }
    image.ResumeAllPainters();

    // Drawn with the default flags: animated, by a threaded view painter of its own.
    TBitmap screen(kSide, kSide);
    int round = 0;
    const bool done = ThreadedPlayback::RunLoopUntil([&] {
        ++round;
        image.Draw(screen.Canvas(), {0, 0, kSide, kSide});
        for (TGIFPainter* painter : owners) {
            if (painter == nullptr)
                continue;
            painter->SetCurrentFrame(round % 6);
            painter->SetPlaybackSpeed(50 + round % 3 * 100);
        }
        if (round % 5 == 0)
            image.ResetRendering();
        return round >= 80;
    });
    ASSERT_TRUE(done);
    for (TGIFPainter* slot : owners)
        ASSERT_NE(slot, nullptr) << "the painters kept playing";
    image.StopAllPainters();
    LetStoppedPaintersEnd();
    EXPECT_EQ(offMainThread.load(), 0);
    EXPECT_GT(progressReports, 0);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
