/*
 * Builds the cached nearest-colour lookup: the constructor copies up to 256 palette colours and
 * seeds each colour's 15-bit cell with the first entry that falls in it, and NearestEntry is the
 * linear search that LookupColor uses for cells still empty.
 */
#include "gif/color/color_lookup.h"

#include <algorithm>
#include <cstdlib>

TFastColorLookup::TFastColorLookup(std::span<const TColor> Palette)
    : TColorLookup(static_cast<int>(std::min<size_t>(Palette.size(), MaxEntries))),
      cells_(std::make_unique<int16_t[]>(CellCount)) {
    std::fill_n(cells_.get(), CellCount, int16_t{-1});
    for (int i = 0; i < colors_; ++i) {
        const TColor color = Palette[i];
        Entry& entry = entries_[i];
        entry.Red = color & 0xFF;
        entry.Green = (color >> 8) & 0xFF;
        entry.Blue = (color >> 16) & 0xFF;
        // An entry whose cell an earlier entry already holds stays reachable only by the search.
        int16_t& cell =
            cells_[(entry.Red >> 3) | ((entry.Green >> 3) << 5) | ((entry.Blue >> 3) << 10)];
        if (cell < 0)
            cell = static_cast<int16_t>(i);
    }
}

int TFastColorLookup::NearestEntry(int Red, int Green, int Blue) const {
    int best = 0;
    // Above any reachable distance (at most 3 × 255 = 765), so the first entry is always taken;
    // with no entries the result is 0.
    int bestDistance = 0x30000;
    for (int i = 0; i < colors_; ++i) {
        const Entry& entry = entries_[i];
        const int distance =
            std::abs(entry.Red - Red) + std::abs(entry.Green - Green) + std::abs(entry.Blue - Blue);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
