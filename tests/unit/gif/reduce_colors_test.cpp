/*
 * These tests check ReduceColors, which turns a bitmap into an 8-bit paletted one using a fixed,
 * quantized or given palette and a dither kind, or into a 24-bit copy for redNone. SourceOf builds
 * a 24-bit source that repeats a colour list and then converts it to the format a test asks for.
 * PaletteOf reads back the result's palette, ExpectBlackFrom checks that the unused tail of the
 * 256-entry table is black, and IndexAt reads raw index bytes. The last tests pass every method
 * and dither kind over tiny pictures, and test frame import through TGIFSubImage::Assign, which
 * uses the image's method and dither settings.
 */
#include "gif/color/reduce_colors.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gif/gif_image.h"
#include "gif/sub_image.h"

namespace {

// A 24-bit bitmap whose pixel i (rows top to bottom) is Colors[i % Colors.size()].
std::unique_ptr<TBitmap> SourceOf(int Width, int Height, const std::vector<TColor>& Colors,
                                  TPixelFormat Format = pf24bit) {
    // The pixels are written at 24 bits, 3 bytes per pixel in blue, green, red order, and only
    // then converted to Format.
    auto bitmap = std::make_unique<TBitmap>(Width, Height, pf24bit);
    size_t i = 0;
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < Width; ++x, ++i) {
            const TColor color = Colors[i % Colors.size()];
            row[x * 3] = ColorBlue(color);
            row[x * 3 + 1] = ColorGreen(color);
            row[x * 3 + 2] = ColorRed(color);
        }
    }
    bitmap->SetPixelFormat(Format);
    return bitmap;
}

std::vector<TPaletteEntry> PaletteOf(const TBitmap& Bitmap) {
    // A result without a palette, such as a 24-bit one, yields an empty list.
    if (!Bitmap.PaletteHandle())
        return {};
    const auto entries = Bitmap.PaletteHandle()->Entries();
    return {entries.begin(), entries.end()};
}

TColor EntryColor(const TPaletteEntry& Entry) {
    return RGBToColor(Entry.Red, Entry.Green, Entry.Blue);
}

// The written colour table holds 256 entries; those from First on must all be black.
void ExpectBlackFrom(const std::vector<TPaletteEntry>& Palette, size_t First) {
    ASSERT_EQ(Palette.size(), 256u);
    for (size_t i = First; i < Palette.size(); ++i)
        EXPECT_EQ(EntryColor(Palette[i]), clBlack) << "entry " << i;
}

uint8_t IndexAt(const TBitmap& Bitmap, int X, int Y) {
    // An 8-bit result holds one byte per pixel, so X is also the byte offset in the row.
    return Bitmap.ScanLine(Y)[X];
}

} // namespace

TEST(ReduceColors, FixedPalettesMapKnownColours) {
    struct TCase {
        TReductionMethod Method;
        TColor Color;
        int Index;
        TColor Chosen;
        int Entries;
    };
    // Cube216 rounds each channel to a step of 51: 200 becomes 153 (step 3), 100 becomes 102 (step
    // 2), 50 becomes 51 (step 1). The index is 3*36 + 2*6 + 1 = 121. Mono puts 128 on white and
    // 126 on black.
    const TCase cases[] = {
        {redGray256, RGBToColor(255, 0, 0), 76, RGBToColor(76, 76, 76), 256},
        {redMono, RGBToColor(128, 128, 128), 1, clWhite, 2},
        {redMono, RGBToColor(126, 126, 126), 0, clBlack, 2},
        {redCube216, RGBToColor(200, 100, 50), 121, RGBToColor(153, 102, 51), 216},
        {redGray4, RGBToColor(170, 170, 170), 2, RGBToColor(192, 192, 192), 4},
    };
    for (const TCase& c : cases) {
        // A 32-bit source, so that the conversion to 24 bits is part of the way.
        auto source = SourceOf(3, 2, {c.Color}, pf32bit);
        auto result = ReduceColors(*source, c.Method, ditherNearest, nullptr, 8);
        ASSERT_EQ(result->PixelFormat(), pf8bit) << int(c.Method);
        ASSERT_EQ(result->Width(), 3);
        ASSERT_EQ(result->Height(), 2);
        const std::vector<TPaletteEntry> palette = PaletteOf(*result);
        ExpectBlackFrom(palette, c.Entries);
        EXPECT_EQ(IndexAt(*result, 2, 1), c.Index) << int(c.Method);
        EXPECT_EQ(EntryColor(palette[c.Index]), c.Chosen) << int(c.Method);
        // PixelColor goes through the palette, so the index and the palette entry must agree.
        EXPECT_EQ(result->PixelColor(0, 0), c.Chosen) << int(c.Method);
    }
}

