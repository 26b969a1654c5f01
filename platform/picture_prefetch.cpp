#include "platform/picture_prefetch.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <optional>
#include <system_error>

namespace {

// What tells a file and its content apart from another, or from itself after a write.
struct TFileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;

    bool operator==(const TFileIdentity& Other) const {
        return device == Other.device && inode == Other.inode && size == Other.size &&
               modified.tv_sec == Other.modified.tv_sec &&
               modified.tv_nsec == Other.modified.tv_nsec &&
               changed.tv_sec == Other.changed.tv_sec && changed.tv_nsec == Other.changed.tv_nsec;
    }
};

std::optional<TFileIdentity> RegularFileIdentity(const std::string& FileName) {
    struct stat info {};
    if (::stat(FileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return TFileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool Before(const timespec& A, const timespec& B) {
    return A.tv_sec < B.tv_sec || (A.tv_sec == B.tv_sec && A.tv_nsec < B.tv_nsec);
}

constexpr int PrefetchNice = 10;

struct TPrefetch {
    TFileIdentity identity;
    // Null when the file changed while it was being read.
    std::future<std::unique_ptr<TGraphic>> graphic;
};

std::mutex PrefetchLock;
std::optional<TPrefetch> Prefetched;

} // namespace

void StartPicturePrefetch(const std::string& FileName, std::unique_ptr<TGraphic> Graphic) {
    const std::optional<TFileIdentity> identity = RegularFileIdentity(FileName);
    if (!identity || !Graphic)
        return;
    // File times come from a clock that moves in ticks: a file changed within the current tick
    // could change again within it and keep its times. Such a file is read when it is loaded.
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || !Before(identity->changed, now))
        return;
    TPrefetch prefetch{*identity, {}};
    try {
        prefetch.graphic =
            std::async(std::launch::async,
                       [FileName, expected = *identity,
                        graphic = std::move(Graphic)]() mutable -> std::unique_ptr<TGraphic> {
                           // The program being started has the processor first: the picture
                           // is wanted only once its window is built.
                           ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), PrefetchNice);
                           graphic->LoadFromFile(FileName);
                           if (RegularFileIdentity(FileName) != expected)
                               return nullptr;
                           return std::move(graphic);
                       });
    } catch (const std::system_error&) {
        return; // no thread: the load reads the file itself
    }
    std::optional<TPrefetch> replaced;
    std::lock_guard guard(PrefetchLock);
    replaced.swap(Prefetched);
    Prefetched = std::move(prefetch);
}

std::unique_ptr<TGraphic> TakePrefetchedPicture(const std::string& FileName) {
    std::optional<TPrefetch> prefetch;
    {
        std::lock_guard guard(PrefetchLock);
        if (!Prefetched)
            return nullptr;
        prefetch.swap(Prefetched);
    }
    if (RegularFileIdentity(FileName) != prefetch->identity)
        return nullptr;
    // Raises the load's own exception when it failed.
    return prefetch->graphic.get();
}

void DropPicturePrefetch() {
    std::optional<TPrefetch> prefetch;
    {
        std::lock_guard guard(PrefetchLock);
        prefetch.swap(Prefetched);
    }
    // The future's destructor waits for the load; its result or exception is dropped.
}
