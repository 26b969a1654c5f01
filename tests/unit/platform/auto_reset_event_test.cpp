/*
 * Tests for TAutoResetEvent: one Set releases at most one waiter and is consumed by it, repeated
 * Sets before a wait count once, Reset clears a pending signal, and WaitFor returns wrTimeout
 * after its time or wrSignaled once another thread sets the event.
 */
#include "platform/auto_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/timing.h"
#include "tests/unit/platform/test_thread.h"

TEST(AutoResetEvent, EachSetReleasesOneWaiter) {
    TAutoResetEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.WaitFor(InfiniteWait);
            ++released;
        });
    // The 20 ms sleeps are allowances rather than guarantees: first for all waiters to block, then
    // for a wrongly released second waiter to show up.
    Sleep(20); // all three wait
    for (int set = 1; set <= 3; ++set) {
        event.Set();
        ASSERT_TRUE(Eventually([&] { return released >= set; }));
        Sleep(20);
        EXPECT_EQ(released, set) << "one Set released more than one waiter";
    }
    for (auto& waiter : waiters)
        waiter.join();
    // WaitFor(0) only polls, so a signal still pending after all three releases would show here as
    // wrSignaled.
    EXPECT_EQ(event.WaitFor(0), wrTimeout) << "the signal outlived the wait that took it";
}

TEST(AutoResetEvent, SignalsWaitForTheNextWaitAndDoNotAddUp) {
    TAutoResetEvent event;
    event.Set();
    event.Set();
    EXPECT_EQ(event.WaitFor(0), wrSignaled);
    EXPECT_EQ(event.WaitFor(0), wrTimeout);

    TAutoResetEvent initiallySet(true);
    initiallySet.Reset();
    EXPECT_EQ(initiallySet.WaitFor(0), wrTimeout);
}

TEST(AutoResetEvent, TimeoutReturnsTimeoutAfterItsTime) {
    TAutoResetEvent event;
    const uint64_t start = GetTickCount();
    EXPECT_EQ(event.WaitFor(30), wrTimeout);
    EXPECT_GE(GetTickCount() - start, 30u);
}

TEST(AutoResetEvent, SetFromAnotherThreadEndsATimedWait) {
    TAutoResetEvent event;
    std::thread setter([&] {
        Sleep(20);
        event.Set();
    });
    const uint64_t start = GetTickCount();
    EXPECT_EQ(event.WaitFor(10000), wrSignaled);
    EXPECT_LT(GetTickCount() - start, 5000u);
    setter.join();
}
