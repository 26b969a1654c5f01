/*
 * Allocation and release choose the same path from the size the deleter keeps: blocks of at least
 * MappedFrom bytes are mapped, smaller ones come zeroed from calloc.
 */
#include "platform/large_block.h"

#include <cstdlib>
#include <sys/mman.h>

namespace {
// 1 << 20 is 1048576: a block of that many bytes is mapped, one byte less is not.
constexpr size_t MappedFrom = size_t{1} << 20;
}

void TLargeBlockDeleter::operator()(uint8_t* Block) const {
    if (!Block)
        return;
    if (size >= MappedFrom)
        munmap(Block, size);
    else
        std::free(Block);
}

TLargeBlock AllocateLargeBlock(size_t Size) {
    if (Size >= MappedFrom) {
        void* block = mmap(nullptr, Size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block == MAP_FAILED)
            return TLargeBlock(nullptr, {Size});
        return TLargeBlock(static_cast<uint8_t*>(block), {Size});
    }
    // Size 0 asks for one byte, so success is non-null.
    return TLargeBlock(static_cast<uint8_t*>(std::calloc(Size == 0 ? 1 : Size, 1)), {Size});
}