TEST(ReduceColors, OctreeKeepsFewColoursExactly) {
    const std::vector<TColor> colors = {RGBToColor(10, 20, 30), RGBToColor(250, 0, 0),
                                        RGBToColor(0, 250, 0), RGBToColor(7, 7, 200),
                                        RGBToColor(128, 128, 128)};
    auto source = SourceOf(7, 5, colors);
    // Five colours fit in the table, so octree quantizing keeps each one exactly.
    auto result = ReduceColors(*source, redOctree, ditherFloydSteinberg, nullptr, 3);
    const std::vector<TPaletteEntry> palette = PaletteOf(*result);
    ExpectBlackFrom(palette, 5);
    std::set<TColor> used;
    for (int i = 0; i < 5; ++i)
        used.insert(EntryColor(palette[i]));
    EXPECT_EQ(used, std::set<TColor>(colors.begin(), colors.end()));
    // Every pixel finds its exact colour, so nothing is left to diffuse.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(result->PixelColor(x, y), colors[(y * 7 + x) % colors.size()]);
}

TEST(ReduceColors, OctreeOfOneColourFillsTheRestWithBlack) {
    auto source = SourceOf(4, 4, {RGBToColor(90, 180, 45)});
    const std::vector<TPaletteEntry> palette =
        PaletteOf(*ReduceColors(*source, redOctree, ditherNearest, nullptr, 4));
    ExpectBlackFrom(palette, 1);
    EXPECT_EQ(EntryColor(palette[0]), RGBToColor(90, 180, 45));
}

TEST(ReduceColors, OctreeSystemPutsQuantizedColoursBetweenTheStaticOnes) {
    auto source = SourceOf(2, 2, {RGBToColor(1, 2, 3), RGBToColor(200, 100, 50)});
    const std::vector<TPaletteEntry> palette =
        PaletteOf(*ReduceColors(*source, redOctreeSystem, ditherNearest, nullptr, 8));
    // The 20 static colours are split in two: the first 10 at the start of the table, the last 10
    // at entries 246 to 255.
    const auto system = SystemPalette20()->Entries();
    ASSERT_EQ(palette.size(), 256u);
    ASSERT_EQ(system.size(), 20u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(EntryColor(palette[i]), EntryColor(system[i])) << i;
        EXPECT_EQ(EntryColor(palette[246 + i]), EntryColor(system[10 + i])) << i;
    }
    // Quantized colours start at entry 10, right after the first static half, and the rest of the
    // middle stays black.
    EXPECT_EQ(EntryColor(palette[10]), RGBToColor(1, 2, 3));
    EXPECT_EQ(EntryColor(palette[11]), RGBToColor(200, 100, 50));
    for (int i = 12; i < 246; ++i)
        EXPECT_EQ(EntryColor(palette[i]), clBlack) << i;
}

TEST(ReduceColors, GivenPaletteIsCopied) {
    const std::vector<TPaletteEntry> entries = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};
    const TPaletteHandle given = CreateLogicalPalette(entries);
    auto source = SourceOf(2, 1, {RGBToColor(200, 30, 30), RGBToColor(20, 20, 220)});
    auto result = ReduceColors(*source, redGivenPalette, ditherNearest, given, 8);
    // The result owns a palette of its own, not the handle it was given.
    EXPECT_NE(result->PaletteHandle(), given);
    const std::vector<TPaletteEntry> palette = PaletteOf(*result);
    ExpectBlackFrom(palette, 3);
    EXPECT_EQ(std::vector<TPaletteEntry>(palette.begin(), palette.begin() + 3), entries);
    // Each pixel takes the nearest given entry: the reddish pixel gets index 1, the bluish one
    // index 2.
    EXPECT_EQ(IndexAt(*result, 0, 0), 1);
    EXPECT_EQ(IndexAt(*result, 1, 0), 2);
    // No colours to choose from: an empty result.
    EXPECT_TRUE(ReduceColors(*source, redGivenPalette, ditherNearest, nullptr, 8)->Empty());
}

TEST(ReduceColors, NoneCopiesAt24Bits) {
    auto source = SourceOf(3, 3, {RGBToColor(1, 2, 3), RGBToColor(4, 5, 6)}, pf32bit);
    auto result = ReduceColors(*source, redNone, ditherStucki, nullptr, 8);
    ASSERT_EQ(result->PixelFormat(), pf24bit);
    EXPECT_EQ(source->PixelFormat(), pf32bit);
    // Pixel (2,2) is number 8 and takes colour 8 % 2 = 0; pixel (1,2) is number 7 and takes colour
    // 1.
    EXPECT_EQ(result->PixelColor(2, 2), RGBToColor(1, 2, 3));
    EXPECT_EQ(result->PixelColor(1, 2), RGBToColor(4, 5, 6));
}

