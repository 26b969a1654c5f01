#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "platform/exceptions.h"
#include "platform/message_loop.h"

namespace {

struct TRequest {
    TRequest(std::function<void()> Step, bool Waited) : Step(std::move(Step)), Waited(Waited) {}

    std::function<void()> Step;
    bool Waited;              // the requesting thread waits for Done; else the queue owns it
    std::exception_ptr Error; // what Step threw, handed back to a waiting requester
    bool Done = false;        // guarded by TRequestQueue::Mutex
};

class TMainThreadAgent;

struct TRequestQueue {
    std::mutex Mutex;
    std::condition_variable Arrived;  // the main thread waits here: a request or a wake-up came
    std::condition_variable Finished; // requesters wait here for their request's Done
    std::deque<TRequest*> Requests;
    uint64_t Wakeups = 0;              // counts WakeMainThread calls
    TMainThreadAgent* Agent = nullptr; // receives wake-up events while an application exists
    bool WakeUpPosted = false;         // an event is on its way to Agent
};

// Never destroyed: threads still running while the process exits may reach it.
TRequestQueue& Queue() {
    static auto* queue = new TRequestQueue;
    return *queue;
}

std::atomic<std::thread::id> mainThreadId{};

const QEvent::Type WakeUpEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

void PostWakeUpLocked(TRequestQueue& queue);

// Lives on the main thread while a QCoreApplication exists: serves the queue from the event loop
// and watches the application for quit requests.
class TMainThreadAgent final : public QObject {
public:
    explicit TMainThreadAgent(QCoreApplication* Application) {
        Application->installEventFilter(this);
        connect(Application, &QCoreApplication::aboutToQuit, this, [] { ClearQuitRequest(); });
    }

protected:
    bool event(QEvent* Event) override {
        if (Event->type() != WakeUpEventType)
            return QObject::event(Event);
        {
            std::lock_guard lock(Queue().Mutex);
            Queue().WakeUpPosted = false;
        }
        // Exceptions must not cross the event loop; the ones of waited requests never get here.
        try {
            CheckSynchronize();
        } catch (const std::exception& error) {
            qCritical("Unhandled error in a queued main-thread request: %s", error.what());
        } catch (...) {
            qCritical("Unhandled error in a queued main-thread request");
        }
        // After an error the rest of the round is still pending; the event loop comes back for it.
        std::lock_guard lock(Queue().Mutex);
        if (!Queue().Requests.empty())
            PostWakeUpLocked(Queue());
        return true;
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Quit && Watched == QCoreApplication::instance())
            NoteQuitRequest(0);
        return false;
    }
};

void PostWakeUpLocked(TRequestQueue& queue) {
    if (queue.Agent == nullptr || queue.WakeUpPosted)
        return;
    queue.WakeUpPosted = true;
    QCoreApplication::postEvent(queue.Agent, new QEvent(WakeUpEventType));
}

// Whether an agent serves the queue for the current application; spares the lock on the way.
std::atomic<bool> attached{false};

// Main thread only: makes sure the running application, if any, serves the queue.
void AttachToApplication() {
    if (attached.load())
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    auto& queue = Queue();
    std::lock_guard lock(queue.Mutex);
    if (queue.Agent != nullptr)
        return;
    queue.Agent = new TMainThreadAgent(application);
    attached = true;
    QObject::connect(application, &QObject::destroyed, [] {
        auto& queue = Queue();
        std::lock_guard lock(queue.Mutex);
        delete queue.Agent;
        queue.Agent = nullptr;
        queue.WakeUpPosted = false;
        attached = false;
    });
    // Requests made before the application existed are served by its event loop too.
    if (!queue.Requests.empty())
        PostWakeUpLocked(queue);
}

void RequireMainThread(const char* Operation) {
    if (!IsMainThread())
        throw EInvalidOperation(std::string(Operation) + " called outside the main thread");
}

