/*
 * Checks TVirtualPainterClock, a clock whose tick moves only through waits, sleeps and Advance,
 * not through real time. Actions scheduled with At run in time order as the tick reaches them. A
 * wait ends early when the event is set, and with no end it jumps to the next action and then
 * waits for a real signal. ProcessMessages serves the main-thread queue and counts its calls.
 */
#include "platform/virtual_painter_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/main_thread.h"
#include "platform/timing.h"

TEST(VirtualPainterClock, WaitsAndSleepsMoveTimeWithoutTakingIt) {
    // Starting at 1000, a 60000 timeout moves the tick to 61000 and Sleep(36) moves it to 61036. A
    // zero wait leaves it where it is.
    TVirtualPainterClock clock(1000);
    TAutoResetEvent wake;
    const uint64_t realStart = GetTickCount();
    EXPECT_EQ(clock.WaitForWake(wake, 60000), wrTimeout);
    EXPECT_EQ(clock.Tick(), 61000u);
    clock.Sleep(36);
    EXPECT_EQ(clock.Tick(), 61036u);
    EXPECT_EQ(clock.WaitForWake(wake, 0), wrTimeout);
    EXPECT_EQ(clock.Tick(), 61036u);
    EXPECT_LT(GetTickCount() - realStart, 1000u);

    wake.Set();
    // An event that is already set ends the wait at once without moving the tick, and the
    // auto-reset event is consumed.
    EXPECT_EQ(clock.WaitForWake(wake, 500), wrSignaled) << "a set event ends the wait at once";
    EXPECT_EQ(clock.Tick(), 61036u);
    EXPECT_EQ(wake.WaitFor(0), wrTimeout) << "the wait took the signal";
}

TEST(VirtualPainterClock, ScheduledActionsRunWhenTimeReachesThem) {
    TVirtualPainterClock clock;
    TAutoResetEvent wake;
    std::vector<std::string> log;
    const auto note = [&](const std::string& What) {
        log.push_back(What + "@" + std::to_string(clock.Tick()));
    };
    // Two actions at the same time run in the order they were added.
    clock.At(250, [&] { note("first"); });
    clock.At(250, [&] { note("second"); });
    clock.At(300, [&] {
        note("wake");
        wake.Set();
    });
    clock.At(900, [&] { note("late"); });

    // The wait ends at the action that sets the event; the later one waits for its time.
    EXPECT_EQ(clock.WaitForWake(wake, 600), wrSignaled);
    // The wait ends at 300, where an action sets the event, and leaves the action at 900 pending.
    EXPECT_EQ(clock.Tick(), 300u);
    EXPECT_EQ(log, (std::vector<std::string>{"first@250", "second@250", "wake@300"}));
    // 300 + 599 = 899 stops just short of 900; Advance(1) reaches it.
    clock.Sleep(599);
    EXPECT_EQ(log.size(), 3u);
    clock.Advance(1);
    EXPECT_EQ(log.back(), "late@900");

    // An action whose time has passed runs at the next move, even Advance(0), with the tick still
    // at 900.
    clock.At(100, [&] { note("overdue"); }); // already passed: runs at the next move
    clock.Advance(0);
    EXPECT_EQ(log.back(), "overdue@900");
}

TEST(VirtualPainterClock, AnEndlessWaitRunsActionsThenWaitsForRealSignals) {
    TVirtualPainterClock clock;
    TAutoResetEvent wake;
    clock.At(5000, [&] { wake.Set(); });
    EXPECT_EQ(clock.WaitForWake(wake, InfiniteWait), wrSignaled);
    EXPECT_EQ(clock.Tick(), 5000u);

    std::thread setter([&] {
        Sleep(20);
        wake.Set();
    });
    // With no actions left, the endless wait blocks on the real event set by the other thread, and
    // the tick stays at 5000.
    EXPECT_EQ(clock.WaitForWake(wake, InfiniteWait), wrSignaled);
    EXPECT_EQ(clock.Tick(), 5000u);
    setter.join();
}

TEST(VirtualPainterClock, ProcessMessagesCountsAndServesTheMainThreadQueue) {
    TVirtualPainterClock clock;
    bool served = false;
    std::thread other([&] { QueueOnMainThread([&] { served = true; }); });
    other.join();
    // The step queued from the other thread runs on the first call, and both calls are counted.
    clock.ProcessMessages();
    clock.ProcessMessages();
    EXPECT_TRUE(served);
    EXPECT_EQ(clock.ProcessMessagesCount(), 2);
}
