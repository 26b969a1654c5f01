// Zero-filled memory blocks for pixel rows. Blocks of a megabyte or more are mapped with their
// pages made at once: a freshly rendered picture touches every page anyway, and one request is
// much cheaper than a fault per page (notably under virtualisation). Smaller blocks come from the
// heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct TLargeBlockDeleter {
    size_t size = 0;
    void operator()(uint8_t* Block) const;
};
using TLargeBlock = std::unique_ptr<uint8_t, TLargeBlockDeleter>;

// Null when the memory cannot be had.
TLargeBlock AllocateLargeBlock(size_t Size);
