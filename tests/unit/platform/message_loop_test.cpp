#include "platform/message_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <functional>
#include <string>
#include <thread>

#include "platform/exceptions.h"
#include "platform/main_thread.h"
#include "tests/unit/platform/test_thread.h"

namespace {

struct TQuitCase {
    std::string Name;
    std::function<void()> AskToQuit; // run by the event loop while a long wait serves messages
    int ExitCode;
};

} // namespace

// A long wait inside the event loop (as a synchronous animation does) sees a quit asked meanwhile,
// asks again and returns; the event loop then ends with the code, and the request is gone.
TEST(MessageLoop, AWaitServingMessagesSeesAQuitAskedMeanwhile) {
    const TQuitCase cases[] = {
        {"PostQuitMessage", [] { PostQuitMessage(7); }, 7},
        {"QCoreApplication::quit", [] { QCoreApplication::quit(); }, 0},
    };
    for (const TQuitCase& quitCase : cases) {
        SCOPED_TRACE(quitCase.Name);
        bool seen = false;
        int seenCode = -1;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(5, quitCase.AskToQuit);
            const uint64_t deadline = GetTickCount() + 5000;
            while (GetTickCount() < deadline) {
                Sleep(1);
                ProcessMessages();
                if (QuitRequested()) {
                    seen = true;
                    seenCode = QuitExitCode();
                    PostQuitMessage(seenCode);
                    return;
                }
            }
            QCoreApplication::exit(-2);
        });
        EXPECT_EQ(RunEventLoop(), quitCase.ExitCode);
        EXPECT_TRUE(seen);
        EXPECT_EQ(seenCode, quitCase.ExitCode);
        EXPECT_FALSE(QuitRequested()) << "the request outlived the event loop it ended";
    }
}

TEST(MessageLoop, ProcessMessagesServesQtEventsAndThreadRequests) {
    bool eventHandled = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { eventHandled = true; }, Qt::QueuedConnection);
    bool requestRan = false;
    std::thread other([&] { QueueOnMainThread([&] { requestRan = true; }); });
    other.join();
    ProcessMessages();
    EXPECT_TRUE(eventHandled);
    EXPECT_TRUE(requestRan);
}

TEST(MessageLoop, CheckSynchronizeRunsOnlyWhatWasPendingWhenCalled) {
    int ran = 0;
    // Each request queues the next one, as a thread that synchronizes in a loop does.
    std::function<void()> step = [&] {
        if (++ran < 3)
            QueueOnMainThread(step);
    };
    QueueOnMainThread(step);
    for (int expected = 1; expected <= 3; ++expected) {
        EXPECT_TRUE(CheckSynchronize());
        EXPECT_EQ(ran, expected);
    }
    EXPECT_FALSE(CheckSynchronize());
}

namespace {

std::string loggedCritical;

void KeepCritical(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type == QtCriticalMsg)
        loggedCritical = Message.toStdString();
}

} // namespace

// A queued request that throws: CheckSynchronize hands the error to its caller, the event loop
// logs it; either way the requests behind it still run.
TEST(MessageLoop, AnErrorInAQueuedRequestLeavesTheOthersQueued) {
    const auto queueThree = [](int& ran) {
        std::thread other([&ran] {
            QueueOnMainThread([] { throw EConvertError("queued step failed"); });
            QueueOnMainThread([&ran] { ++ran; });
            QueueOnMainThread([&ran] { ++ran; });
        });
        other.join();
    };

    int ran = 0;
    queueThree(ran);
    EXPECT_THROW(CheckSynchronize(), EConvertError);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_EQ(ran, 2);

    ran = 0;
    queueThree(ran);
    QueueOnMainThread([] { QCoreApplication::exit(0); });
    const QtMessageHandler previous = qInstallMessageHandler(KeepCritical);
    const int exitCode = RunEventLoop();
    qInstallMessageHandler(previous);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(loggedCritical,
              "Unhandled error in a queued main-thread request: queued step failed");
}
