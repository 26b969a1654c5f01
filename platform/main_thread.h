// The main (user-interface) thread and its request queue.
//
// Other threads hand work to the main thread through one queue of requests. The main thread
// serves the queue from the Qt event loop, when a QCoreApplication exists (each new request posts
// a wake-up event to an object living on the main thread), and from every wait of its own:
// CheckSynchronize, ServeMainThreadUntil, ProcessMessages and TThread::WaitFor. Without a
// QCoreApplication only those waits serve it. A main thread that waits for another thread without
// serving the queue deadlocks as soon as that thread hands it a request.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/auto_reset_event.h"

// Records the calling thread as the main thread. Without this call the main thread is the thread
// of the QCoreApplication, or else the first thread that asks (creating a TThread asks).
void SetMainThread();
std::thread::id MainThreadId();
bool IsMainThread();

// Runs Step on the main thread and returns once it has run; an exception thrown by Step is thrown
// again here. On the main thread Step runs at once.
void RunOnMainThread(std::function<void()> Step);

// Appends Step to the queue and returns without waiting, also on the main thread. Should Step
// throw, the exception leaves the CheckSynchronize that ran it (when the event loop ran it, it is
// logged).
void QueueOnMainThread(std::function<void()> Step);

// Main thread only (EInvalidOperation elsewhere). Waits up to TimeoutMs for a request when none is
// pending, then runs the requests that were pending; requests made meanwhile wait for the next
// call, so a busy thread cannot keep the caller here. Returns whether anything ran.
bool CheckSynchronize(uint32_t TimeoutMs = 0);

// Main thread only. Serves the queue until Done() holds or TimeoutMs has passed; returns Done().
// Done is evaluated after each round of requests and after each WakeMainThread, so whatever makes
// it true must either happen inside a request or be followed by WakeMainThread.
bool ServeMainThreadUntil(const std::function<bool()>& Done, uint32_t TimeoutMs = InfiniteWait);

// Ends a main-thread wait in ServeMainThreadUntil or CheckSynchronize early, so that the waiter
// looks at its condition again. Any thread may call it.
void WakeMainThread();
