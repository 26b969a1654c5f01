// TPainterClock: the time an animation painter keeps, behind an interface so that a run can be
// played against virtual time (TVirtualPainterClock) as well as against the system's clock.
#pragma once

#include <cstdint>

#include "platform/auto_reset_event.h"

class TPainterClock {
public:
    TPainterClock() = default;
    TPainterClock(const TPainterClock&) = delete;
    TPainterClock& operator=(const TPainterClock&) = delete;
    virtual ~TPainterClock() = default;

    // Milliseconds from an arbitrary start.
    virtual uint64_t Tick() = 0;
    // Waits until Event is set (wrSignaled) or TimeoutMs has passed (wrTimeout); InfiniteWait
    // waits for the event alone. A suspension point on a TThread body.
    virtual TWaitResult WaitForWake(TAutoResetEvent& Event, uint32_t TimeoutMs) = 0;
    // Lets Ms milliseconds pass. A suspension point on a TThread body.
    virtual void Sleep(uint32_t Ms) = 0;
    // Serves the main thread's pending messages and requests (main thread only).
    virtual void ProcessMessages() = 0;
};

// The system's clock: GetTickCount, TAutoResetEvent::WaitFor, Sleep and ProcessMessages.
class TSystemPainterClock final : public TPainterClock {
public:
    uint64_t Tick() override;
    TWaitResult WaitForWake(TAutoResetEvent& Event, uint32_t TimeoutMs) override;
    void Sleep(uint32_t Ms) override;
    void ProcessMessages() override;
};

// One shared system clock; it has no state, so every painter may use it.
TPainterClock& SystemPainterClock();