TEST(ReduceColors, UnknownMethodOrDitherKindGivesAnEmptyBitmap) {
    auto source = SourceOf(4, 4, {RGBToColor(10, 200, 30)});
    // Values outside the known enumerators give an empty bitmap rather than a failure.
    EXPECT_TRUE(ReduceColors(*source, TReductionMethod(10), ditherNearest, nullptr, 8)->Empty());
    EXPECT_TRUE(ReduceColors(*source, redCube216, TDitherKind(7), nullptr, 8)->Empty());
}

TEST(ReduceColors, EachDitherKindHasItsOwnPattern) {
    // A grey ramp in black and white. The nearest colour cuts it at 128; every diffusing kind
    // keeps about as much white as the ramp's mean and leaves its own pattern.
    const int width = 64, height = 16;
    TBitmap source(width, height, pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::fill_n(source.ScanLine(y) + x * 3, 3, static_cast<uint8_t>(x * 4));
    std::vector<std::vector<uint8_t>> patterns;
    for (int kind = ditherNearest; kind <= ditherBurkes; ++kind) {
        auto result = ReduceColors(source, redMono, TDitherKind(kind), nullptr, 8);
        ASSERT_EQ(result->Width(), width) << kind;
        std::vector<uint8_t> indices;
        int white = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                indices.push_back(IndexAt(*result, x, y));
                white += indices.back();
                if (kind == ditherNearest) {
                    // With nearest colour, x*4 >= 128 exactly when x >= 32, so the cut falls at
                    // column 32.
                    ASSERT_EQ(indices.back(), x >= 32 ? 1 : 0) << x;
                }
            }
        }
        // The ramp's mean, 126, is 49 % of white.
        EXPECT_NEAR(white, 0.49 * width * height, 0.03 * width * height) << kind;
        // Each dither kind's index pattern must differ from every kind before it.
        for (const auto& earlier : patterns)
            EXPECT_NE(indices, earlier) << kind;
        patterns.push_back(indices);
    }
}

TEST(ReduceColors, FrameImportReducesAsTheImageAsks) {
    TGIFImage image;
    image.SetReductionMethod(redCube216);
    image.SetDitherKind(ditherNearest);
    TGIFList& frames = image.FrameList();
    auto& frame = static_cast<TGIFSubImage&>(
        frames.ItemAt(frames.AppendItem(std::make_unique<TGIFSubImage>(&image))));
    auto source = SourceOf(3, 2, {RGBToColor(200, 100, 50), RGBToColor(51, 102, 153)}, pf32bit);
    frame.Assign(*source);
    ASSERT_EQ(frame.Width(), 3);
    ASSERT_EQ(frame.Height(), 2);
    // Cube216 indices are red step*36 + green step*6 + blue step, so (51,102,153) has steps 1, 2,
    // 3 and index 36 + 12 + 3 = 51.
    EXPECT_EQ(frame.PixelAt(0, 0), 121);
    EXPECT_EQ(frame.PixelAt(1, 0), 51);
    EXPECT_EQ(frame.LocalTable().ColorAt(121), RGBToColor(153, 102, 51));
    EXPECT_EQ(frame.LocalTable().ColorAt(51), RGBToColor(51, 102, 153));
}

TEST(ReduceColors, EveryMethodAndKindHandlesNarrowPictures) {
    // Error matrices reach up to three columns beyond a picture one column wide.
    const TPaletteHandle given =
        CreateLogicalPalette(std::vector<TPaletteEntry>{{0, 0, 0, 0}, {9, 99, 199, 0}});
    // The number of entries each method may use, indexed by the method's value. The given
    // palette's bound is 2, its two entries.
    const int colours[] = {0, 20, 256, 4, 2, 256, 216, 4, 256, 2};
    for (auto [width, height] : {std::pair{1, 1}, std::pair{1, 7}, std::pair{2, 5}}) {
        auto source =
            SourceOf(width, height,
                     {RGBToColor(250, 3, 128), RGBToColor(17, 200, 90), RGBToColor(128, 128, 127)});
        for (int method = redSystem20; method <= redGivenPalette; ++method) {
            for (int kind = ditherNearest; kind <= ditherBurkes; ++kind) {
                auto result =
                    ReduceColors(*source, TReductionMethod(method), TDitherKind(kind), given, 2);
                ASSERT_EQ(result->Width(), width) << method << " " << kind;
                ASSERT_EQ(result->Height(), height);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_LT(IndexAt(*result, x, y), colours[method]) << method << " " << kind;
            }
        }
    }
}
