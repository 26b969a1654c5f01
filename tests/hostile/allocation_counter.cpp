/*
 * Replaces the program's global operator new and delete so that every block taken through them is
 * added to a live byte total and every block given back is subtracted from it, while a peak total
 * records the highest live value seen. The plain forms retry through the installed new handler,
 * the nothrow forms return null instead, and the aligned forms use posix_memalign. All delete
 * forms free with std::free, which serves blocks from both malloc and posix_memalign. Relaxed
 * ordering suffices because each counter is only a running total, read on its own.
 */
#include "tests/hostile/allocation_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

// Every block is counted with its usable size, which is the same when it is taken and when it is
// given back.
namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void* Counted(void* Block) {
    if (Block == nullptr)
        return nullptr;
    const auto size = static_cast<int64_t>(malloc_usable_size(Block));
    // fetch_add returns the total before this block, so adding size gives the total with it: 1000
    // live plus a 24-byte block gives 1024.
    const int64_t live = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, so the loop ends once this thread stores live
    // or another stores a value at least as high.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return Block;
}

void Release(void* Block) {
    if (Block == nullptr)
        return;
    liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(Block)), std::memory_order_relaxed);
    std::free(Block);
}

void* Take(std::size_t Size) {
    for (;;) {
        // A size of 0 asks for 1 byte, so even an empty request gets a distinct non-null block.
        if (void* block = Counted(std::malloc(Size == 0 ? 1 : Size)))
            return block;
        // With no handler installed the failure becomes bad_alloc; otherwise the handler runs and
        // the allocation is tried again.
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* TakeAligned(std::size_t Size, std::align_val_t Alignment) {
    void* block = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so a smaller request
    // is raised to it.
    const auto alignment = std::max(static_cast<std::size_t>(Alignment), sizeof(void*));
    if (posix_memalign(&block, alignment, Size == 0 ? 1 : Size) != 0)
        throw std::bad_alloc();
    return Counted(block);
}

} // namespace

namespace allocation_counter {

int64_t LiveBytes() {
    return liveBytes.load(std::memory_order_relaxed);
}

int64_t PeakBytes() {
    return peakBytes.load(std::memory_order_relaxed);
}

void ResetPeak() {
    // Afterwards PeakBytes equals LiveBytes, so a peak measured from this point starts at zero
    // growth.
    peakBytes.store(liveBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace allocation_counter

void* operator new(std::size_t Size) {
    return Take(Size);
}
void* operator new[](std::size_t Size) {
    return Take(Size);
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
    // Counted passes a null block through uncounted, so a failed nothrow request yields null.
    return Counted(std::malloc(Size == 0 ? 1 : Size));
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
    return Counted(std::malloc(Size == 0 ? 1 : Size));
}
void* operator new(std::size_t Size, std::align_val_t Alignment) {
    return TakeAligned(Size, Alignment);
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) {
    return TakeAligned(Size, Alignment);
}

void operator delete(void* Block) noexcept {
    Release(Block);
}
void operator delete[](void* Block) noexcept {
    Release(Block);
}
void operator delete(void* Block, std::size_t) noexcept {
    Release(Block);
}
void operator delete[](void* Block, std::size_t) noexcept {
    Release(Block);
}
void operator delete(void* Block, std::align_val_t) noexcept {
    Release(Block);
}
void operator delete[](void* Block, std::align_val_t) noexcept {
    Release(Block);
}
void operator delete(void* Block, std::size_t, std::align_val_t) noexcept {
    Release(Block);
}
void operator delete[](void* Block, std::size_t, std::align_val_t) noexcept {
    Release(Block);
}
