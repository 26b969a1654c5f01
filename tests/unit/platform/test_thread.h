// A TThread whose body is a lambda, and waits for tests that keep the main-thread queue served.
#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "platform/main_thread.h"
#include "platform/thread.h"
#include "platform/timing.h"

class TTestThread : public TThread {
public:
    using TBody = std::function<void(TTestThread&)>;

    TTestThread(bool CreateSuspended, TBody Body)
        : TThread(CreateSuspended), body_(std::move(Body)) {}
    ~TTestThread() override {
        if (OnDestroy)
            OnDestroy();
    }

    std::function<void()> OnDestroy;
    using TThread::SetReturnValue;

protected:
    void Execute() override { body_(*this); }

private:
    TBody body_;
};

// Serves the main-thread queue until Condition holds; false when TimeoutMs passed first.
inline bool Eventually(const std::function<bool()>& Condition, uint32_t TimeoutMs = 5000) {
    const uint64_t deadline = GetTickCount() + TimeoutMs;
    while (!Condition()) {
        if (GetTickCount() > deadline)
            return false;
        if (IsMainThread())
            CheckSynchronize(1);
        else
            Sleep(1);
    }
    return true;
}

// Runs the application's event loop until something ends it; after LimitMs it ends with -1.
inline int RunEventLoop(int LimitMs = 10000) {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    limit.start(LimitMs);
    return QCoreApplication::exec();
}
