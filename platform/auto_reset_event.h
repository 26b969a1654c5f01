// TAutoResetEvent: a signal that releases exactly one wait per Set.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

// Timeout meaning "wait until signalled", for every millisecond timeout of the platform.
inline constexpr uint32_t InfiniteWait = std::numeric_limits<uint32_t>::max();

enum TWaitResult : uint8_t { wrSignaled, wrTimeout };

class TAutoResetEvent {
public:
    explicit TAutoResetEvent(bool InitialState = false) : signaled_(InitialState) {}
    TAutoResetEvent(const TAutoResetEvent&) = delete;
    TAutoResetEvent& operator=(const TAutoResetEvent&) = delete;

    // Releases one waiting thread, or the next wait when nobody waits. Setting an event that is
    // already set changes nothing: signals do not add up.
    void Set();
    // Takes the signal back without waiting.
    void Reset();
    // Waits until the event is set or TimeoutMs has passed, and consumes the signal. A timeout of 0
    // only looks. On a TThread body this is a suspension point (see TThread).
    TWaitResult WaitFor(uint32_t TimeoutMs = InfiniteWait);

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool signaled_; // guarded by mutex_
};
