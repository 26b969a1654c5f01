/*
 * Implements the event as a flag guarded by a mutex with a condition variable: Set raises the flag
 * and wakes one waiter, and a wait that sees it lowers it again.
 */
#include "platform/auto_reset_event.h"

#include <chrono>

#include "platform/thread.h"

void TAutoResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        signaled_ = true;
    }
    signal_.notify_one();
}

void TAutoResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    signaled_ = false;
}

TWaitResult TAutoResetEvent::WaitFor(uint32_t TimeoutMs) {
    TThread::CheckSuspended();
    TWaitResult result = wrSignaled;
    {
        std::unique_lock lock(mutex_);
        const auto isSet = [this] { return signaled_; };
        if (TimeoutMs == InfiniteWait)
            signal_.wait(lock, isSet);
        else if (!signal_.wait_for(lock, std::chrono::milliseconds(TimeoutMs), isSet))
            result = wrTimeout;
        // Only a wait that saw the flag consumes it; a timeout leaves it alone.
        if (result == wrSignaled)
            signaled_ = false;
    }
    TThread::CheckSuspended();
    return result;
}
