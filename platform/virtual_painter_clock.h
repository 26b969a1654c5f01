// TVirtualPainterClock: virtual time for playing a painter without waiting in real time.
//
// Time moves only when the painter waits or sleeps: a wait that times out moves it by the whole
// timeout and returns at once. Actions scheduled with At run when time reaches them, in the thread
// that moves time; an action that sets the event being waited for ends that wait at the action's
// time. This replaces "the user does something while the painter waits": a test schedules it.
//
// An endless wait (InfiniteWait) runs the scheduled actions in order until one sets the event;
// with none left it waits for the event in real time, which another thread may set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/painter_clock.h"

class TVirtualPainterClock final : public TPainterClock {
public:
    explicit TVirtualPainterClock(uint64_t Start = 0) : now_(Start) {}

    uint64_t Tick() override;
    TWaitResult WaitForWake(TAutoResetEvent& Event, uint32_t TimeoutMs) override;
    void Sleep(uint32_t Ms) override;
    // Counts the call and, on the main thread, serves the pending main-thread requests. No Qt
    // events are handled, so a run under virtual time depends on nothing else.
    void ProcessMessages() override;

    // Runs Action once time reaches Time; actions due at the same time run in the order given. An
    // action for a time already passed runs at the next move of time.
    void At(uint64_t Time, std::function<void()> Action);
    // Moves time forward by Ms, running the actions due on the way.
    void Advance(uint64_t Ms);
    int ProcessMessagesCount() const;

private:
    // Takes the earliest action due at or before Limit and moves time to it; false when none.
    bool TakeDueAction(uint64_t Limit, std::function<void()>& Action);
    void MoveTo(uint64_t Time);

    mutable std::mutex mutex_;
    uint64_t now_;                                           // guarded by mutex_
    std::multimap<uint64_t, std::function<void()>> actions_; // guarded by mutex_
    int processMessagesCount_ = 0;                           // guarded by mutex_
};
