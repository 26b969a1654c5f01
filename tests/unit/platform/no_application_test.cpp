// Threads in a program without a QCoreApplication (a command-line tool, a library user): the
// main thread is the one that created the first thread, and its own waits serve the queue.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

#include "platform/message_loop.h"
#include "platform/virtual_painter_clock.h"
#include "tests/unit/platform/test_thread.h"

TEST(NoApplication, TheMainThreadsWaitsServeSynchronize) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const std::thread::id creator = std::this_thread::get_id();
    int steps = 0;
    bool allOnCreator = true;
    TTestThread thread(true, [&](TTestThread& self) {
        for (int i = 0; i < 3; ++i)
            self.Synchronize([&] {
                ++steps;
                allOnCreator = allOnCreator && std::this_thread::get_id() == creator;
            });
    });
    EXPECT_TRUE(IsMainThread());
    thread.Resume();
    // First the steps through CheckSynchronize, as a painter's owner serves them, then the end.
    ASSERT_TRUE(Eventually([&] { return steps == 3; }));
    thread.WaitFor();
    EXPECT_TRUE(allOnCreator);

    bool processed = false;
    std::thread other([&] { QueueOnMainThread([&] { processed = true; }); });
    other.join();
    TVirtualPainterClock clock;
    clock.ProcessMessages();
    EXPECT_TRUE(processed);
}

TEST(NoApplication, QuitRequestsAreRecorded) {
    EXPECT_FALSE(QuitRequested());
    PostQuitMessage(4);
    ProcessMessages();
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(QuitExitCode(), 4);
    ClearQuitRequest();
    EXPECT_FALSE(QuitRequested());
}
