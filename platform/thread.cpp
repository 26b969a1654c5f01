#include "platform/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/exceptions.h"
#include "platform/main_thread.h"

namespace {

thread_local TThread* currentThread = nullptr;

// Nice value offsets per priority, relative to the nice value the thread started with.
constexpr int NiceOffsets[] = {0, 10, 5, 0, -5, -10, -20};

} // namespace

TThread::TThread(bool CreateSuspended) : suspendCount_(CreateSuspended ? 1 : 0) {
    IsMainThread(); // records the main thread if nobody has, and lets the event loop serve it
}

TThread::~TThread() {
    {
        std::lock_guard lock(mutex_);
        if (!launched_)
            return;
    }
    if (!Finished()) {
        Terminate();
        {
            std::lock_guard lock(mutex_);
            suspendCount_ = 0;
            changed_.notify_all();
        }
        WaitUntilFinished();
    }
    thread_.join();
}

void TThread::AfterConstruction() {
    std::lock_guard lock(mutex_);
    if (suspendCount_ == 0 && !launched_)
        LaunchLocked();
}

void TThread::Suspend() {
    {
        std::lock_guard lock(mutex_);
        ++suspendCount_;
    }
    if (currentThread == this)
        HoldWhileSuspended();
}

void TThread::Resume() {
    std::lock_guard lock(mutex_);
    if (suspendCount_ > 0)
        --suspendCount_;
    if (suspendCount_ > 0)
        return;
    if (!launched_)
        LaunchLocked();
    changed_.notify_all();
}

int TThread::WaitFor() {
    if (currentThread == this)
        throw EInvalidOperation("A thread cannot wait for itself");
    if (FreeOnTerminate())
        throw EInvalidOperation("Cannot wait for a thread that frees itself when it ends");
    WaitUntilFinished();
    return ReturnValue();
}

TThreadPriority TThread::Priority() const {
    std::lock_guard lock(mutex_);
    return priority_;
}

void TThread::SetPriority(TThreadPriority Value) {
    std::lock_guard lock(mutex_);
    priority_ = Value;
    ApplyPriorityLocked();
}

void TThread::Synchronize(const std::function<void()>& Step) {
    CheckSuspended();
    RunOnMainThread(Step);
    CheckSuspended();
}

void TThread::CheckSuspended() {
    if (currentThread != nullptr)
        currentThread->HoldWhileSuspended();
}

TThread* TThread::CurrentThread() {
    return currentThread;
}

void TThread::DoTerminate() {
    if (OnTerminate)
        OnTerminate(this);
}

void TThread::Run() {
    currentThread = this;
    {
        std::lock_guard lock(mutex_);
        systemId_ = gettid();
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(systemId_));
        baseNice_ = errno == 0 ? nice : 0;
        ApplyPriorityLocked();
    }
    HoldWhileSuspended();
    try {
        Execute();
    } catch (...) {
        fatalException_ = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        systemId_ = 0; // the kernel may hand the id to another thread once this one ends
    }
    try {
        Synchronize([this] { DoTerminate(); });
    } catch (...) {
        if (!fatalException_)
            fatalException_ = std::current_exception();
    }
    // Read before finishing: from then on the owner may delete this object (it waits in the
    // destructor for this function to return, but members must be left alone).
    const bool freeSelf = FreeOnTerminate();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    WakeMainThread();
    if (freeSelf)
        QueueOnMainThread([this] { delete this; });
}

void TThread::LaunchLocked() {
    launched_ = true;
    thread_ = std::thread([this] { Run(); });
}

void TThread::HoldWhileSuspended() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return suspendCount_ == 0; });
}

void TThread::WaitUntilFinished() {
    if (IsMainThread()) {
        ServeMainThreadUntil([this] { return Finished(); });
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return finished_.load(); });
}

void TThread::ApplyPriorityLocked() {
    if (systemId_ == 0)
        return;
    // Failures are ignored on purpose: the priority is a wish, and the value is kept regardless.
    sched_param parameters{};
    if (priority_ == tpIdle) {
        sched_setscheduler(systemId_, SCHED_IDLE, &parameters);
        return;
    }
    if (sched_getscheduler(systemId_) == SCHED_IDLE)
        sched_setscheduler(systemId_, SCHED_OTHER, &parameters);
    const int nice = std::clamp(baseNice_ + NiceOffsets[priority_], -20, 19);
    setpriority(PRIO_PROCESS, static_cast<id_t>(systemId_), nice);
}
