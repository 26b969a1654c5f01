// TThread: an object that runs its Execute on a thread of its own.
//
// Suspension is cooperative and nests: Suspend counts up, Resume counts down, and the thread holds
// still while the count is above 0. It holds only at its suspension points:
//   - before Execute starts (a thread created suspended starts at its first Resume),
//   - in Synchronize, before the step is handed over and after it has run (a step may suspend the
//     very thread that waits for it),
//   - in TAutoResetEvent::WaitFor and Sleep, before and after the wait (a wait under way runs its
//     time to the end, so a thread resumed after its timeout has passed goes on at once),
//   - in CheckSuspended, which a body may call wherever else it should hold,
//   - in Suspend called by the thread on itself.
// Suspend and Resume may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

#include "platform/persistent.h"

enum TThreadPriority : uint8_t {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

class TThread : public TObject {
public:
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    // The body does not start before the object is complete: a thread created suspended starts at
    // its first Resume, one created not suspended at AfterConstruction (a base constructor cannot
    // know when the derived constructors are done).
    explicit TThread(bool CreateSuspended);
    // Destroy a thread only once it has finished (WaitFor), or let FreeOnTerminate do it. A thread
    // still running is terminated, resumed and waited for here as a last resort, but by then the
    // members of a derived class are already gone.
    ~TThread() override;

    // Starts a thread created not suspended; does nothing otherwise.
    void AfterConstruction();

    void Suspend();
    // Counts one suspension down; at 0 the thread goes on, or starts if it never ran.
    void Resume();
    bool Suspended() const { return suspendCount_.load() > 0; }

    // Asks the body to end; the body looks at Terminated() and returns.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_.load(); }

    // Waits until the body has returned and the end handler has run, and returns ReturnValue. On
    // the main thread the wait keeps serving the main-thread queue, so a thread blocked in
    // Synchronize can finish. Not allowed on the thread itself or on a FreeOnTerminate thread
    // (EInvalidOperation): such a thread may be gone by the time the wait ends.
    int WaitFor();
    bool Finished() const { return finished_.load(); }

    // When set, the object deletes itself on the main thread after its end handler has run.
    bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
    void SetFreeOnTerminate(bool Value) { freeOnTerminate_ = Value; }

    // Applied through the Linux per-thread scheduling calls: tpIdle uses the idle scheduling
    // class, the others a nice value relative to the thread's start (+10, +5, 0, -5, -10, -20).
    // Changes the system refuses (raising priority usually needs privileges) are ignored; the
    // value is kept either way.
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority Value);

    // The end handler: runs on the main thread once Execute has returned, with this thread as
    // Sender. Set it before the thread starts.
    TNotifyEvent OnTerminate;

    // What escaped Execute (or the end handler), if anything; read it once the thread finished.
    std::exception_ptr FatalException() const { return fatalException_; }
    int ReturnValue() const { return returnValue_.load(); }

    // Runs Step on the main thread and waits for it; an exception thrown by Step is thrown again
    // here. Called on the main thread, Step runs at once. A suspension point on the thread itself.
    void Synchronize(const std::function<void()>& Step);

    // Holds the calling thread while its TThread is suspended; does nothing outside a TThread body.
    static void CheckSuspended();
    // The TThread whose body runs on the calling thread, or nullptr.
    static TThread* CurrentThread();

    std::string ClassName() const override { return "TThread"; }

protected:
    // The thread body.
    virtual void Execute() = 0;
    // Runs on the main thread after Execute; calls OnTerminate.
    virtual void DoTerminate();
    void SetReturnValue(int Value) { returnValue_ = Value; }

private:
    void Run();
    void LaunchLocked();
    void HoldWhileSuspended();
    void WaitUntilFinished();
    void ApplyPriorityLocked();

    mutable std::mutex mutex_;
    std::condition_variable changed_; // the suspend count fell to 0, or the thread finished
    std::atomic<int> suspendCount_;   // written under mutex_
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false}; // written under mutex_
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<int> returnValue_{0};
    bool launched_ = false;               // guarded by mutex_
    TThreadPriority priority_ = tpNormal; // guarded by mutex_
    pid_t systemId_ = 0;                  // kernel thread id while the body runs; guarded by mutex_
    int baseNice_ = 0;                    // the nice value the thread started with
    std::exception_ptr fatalException_;
    std::thread thread_;
};