// Runs the oldest pending request; false when there is none.
bool RunOneRequest() {
    auto& queue = Queue();
    TRequest* request = nullptr;
    {
        std::lock_guard lock(queue.Mutex);
        if (queue.Requests.empty())
            return false;
        request = queue.Requests.front();
        queue.Requests.pop_front();
    }
    std::exception_ptr error;
    try {
        request->Step();
    } catch (...) {
        error = std::current_exception();
    }
    if (!request->Waited) {
        delete request;
        if (error)
            std::rethrow_exception(error);
        return true;
    }
    // Notified under the lock: the requester may destroy the request as soon as it sees Done. The
    // error is moved, so that only the requester holds it from now on and frees it.
    std::lock_guard lock(queue.Mutex);
    request->Error = std::move(error);
    request->Done = true;
    queue.Finished.notify_all();
    return true;
}

} // namespace

void SetMainThread() {
    mainThreadId = std::this_thread::get_id();
    AttachToApplication();
}

std::thread::id MainThreadId() {
    std::thread::id id = mainThreadId.load();
    if (id != std::thread::id())
        return id;
    // Unknown so far: the application's thread, or else the caller.
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && application->thread() != QThread::currentThread())
        return id;
    std::thread::id unset;
    mainThreadId.compare_exchange_strong(unset, std::this_thread::get_id());
    return mainThreadId.load();
}

bool IsMainThread() {
    if (MainThreadId() != std::this_thread::get_id())
        return false;
    AttachToApplication();
    return true;
}

void RunOnMainThread(std::function<void()> Step) {
    if (IsMainThread()) {
        Step();
        return;
    }
    auto& queue = Queue();
    TRequest request(std::move(Step), true);
    {
        std::unique_lock lock(queue.Mutex);
        queue.Requests.push_back(&request);
        queue.Arrived.notify_all();
        PostWakeUpLocked(queue);
        queue.Finished.wait(lock, [&request] { return request.Done; });
    }
    if (request.Error)
        std::rethrow_exception(request.Error);
}

void QueueOnMainThread(std::function<void()> Step) {
    auto& queue = Queue();
    auto* request = new TRequest(std::move(Step), false);
    std::lock_guard lock(queue.Mutex);
    queue.Requests.push_back(request);
    queue.Arrived.notify_all();
    PostWakeUpLocked(queue);
}

bool CheckSynchronize(uint32_t TimeoutMs) {
    RequireMainThread("CheckSynchronize");
    auto& queue = Queue();
    size_t pending = 0;
    {
        std::unique_lock lock(queue.Mutex);
        if (queue.Requests.empty() && TimeoutMs > 0) {
            const uint64_t wakeups = queue.Wakeups;
            const auto arrived = [&] {
                return !queue.Requests.empty() || queue.Wakeups != wakeups;
            };
            if (TimeoutMs == InfiniteWait)
                queue.Arrived.wait(lock, arrived);
            else
                queue.Arrived.wait_for(lock, std::chrono::milliseconds(TimeoutMs), arrived);
        }
        pending = queue.Requests.size();
    }
    size_t ran = 0;
    while (ran < pending && RunOneRequest())
        ++ran;
    return ran > 0;
}

bool ServeMainThreadUntil(const std::function<bool()>& Done, uint32_t TimeoutMs) {
    RequireMainThread("ServeMainThreadUntil");
    auto& queue = Queue();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        // Taking the wake-up count before looking at Done loses no wake-up: one that comes after
        // this point ends the wait below at once.
        uint64_t wakeups = 0;
        {
            std::lock_guard lock(queue.Mutex);
            wakeups = queue.Wakeups;
        }
        CheckSynchronize();
        if (Done())
            return true;
        std::unique_lock lock(queue.Mutex);
        const auto woken = [&] { return !queue.Requests.empty() || queue.Wakeups != wakeups; };
        if (TimeoutMs == InfiniteWait) {
            queue.Arrived.wait(lock, woken);
        } else if (!queue.Arrived.wait_until(lock, deadline, woken)) {
            lock.unlock();
            return Done();
        }
    }
}

void WakeMainThread() {
    auto& queue = Queue();
    std::lock_guard lock(queue.Mutex);
    ++queue.Wakeups;
    queue.Arrived.notify_all();
}
