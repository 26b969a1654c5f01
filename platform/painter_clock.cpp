/*
 * Maps each clock operation directly onto the platform's tick count, event wait, sleep and message
 * loop.
 */
#include "platform/painter_clock.h"

#include "platform/message_loop.h"
#include "platform/timing.h"

uint64_t TSystemPainterClock::Tick() {
    return GetTickCount();
}

TWaitResult TSystemPainterClock::WaitForWake(TAutoResetEvent& Event, uint32_t TimeoutMs) {
    return Event.WaitFor(TimeoutMs);
}

// The leading :: reaches the global Sleep; unqualified, the name would resolve to this member and
// recurse.
void TSystemPainterClock::Sleep(uint32_t Ms) {
    ::Sleep(Ms);
}

void TSystemPainterClock::ProcessMessages() {
    ::ProcessMessages();
}

TPainterClock& SystemPainterClock() {
    static TSystemPainterClock clock;
    return clock;
}
