/*
 * Creates a fresh 216-entry palette with red slowest and blue fastest, matching the index
 * TNetscapeColorLookup returns: red × 36 + green × 6 + blue.
 */
#include "gif/color/cube_palette.h"

#include <vector>

TPaletteHandle MakeCubePalette() {
    std::vector<TPaletteEntry> entries;
    entries.reserve(216);
    for (int red = 0; red < 6; ++red)
        for (int green = 0; green < 6; ++green)
            for (int blue = 0; blue < 6; ++blue)
                entries.push_back({static_cast<uint8_t>(51 * red), static_cast<uint8_t>(51 * green),
                                   static_cast<uint8_t>(51 * blue), 0});
    return CreateLogicalPalette(entries);
}
