/*
 * Tests TColorQuantizer through AddColor, LeafCount and ColorTable: colours within the limit come
 * back exactly, ordered by octree child index; a reduction merges the newest deepest node into its
 * mean; random input never exceeds the limit.
 */
#include "gif/color/octree_quantizer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(OctreeQuantizer, FewColoursComeBackExactlyInChildIndexOrder) {
    TColorQuantizer quantizer(4);
    // The top bits choose the first child: red counts 4, green 2, blue 1.
    for (int i = 0; i < 3; ++i) {
        quantizer.AddColor(255, 0, 0);
        quantizer.AddColor(0, 0, 255);
        quantizer.AddColor(0, 255, 0);
        quantizer.AddColor(0, 0, 254);
    }
    EXPECT_EQ(quantizer.LeafCount(), 4);
    // Both blues share child index 1 down to the last bit, where 254 gives 0 and 255 gives 1, so
    // they sort first; green is index 2 and red is 4.
    const std::vector<TColor> expected = {RGBToColor(0, 0, 254), RGBToColor(0, 0, 255),
                                          RGBToColor(0, 255, 0), RGBToColor(255, 0, 0)};
    EXPECT_EQ(quantizer.ColorTable(), expected);
}

TEST(OctreeQuantizer, ReducesTheNewestNodeOfTheDeepestLevel) {
    // The fourth colour makes four leaves for three colours; the newest level-7 node is the one
    // holding the last two colours, which merge into their mean.
    TColorQuantizer quantizer(3);
    quantizer.AddColor(0, 0, 0);
    quantizer.AddColor(0, 0, 1);
    quantizer.AddColor(255, 255, 254);
    quantizer.AddColor(255, 255, 255);
    quantizer.AddColor(255, 255, 255);
    EXPECT_EQ(quantizer.LeafCount(), 3);
    const std::vector<TColor> expected = {RGBToColor(0, 0, 0), RGBToColor(0, 0, 1),
                                          RGBToColor(255, 255, 254)};
    EXPECT_EQ(quantizer.ColorTable(), expected);
}

TEST(OctreeQuantizer, OneColourLeftIsTheMeanOfAllPixels) {
    TColorQuantizer quantizer(1);
    quantizer.AddColor(0, 0, 0);
    quantizer.AddColor(255, 255, 255);
    quantizer.AddColor(30, 60, 90);
    // Each channel is its sum over the three pixels divided by three: (0+255+30)/3 = 95,
    // (0+255+60)/3 = 105, (0+255+90)/3 = 115.
    EXPECT_EQ(quantizer.ColorTable(), std::vector<TColor>{RGBToColor(95, 105, 115)});
}

TEST(OctreeQuantizer, NeverHoldsMoreLeavesThanColours) {
    TColorQuantizer quantizer(16);
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t value = random();
        quantizer.AddColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
        // This is checked after every pixel, so the limit must hold straight after each AddColor,
        // not only when the table is read.
        ASSERT_LE(quantizer.LeafCount(), 16) << "after pixel " << i;
    }
    EXPECT_EQ(quantizer.ColorTable().size(), static_cast<size_t>(quantizer.LeafCount()));
}
