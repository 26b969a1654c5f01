#include "gif/color/color_lookup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TLookupCase {
    const char* Name;
    TColorLookup* Lookup;
    uint8_t In[3];
    int Index;
    uint8_t Out[3];
};

} // namespace

// Each fixed palette maps colours as its class in gif/color/color_lookup.h says.
TEST(ColorLookup, FixedPalettesMapColoursAsDocumented) {
    TGrayScaleLookup gray;
    TMonochromeLookup mono;
    TNetscapeColorLookup cube;
    const TLookupCase cases[] = {
        {"gray red", &gray, {255, 0, 0}, 76, {76, 76, 76}},
        {"gray white", &gray, {255, 255, 255}, 255, {255, 255, 255}},
        {"mono 128", &mono, {128, 128, 128}, 1, {255, 255, 255}},
        {"mono 127", &mono, {127, 127, 127}, 0, {0, 0, 0}},
        {"mono 126", &mono, {126, 126, 126}, 0, {0, 0, 0}},
        {"cube", &cube, {200, 100, 50}, 121, {153, 102, 51}},
        {"cube level edges", &cube, {47, 48, 255}, 0 * 36 + 1 * 6 + 5, {0, 51, 255}},
        {"cube pure colour", &cube, {51, 102, 153}, 51, {51, 102, 153}},
    };
    for (const TLookupCase& c : cases) {
        uint8_t r = c.In[0], g = c.In[1], b = c.In[2];
        EXPECT_EQ(c.Lookup->LookupColor(r, g, b), c.Index) << c.Name;
        EXPECT_EQ(r, c.Out[0]) << c.Name;
        EXPECT_EQ(g, c.Out[1]) << c.Name;
        EXPECT_EQ(b, c.Out[2]) << c.Name;
    }
    EXPECT_EQ(gray.Colors(), 256);
    EXPECT_EQ(mono.Colors(), 2);
    EXPECT_EQ(cube.Colors(), 216);
}

TEST(FastColorLookup, NearestBySumOfDifferencesFirstEntryWinsTies) {
    // (5, 5, 0) is 10 away from both entries 1 and 2; entry 0 is farther.
    const std::vector<TColor> palette = {RGBToColor(200, 200, 200), RGBToColor(10, 0, 0),
                                         RGBToColor(0, 10, 0)};
    TFastColorLookup lookup(palette);
    EXPECT_EQ(lookup.Colors(), 3);
    EXPECT_EQ(lookup.NearestEntry(5, 5, 0), 1);
    EXPECT_EQ(lookup.NearestEntry(4, 6, 0), 2);

    uint8_t r = 5, g = 5, b = 0;
    EXPECT_EQ(lookup.LookupColor(r, g, b), 1);
    EXPECT_EQ(RGBToColor(r, g, b), RGBToColor(10, 0, 0));
    // The cell of (0..7, 0..7, 0..7) now answers entry 1, although entry 2 is nearer to this one.
    r = 0, g = 7, b = 0;
    EXPECT_EQ(lookup.LookupColor(r, g, b), 1);
}

TEST(FastColorLookup, EntriesClaimTheirOwnCellInOrder) {
    // Entries 0 and 1 share a cell, so entry 1's exact colour answers entry 0; entry 2 holds its
    // own cell although entry 3 is an exact match for a colour of that cell.
    const std::vector<TColor> palette = {RGBToColor(1, 1, 1), RGBToColor(6, 6, 6),
                                         RGBToColor(200, 0, 0), RGBToColor(203, 0, 0)};
    TFastColorLookup lookup(palette);
    uint8_t r = 6, g = 6, b = 6;
    EXPECT_EQ(lookup.LookupColor(r, g, b), 0);
    EXPECT_EQ(RGBToColor(r, g, b), RGBToColor(1, 1, 1));
    r = 203, g = 0, b = 0;
    EXPECT_EQ(lookup.LookupColor(r, g, b), 2);
    // A cell no entry claimed searches: (208, 0, 0) is nearest to entry 3.
    r = 208, g = 0, b = 0;
    EXPECT_EQ(lookup.LookupColor(r, g, b), 3);
}

TEST(FastColorLookup, ReadsAtMost256EntriesAndAnEmptyPaletteHasNoColours) {
    std::vector<TColor> palette(300, RGBToColor(9, 9, 9));
    palette[256] = RGBToColor(255, 255, 255);
    TFastColorLookup lookup(palette);
    EXPECT_EQ(lookup.Colors(), 256);
    EXPECT_EQ(lookup.NearestEntry(255, 255, 255), 0);
    EXPECT_EQ(TFastColorLookup(std::vector<TColor>{}).Colors(), 0);
}
