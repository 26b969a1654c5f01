/*
 * Checks TThread's lifecycle. It covers start when created suspended, nested Suspend and Resume,
 * Terminate as a flag the body polls, and Synchronize steps run through the main-thread queue.
 * That queue is served by the Qt event loop, WaitFor or CheckSynchronize. It also covers
 * exceptions in steps and bodies, the end handler, FreeOnTerminate deletion, refused misuse and
 * nice-based priorities.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/auto_reset_event.h"
#include "platform/exceptions.h"
#include "platform/main_thread.h"
#include "platform/timing.h"
#include "tests/unit/platform/test_thread.h"

namespace {

int NiceOfCallingThread() {
    // On Linux, PRIO_PROCESS with a thread id gives that thread's own nice value.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

} // namespace

// The Qt event loop alone serves the steps: nobody waits for the thread.
TEST(Thread, EventLoopRunsSynchronizedStepsOnTheMainThreadInOrder) {
    const std::thread::id mainId = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<bool> stepsOffMain{false};
    std::thread::id workerId;
    std::thread::id endHandlerId;

    TTestThread thread(true, [&](TTestThread& self) {
        workerId = std::this_thread::get_id();
        // Even steps are only queued and odd ones are waited for. The expected order 0..49 shows
        // that both share one first-in-first-out queue.
        for (int i = 0; i < 50; ++i) {
            // Queued steps and waited steps share one queue, first in first out.
            if (i % 2 == 0) {
                QueueOnMainThread([&, i] { order.push_back(i); });
                continue;
            }
            self.Synchronize([&, i] {
                stepsOffMain = stepsOffMain || std::this_thread::get_id() != mainId;
                order.push_back(i);
            });
        }
    });
    // The end handler runs on the main thread from the event loop. exit(0) makes RunEventLoop
    // return 0, and its time limit would return -1.
    thread.OnTerminate = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &thread);
        endHandlerId = std::this_thread::get_id();
        QCoreApplication::exit(0);
    };
    thread.Resume();
    ASSERT_EQ(RunEventLoop(), 0) << "the event loop never saw the end handler";
    thread.WaitFor();

    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(stepsOffMain);
    EXPECT_NE(workerId, mainId);
    EXPECT_EQ(endHandlerId, mainId);
}

TEST(Thread, WaitForServesAThreadBlockedInSynchronize) {
    TAutoResetEvent aboutToSynchronize;
    bool stepRan = false;
    TTestThread thread(true, [&](TTestThread& self) {
        aboutToSynchronize.Set();
        self.Synchronize([&] { stepRan = IsMainThread(); });
        self.SetReturnValue(42);
    });
    thread.Resume();
    ASSERT_EQ(aboutToSynchronize.WaitFor(5000), wrSignaled);
    // The thread is blocked in Synchronize when WaitFor starts, so WaitFor must run the step
    // itself or both threads would wait for ever. It then returns the value set by SetReturnValue.
    Sleep(20); // let the thread block in Synchronize
    EXPECT_EQ(thread.WaitFor(), 42);
    EXPECT_TRUE(stepRan);
    EXPECT_TRUE(thread.Finished());
}

TEST(Thread, ErrorsTravelBackToTheThread) {
    std::string caught;
    TTestThread thread(true, [&](TTestThread& self) {
        try {
            // An exception in a step is rethrown to the Synchronize caller on the worker. One that
            // escapes the body is kept as FatalException, and WaitFor does not throw it.
            self.Synchronize([] { throw EConvertError("step failed"); });
        } catch (const EConvertError& error) {
            caught = error.Message();
        }
        throw EAbort("body failed");
    });
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(caught, "step failed");
    ASSERT_TRUE(thread.FatalException());
    try {
        std::rethrow_exception(thread.FatalException());
    } catch (const EAbort& error) {
        EXPECT_EQ(error.Message(), "body failed");
    }
}

TEST(Thread, CreatedSuspendedItStartsAtTheFirstResume) {
    std::atomic<bool> started{false};
    TTestThread suspended(true, [&](TTestThread&) { started = true; });
    // AfterConstruction leaves a thread created suspended waiting for Resume.
    suspended.AfterConstruction(); // starts only threads created not suspended
    Sleep(30);
    EXPECT_FALSE(started);
    EXPECT_TRUE(suspended.Suspended());
    suspended.Resume();
    suspended.WaitFor();
    EXPECT_TRUE(started);

    std::atomic<bool> running{false};
    TTestThread immediate(false, [&](TTestThread&) { running = true; });
    EXPECT_FALSE(immediate.Suspended());
    immediate.AfterConstruction();
    immediate.WaitFor();
    EXPECT_TRUE(running);
}

TEST(Thread, SuspensionsNestAndHoldTheThreadStill) {
    std::atomic<int> progress{0};
    TTestThread thread(true, [&](TTestThread& self) {
        while (!self.Terminated()) {
            ++progress;
            Sleep(1);
        }
    });
    thread.Resume();
    ASSERT_TRUE(Eventually([&] { return progress > 0; }));

    // Suspensions count up: two Suspends need two Resumes.
    thread.Suspend();
    thread.Suspend();
    Sleep(20); // the thread reaches its next suspension point
    const int held = progress;
    Sleep(50);
    EXPECT_EQ(progress, held) << "suspended twice, the thread went on";
    thread.Resume();
    Sleep(50);
    EXPECT_EQ(progress, held) << "one resume released two suspensions";
    EXPECT_TRUE(thread.Suspended());
    thread.Resume();
    EXPECT_FALSE(thread.Suspended());
    EXPECT_TRUE(Eventually([&] { return progress > held; }));

    thread.Terminate();
    thread.WaitFor();
}

// A step may pause the thread that waits for it; the thread holds as soon as the step returns.
TEST(Thread, AStepThatSuspendsItsThreadHoldsItAfterTheStep) {
    std::atomic<bool> pastStep{false};
    TTestThread thread(true, [&](TTestThread& self) {
        self.Synchronize([&] { self.Suspend(); });
        pastStep = true;
    });
    thread.Resume();
    ASSERT_TRUE(Eventually([&] { return thread.Suspended(); }));
    for (int i = 0; i < 30; ++i)
        CheckSynchronize(1);
    EXPECT_FALSE(pastStep);
    thread.Resume();
    thread.WaitFor();
    EXPECT_TRUE(pastStep);
}

TEST(Thread, TerminateEndsAThreadWaitingOnItsEventOnceTheEventIsSet) {
    TAutoResetEvent waiting;
    TAutoResetEvent wake;
    std::atomic<int> wakes{0};
    TTestThread thread(true, [&](TTestThread& self) {
        while (!self.Terminated()) {
            waiting.Set();
            wake.WaitFor(InfiniteWait);
            ++wakes;
        }
    });
    thread.Resume();
    ASSERT_EQ(waiting.WaitFor(5000), wrSignaled);
    // Terminate only sets the flag that Terminated reads. The body stays blocked in wake.WaitFor
    // until the event is set, then sees the flag and ends after one wake.
    thread.Terminate();
    Sleep(30);
    EXPECT_FALSE(thread.Finished()) << "Terminate alone does not end a wait";
    wake.Set();
    thread.WaitFor();
    EXPECT_EQ(wakes, 1);
}

TEST(Thread, FreeOnTerminateDeletesItAfterTheEndHandlerOnTheMainThread) {
    const std::thread::id mainId = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> events;
    const auto note = [&](const std::string& Event) {
        std::lock_guard lock(mutex);
        events.push_back(Event +
                         (std::this_thread::get_id() == mainId ? " on main" : " elsewhere"));
    };
    std::atomic<bool> destroyed{false};

    auto* thread = new TTestThread(true, [&](TTestThread&) { note("body"); });
    thread->SetFreeOnTerminate(true);
    thread->OnTerminate = [&](TObject*) { note("end handler"); };
    thread->OnDestroy = [&] {
        note("destructor");
        destroyed = true;
    };
    // A thread that deletes itself cannot be waited for.
    EXPECT_THROW(thread->WaitFor(), EInvalidOperation);
    thread->Resume();
    // Nothing waits for the thread here, so the main-thread queue must be served for the end
    // handler and the deletion to run.
    ASSERT_TRUE(ServeMainThreadUntil([&] { return destroyed.load(); }, 5000));
    EXPECT_EQ(events, (std::vector<std::string>{"body elsewhere", "end handler on main",
                                                "destructor on main"}));
}

TEST(Thread, MisuseIsRefused) {
    std::string selfWait;
    TTestThread thread(true, [&](TTestThread& self) {
        try {
            self.WaitFor();
        } catch (const EInvalidOperation& error) {
            selfWait = error.Message();
        }
        try {
            // CheckSynchronize is refused off the main thread.
            CheckSynchronize();
        } catch (const EInvalidOperation&) {
            selfWait += "; off main";
        }
    });
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(selfWait, "A thread cannot wait for itself; off main");
}

TEST(Thread, PriorityLowersTheRunningThread) {
    const int base = NiceOfCallingThread(); // a new thread starts with its creator's nice value
    TAutoResetEvent started;
    TAutoResetEvent lowered;
    int niceAtStart = 0;
    int niceLater = 0;
    TTestThread thread(true, [&](TTestThread&) {
        niceAtStart = NiceOfCallingThread();
        started.Set();
        lowered.WaitFor(InfiniteWait);
        niceLater = NiceOfCallingThread();
    });
    // A priority set before Resume applies from the start. tpLower is checked at nice + 5 and
    // tpLowest at nice + 10, capped at 19, the highest nice value on Linux.
    thread.SetPriority(tpLower);
    thread.Resume();
    ASSERT_EQ(started.WaitFor(5000), wrSignaled);
    thread.SetPriority(tpLowest);
    EXPECT_EQ(thread.Priority(), tpLowest);
    lowered.Set();
    thread.WaitFor();
    EXPECT_EQ(niceAtStart, std::min(base + 5, 19));
    EXPECT_EQ(niceLater, std::min(base + 10, 19));
}
