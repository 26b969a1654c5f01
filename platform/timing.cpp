/*
 * Reads the monotonic steady clock in milliseconds, and sleeps between two suspension checks.
 */
#include "platform/timing.h"

#include <chrono>
#include <thread>

#include "platform/thread.h"

uint64_t GetTickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Sleep(uint32_t Ms) {
    TThread::CheckSuspended();
    // Zero yields instead of sleeping, so the thread gives up its slice but returns at once.
    if (Ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
    TThread::CheckSuspended();
}
