/*
 * Keeps virtual time and a time-ordered queue of actions behind one mutex. WaitForWake and Advance
 * both drain due actions through TakeDueAction, which moves time to each action before it runs.
 * MoveTo then lifts time to the final target. Both take the larger value, so time never goes back.
 */
#include "platform/virtual_painter_clock.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/main_thread.h"
#include "platform/thread.h"

uint64_t TVirtualPainterClock::Tick() {
    std::lock_guard lock(mutex_);
    return now_;
}

TWaitResult TVirtualPainterClock::WaitForWake(TAutoResetEvent& Event, uint32_t TimeoutMs) {
    // A wake that is already set returns before any time passes or any action runs.
    if (Event.WaitFor(0) == wrSignaled)
        return wrSignaled;
    const bool endless = TimeoutMs == InfiniteWait;
    // Example: at tick 100 with TimeoutMs 50 the deadline is 150, and actions due at exactly 150
    // still run.
    const uint64_t deadline = endless ? std::numeric_limits<uint64_t>::max() : Tick() + TimeoutMs;
    std::function<void()> action;
    while (TakeDueAction(deadline, action)) {
        // The action runs outside the lock, so it may call At, Tick or Advance itself.
        action();
        if (Event.WaitFor(0) == wrSignaled)
            return wrSignaled;
    }
    // With the endless deadline every queued action has been taken; only then does it block on the
    // real event.
    if (endless)
        return Event.WaitFor(InfiniteWait);
    MoveTo(deadline);
    TThread::CheckSuspended();
    return wrTimeout;
}

void TVirtualPainterClock::Sleep(uint32_t Ms) {
    TThread::CheckSuspended();
    Advance(Ms);
    TThread::CheckSuspended();
}

void TVirtualPainterClock::ProcessMessages() {
    {
        std::lock_guard lock(mutex_);
        ++processMessagesCount_;
    }
    if (IsMainThread())
        CheckSynchronize();
}

void TVirtualPainterClock::At(uint64_t Time, std::function<void()> Action) {
    std::lock_guard lock(mutex_);
    actions_.emplace(Time, std::move(Action));
}

void TVirtualPainterClock::Advance(uint64_t Ms) {
    const uint64_t target = Tick() + Ms;
    std::function<void()> action;
    while (TakeDueAction(target, action))
        action();
    MoveTo(target);
}

int TVirtualPainterClock::ProcessMessagesCount() const {
    std::lock_guard lock(mutex_);
    return processMessagesCount_;
}

bool TVirtualPainterClock::TakeDueAction(uint64_t Limit, std::function<void()>& Action) {
    std::lock_guard lock(mutex_);
    if (actions_.empty() || actions_.begin()->first > Limit)
        return false;
    auto first = actions_.begin();
    now_ = std::max(now_, first->first);
    Action = std::move(first->second);
    actions_.erase(first);
    return true;
}

void TVirtualPainterClock::MoveTo(uint64_t Time) {
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, Time);
}
