// What the writer does with colour tables and indices, for tests that check what it wrote: tables
// are padded to a power of two, and an index outside the table a frame is encoded with is refused.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/color_map.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"

// The table's entries and zero entries up to the next power of two, as the writer pads it.
inline std::vector<uint8_t> PaddedTable(const TGIFColorMap& Table) {
    if (Table.EntryCount() == 0)
        return {};
    std::vector<uint8_t> bytes(Table.EntryData(), Table.EntryData() + 3 * Table.EntryCount());
    bytes.resize(size_t{3} << Table.BitsPerEntry(), 0);
    return bytes;
}

// Whether some frame holds an index the writer must refuse: at or above the local table's
// entry count, or without one at or above 2^(largest bits per entry of all tables).
inline bool HoldsIndexOutsideItsTable(const TGIFImage& Image) {
    for (int i = 0; i < Image.FrameList().ItemCount(); ++i) {
        const TGIFSubImage& frame = Image.FrameList().Frame(i);
        if (frame.IsEmptyFrame())
            continue;
        const int local = frame.LocalTable().EntryCount();
        const int tableSize = local > 0 ? local : 1 << Image.LargestTableBits();
        const uint8_t* pixels = frame.PixelData();
        if (std::any_of(pixels, pixels + frame.PixelDataSize(),
                        [tableSize](uint8_t Index) { return Index >= tableSize; }))
            return true;
    }
    return false;
}
