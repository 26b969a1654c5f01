// Time for the rest of the system: a millisecond tick counter and sleeping.
#pragma once

#include <cstdint>

// Milliseconds on a monotonic clock from an arbitrary start; only differences mean something.
// It never goes back and, being 64 bits wide, never wraps.
uint64_t GetTickCount();

// Blocks the calling thread for Ms milliseconds; 0 only gives up the rest of the time slice.
// On a TThread body this is a suspension point (see TThread).
void Sleep(uint32_t Ms);
