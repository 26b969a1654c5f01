/*
 * Runs one job per file on worker threads while the calling thread writes each file's output in
 * the order of the paths. Workers take indices from next_ under mutex_, run the job inside a
 * TConsoleCapture and store the result in results_. Run waits on changed_ for each index in turn,
 * advances written_ and replays the output; the rising written_ lets blocked workers take further
 * files. When output cannot be written, Stop sets stopped_ so workers take no new file.
 */
#include "tools/file_batch.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tools/console.h"

namespace {

// How far the workers may run ahead of the file whose output is written next: the output kept
// for the files after it stays bounded when one file takes long.
constexpr size_t LookAhead = 64;

struct TFileResult {
    TConsoleOutput Output;
    int Status = 0;
};

class TFileBatch {
public:
    TFileBatch(const QStringList& Paths, const TFileJob& Job)
        : paths_(Paths), job_(Job), results_(static_cast<size_t>(Paths.size())) {}

    // The jthreads join when threads goes out of scope, after each worker has ended on stopped_ or
    // on having no index left.
    int Run(int Workers) {
        std::vector<std::jthread> threads;
        threads.reserve(static_cast<size_t>(Workers));
        for (int i = 0; i < Workers; ++i)
            threads.emplace_back([this] { Work(); });
        int status = 0;
        for (size_t i = 0; i < results_.size(); ++i) {
            TFileResult result;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return results_[i].has_value(); });
                result = std::move(*results_[i]);
                // The taken result is cleared so its kept output does not stay in memory.
                results_[i].reset();
                ++written_;
            }
            // Wakes workers held back by the look-ahead limit, since written_ has moved on.
            changed_.notify_all();
            status = std::max(status, result.Status);
            // Replay runs outside the lock, so workers go on reading while output is written.
            if (!result.Output.Replay()) {
                status = std::max(status, 1);
                Stop();
                break;
            }
        }
        return status;
    }

private:
    void Work() {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                // Example: with written_ 0 workers may take indices 0 to 63; index 64 waits until
                // file 0's output has been taken.
                changed_.wait(lock, [&] { return stopped_ || next_ < written_ + LookAhead; });
                if (stopped_ || next_ >= results_.size())
                    return;
                index = next_++;
            }
            TFileResult result;
            {
                // The capture covers only the job, so the thread's writes are kept for just this
                // file.
                const TConsoleCapture capture(result.Output);
                result.Status = job_(paths_[static_cast<qsizetype>(index)]);
            }
            {
                const std::lock_guard lock(mutex_);
                results_[index] = std::move(result);
            }
            changed_.notify_all();
        }
    }

    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

    // Both are references: Paths and Job must outlive the batch, as they do within RunForEachFile.
    const QStringList& paths_;
    const TFileJob& job_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<TFileResult>> results_;
    size_t next_ = 0;    // the next file a worker takes
    size_t written_ = 0; // the files whose output has been taken for writing
    bool stopped_ = false;
};

} // namespace

// Counts the cores the process is allowed to run on, falling back to hardware_concurrency, which
// may be 0; either way the result is at least 1.
int FileWorkerCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        return std::max(CPU_COUNT(&allowed), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

int RunForEachFile(const QStringList& Paths, const TFileJob& Job) {
    TFileBatch batch(Paths, Job);
    // No more workers than files; no paths give no workers and status 0.
    return batch.Run(std::min(FileWorkerCount(), static_cast<int>(Paths.size())));
}
