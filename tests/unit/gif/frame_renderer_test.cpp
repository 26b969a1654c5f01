/*
 * Checks how a GIF frame turns its indices into a bitmap, a one-bit mask and a palette, when those
 * are cached and when they are dropped, plus the draw flags that choose dithering and MulDiv's
 * rounding. Frames come from AddTestFrame with a local or global table. GetFrameBitmap renders on
 * the first call and keeps the result, FrameMask marks transparent pixels, and FramePalette comes
 * from the local table, the image's global table or, when dithering, a 216-entry colour cube.
 * Progress goes to the image's OnProgress while rendering, and changes to tables, bounds or draw
 * flags clear the caches and fire the image's OnChange.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/mul_div.h"
#include "tests/unit/gif/frame_test_image.h"

namespace {

const TColor Red = RGBToColor(255, 0, 0);
const TColor Green = RGBToColor(0, 255, 0);
const TColor Blue = RGBToColor(0, 0, 255);
const TColor White = RGBToColor(255, 255, 255);

// One OnProgress call; the defaulted == lets a whole sequence of reports be compared at once.
struct TProgressRecord {
    TObject* sender;
    TProgressStage stage;
    int percent;
    std::string message;
    bool operator==(const TProgressRecord&) const = default;
};

// Reads Width bytes of row Y, one byte per pixel, so it fits only 8-bit bitmaps.
std::vector<uint8_t> Row(const TBitmap& Bitmap, int Y) {
    const uint8_t* row = Bitmap.ScanLine(Y);
    return {row, row + Bitmap.Width()};
}

} // namespace

TEST(FrameRendering, PlainBitmapCopiesIndicesWithTheFramePalette) {
    TGIFImage image;
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 3, 2, {0, 1, 2, 2, 1, 0});
    SetColors(frame.LocalTable(), {Red, Green, Blue});

    TBitmap* bitmap = frame.GetFrameBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(frame.GetFrameBitmap(), bitmap); // rendered once, then kept
    EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
    EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(Row(*bitmap, 1), (std::vector<uint8_t>{2, 1, 0}));
    EXPECT_EQ(bitmap->PixelColor(2, 0), RGBToColor(0, 0, 255));
    // The frame's palette is now the bitmap's.
    EXPECT_EQ(frame.FramePalette(), bitmap->PaletteHandle());
    // Without a transparent index there is no mask and none is waiting to be built.
    EXPECT_EQ(frame.FrameMask(), nullptr);
    EXPECT_FALSE(frame.MaskPending());
}

TEST(FrameRendering, ReportsProgressEvery32RowsRoundedToNearest) {
    TGIFImage image;
    // 70 rows of one pixel, all index 0.
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 1, 70, std::vector<uint8_t>(70, 0));
    SetColors(frame.LocalTable(), {Red, Green});
    std::vector<TProgressRecord> reports;
    image.OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t Percent, bool,
                           const TRect& R, const std::string& Msg) {
        // Rendering reports no rectangle.
        EXPECT_TRUE(R.IsEmpty());
        reports.push_back({Sender, Stage, Percent, Msg});
    };
    // Percents 0, 46 and 91 come from rows 0, 32 and 64: 32 x 100 / 70 = 45.7 rounds to 46, and 64
    // x 100 / 70 = 91.4 rounds to 91.
    frame.GetFrameBitmap();
    const std::vector<TProgressRecord> expected = {{&frame, psStarting, 0, "Rendering..."},
                                                   {&frame, psRunning, 0, "Rendering..."},
                                                   {&frame, psRunning, 46, "Rendering..."},
                                                   {&frame, psRunning, 91, "Rendering..."},
                                                   {&frame, psEnding, 100, "Rendering..."}};
    EXPECT_EQ(reports, expected);
}

TEST(FrameRendering, MaskMarksTransparentPixelsInWordAlignedRows) {
    TGIFImage image;
    SetColors(image.FileHeader().GlobalTable(), {Red, Green, Blue});
    // Index 2 (Blue) is transparent, and it sits at (0, 0) and (2, 1).
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 3, 2, {2, 0, 1, 1, 0, 2}, 2);
    // Read before any bitmap is asked for: with a transparent index in use, the mask is marked as
    // still to be built.
    EXPECT_TRUE(frame.MaskPending());
    EXPECT_TRUE(frame.HasMask());
    ASSERT_NE(frame.FrameMask(), nullptr);
    EXPECT_EQ(frame.FrameMask()->PixelFormat(), pf1bit);
    // Rows of 2 bytes; (0, 0) is bit 0x80 of byte 0, (2, 1) bit 0x20 of byte 2.
    EXPECT_EQ(GetMonoBitmapBits(*frame.FrameMask()), (std::vector<uint8_t>{0x80, 0, 0x20, 0}));
    // The transparent pixels keep their index in the plain bitmap.
    EXPECT_EQ(Row(*frame.GetFrameBitmap(), 0), (std::vector<uint8_t>{2, 0, 1}));
}

TEST(FrameRendering, AnUnusedTransparentIndexGivesNoMaskAndDrawsOpaque) {
    TGIFImage image;
    SetColors(image.FileHeader().GlobalTable(), {Red, Green, Blue});
    // No pixel uses the transparent index 2.
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 2, 1, {0, 1}, 2);
    EXPECT_FALSE(frame.HasMask());
    EXPECT_EQ(frame.FrameMask(), nullptr);
    TBitmap target(2, 1, pf32bit);
    frame.DrawFrame(target.Canvas(), {0, 0, 2, 1}, true, false);
    EXPECT_EQ(target.PixelColor(0, 0), RGBToColor(255, 0, 0));
    // Index 1 is drawn at full alpha, so no transparency reaches the target.
    EXPECT_EQ(qAlpha(target.Image().pixel(1, 0)), 255);
}

TEST(FrameRendering, EmptyFrameHasNoBitmapDrawsNothingAndReportsNothing) {
    TGIFImage image;
    image.SetWidth(4);
    image.SetHeight(4);
    // A frame with no size or pixels, added straight to the list.
    auto owned = std::make_unique<TGIFSubImage>(&image);
    TGIFSubImage& frame = *owned;
    image.FrameList().AppendItem(std::move(owned));
    int reports = 0;
    image.OnProgress = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                           const std::string&) { ++reports; };
    EXPECT_EQ(frame.GetFrameBitmap(), nullptr);
    TBitmap target(4, 4, pf32bit);
    int changes = 0;
    target.OnChange = [&](TObject*) { ++changes; };
    // Neither a transparent draw nor a tiled one changes the target.
    frame.DrawFrame(target.Canvas(), {0, 0, 4, 4}, true, false);
    frame.DrawFrame(target.Canvas(), {0, 0, 4, 4}, false, true);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(reports, 0);
}

TEST(FrameRendering, DitheringFollowsTheCubeWithFloydSteinbergErrors) {
    // Each case: a frame of greys (or colours) through the cube; the expected indices per row.
    struct Case {
        const char* name;
        int width, height;
        std::vector<TColor> colors; // one per pixel, row by row
        int transparentPixel;       // index in colors that is transparent, or -1
        std::vector<uint8_t> expected;
    };
    // Equal levels lie on the cube's grey diagonal, at index 43 x level, since 36 + 6 + 1 = 43; 48
    // + 8 / 16 style rounding uses +8 before dividing, e.g. 40 x 7 + 8 = 288, / 16 = 18, so the
    // next 40 becomes 58.
    const auto grey = [](int Level) { return RGBToColor(Level, Level, Level); };
    const Case cases[] = {
        // A cube colour is found exactly and leaves no error to spread.
        {"cube colour",
         3,
         2,
         std::vector<TColor>(6, RGBToColor(51, 102, 153)),
         -1,
         {51, 51, 51, 51, 51, 51}},
        // 48 is chosen as 51 (error -3); the next pixel's correction (-21 + 8) / 16 truncates
        // to 0, not -1.
        {"truncation toward zero", 2, 1, {grey(48), grey(48)}, -1, {43, 43}},
        // 40 goes to 0 with error 40; 7/16 of it lifts the next 40 to 58, which becomes 51.
        {"error to the right", 3, 1, {grey(40), grey(40), grey(40)}, -1, {0, 43, 0}},
        // 5/16 of 47 reaches the pixel below (the second row is walked right to left).
        {"error below", 1, 2, {grey(47), grey(47)}, -1, {0, 43}},
        // A transparent pixel is skipped: its neighbour gets the error of the pixel before it.
        {"transparent skipped", 3, 1, {grey(40), White, grey(40)}, 1, {0, 216, 43}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGIFImage image;
        image.SetDrawFlags(dfDither);
        std::vector<uint8_t> pixels;
        // Starts with no pixel data; the table is built below as colours are first seen, then the
        // indices are copied into the frame.
        TGIFSubImage& frame = AddTestFrame(image, 0, 0, c.width, c.height, {});
        for (TColor color : c.colors)
            pixels.push_back(static_cast<uint8_t>(frame.LocalTable().FindOrAddColor(color)));
        std::copy(pixels.begin(), pixels.end(), frame.PixelData());
        // The control block is made by hand: transparency on, with its entry set to whatever index
        // the transparent pixel's colour received.
        if (c.transparentPixel >= 0) {
            auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
            control->SetTransparencyOn(true);
            control->SetTransparentEntry(pixels[c.transparentPixel]);
            frame.FrameExtensions().AppendItem(std::move(control));
        }
        TBitmap* bitmap = frame.GetFrameBitmap();
        ASSERT_NE(bitmap, nullptr);
        // The dithered palette holds at least the 216 cube colours; the transparent pixel in the
        // last case reads 216, one past the cube's last index 215.
        EXPECT_EQ(frame.FramePalette()->EntryCount() >= 216, true);
        std::vector<uint8_t> indices;
        for (int y = 0; y < c.height; ++y)
            for (uint8_t index : Row(*bitmap, y))
                indices.push_back(index);
        EXPECT_EQ(indices, c.expected);
        // A mask exists exactly when a pixel is transparent.
        EXPECT_EQ(frame.FrameMask() != nullptr, c.transparentPixel >= 0);
    }
}

TEST(FrameRendering, DitheredPaletteIsTheCube) {
    TGIFImage image;
    image.SetDrawFlags(dfDither);
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 1, 1, {0});
    SetColors(frame.LocalTable(), {Red});
    const TPaletteHandle palette = frame.FramePalette();
    ASSERT_EQ(palette->EntryCount(), 216);
    // Levels 1, 2, 3 times 51 give entry 36 + 12 + 3 = 51, holding (51, 102, 153) with 0 in the
    // last field, where table palettes carry pcNoCollapse.
    EXPECT_EQ(palette->Entry(36 * 1 + 6 * 2 + 3), (TPaletteEntry{51, 102, 153, 0}));
    EXPECT_EQ(frame.FramePalette(), palette);               // cached
    EXPECT_EQ(frame.GetFrameBitmap()->ScanLine(0)[0], 180); // red: 36 x 5
}

TEST(FramePalette, ComesFromTheLocalTableOrTheImage) {
    TGIFImage image;
    SetColors(image.FileHeader().GlobalTable(), {Red, Green});
    TGIFSubImage& global = AddTestFrame(image, 0, 0, 1, 1, {0});
    TGIFSubImage& local = AddTestFrame(image, 0, 0, 1, 1, {0});
    SetColors(local.LocalTable(), {Blue, White, Red});

    // A frame without a local table uses the image's palette, built from the global table.
    const TPaletteHandle screen = global.FramePalette();
    EXPECT_EQ(screen, image.GetPalette());
    EXPECT_EQ(screen, image.ScreenPalette());
    EXPECT_EQ(global.CachedPalette(), nullptr); // the image's palette is not cached here
    ASSERT_EQ(screen->EntryCount(), 2);
    EXPECT_EQ(screen->Entry(1), (TPaletteEntry{0, 255, 0, pcNoCollapse}));

    // A frame with a local table builds its own palette and caches it in the frame.
    const TPaletteHandle own = local.FramePalette();
    EXPECT_EQ(own, local.CachedPalette());
    ASSERT_EQ(own->EntryCount(), 3);
    EXPECT_EQ(own->Entry(0), (TPaletteEntry{0, 0, 255, pcNoCollapse}));

    // A change of the global table drops the image's palette.
    image.FileHeader().GlobalTable().AddColor(Blue);
    // The cached screen palette is cleared, and GetPalette then returns one holding all three
    // colours.
    EXPECT_EQ(image.ScreenPalette(), nullptr);
    EXPECT_EQ(image.GetPalette()->EntryCount(), 3);
}

TEST(FramePalette, WithoutAnyColourTableIsAnError) {
    TGIFImage image;
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 1, 1, {0});
    // Neither table has colours, so rendering throws this message and leaves no bitmap behind.
    try {
        frame.GetFrameBitmap();
        FAIL() << "no error";
    } catch (const GIFException& error) {
        EXPECT_STREQ(error.what(), "No global or local color table defined");
    }
    EXPECT_EQ(frame.RenderedBitmap(), nullptr);
}

TEST(FramePalette, ReplacingItDropsABitmapMadeWithAnother) {
    TGIFImage image;
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 2, 1, {0, 1});
    SetColors(frame.LocalTable(), {Red, Green});
    frame.GetFrameBitmap();
    int changes = 0;
    // Counts the image's change notifications from here on.
    image.OnChange = [&](TObject*) { ++changes; };

    // The same palette again: nothing happens.
    frame.ReplaceFramePalette(frame.CachedPalette());
    EXPECT_NE(frame.RenderedBitmap(), nullptr);
    EXPECT_EQ(changes, 0);

    // A change of the local table replaces the palette with none.
    frame.LocalTable().AddColor(Blue);
    // Adding to the local table clears both the bitmap and the cached palette, flags the image's
    // palette as modified and fires OnChange exactly once.
    EXPECT_EQ(frame.RenderedBitmap(), nullptr);
    EXPECT_EQ(frame.CachedPalette(), nullptr);
    EXPECT_TRUE(image.PaletteModified());
    EXPECT_EQ(changes, 1);
    // The next render gives the 3-colour table a palette of 256 entries.
    EXPECT_EQ(frame.GetFrameBitmap()->PaletteHandle()->EntryCount(), 256);
}

TEST(FrameCaches, FollowTheFrameSizeAndTheDrawFlags) {
    TGIFImage image;
    SetColors(image.FileHeader().GlobalTable(), {Red, Green});
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 2, 1, {0, 1}, 1);
    ASSERT_TRUE(frame.HasMask());
    // SetFrameBounds takes left, top, width, height: a new left with the same 2 x 1 size keeps
    // both the bitmap and the mask.
    frame.SetFrameBounds(1, 0, 2, 1); // moved, same size
    EXPECT_NE(frame.RenderedBitmap(), nullptr);
    EXPECT_NE(frame.FrameMask(), nullptr);
    // Width 3 no longer matches the cached bitmap and mask, so both are dropped and the mask is
    // marked to be built again.
    frame.SetFrameBounds(1, 0, 3, 1); // resized
    EXPECT_EQ(frame.RenderedBitmap(), nullptr);
    EXPECT_EQ(frame.FrameMask(), nullptr);
    EXPECT_TRUE(frame.MaskPending());

    frame.GetFrameBitmap();
    int changes = 0;
    image.OnChange = [&](TObject*) { ++changes; };
    // Setting the same flags is a no-op: no change event, and the bitmap is kept.
    image.SetDrawFlags(image.DrawFlags());
    EXPECT_EQ(changes, 0);
    EXPECT_NE(frame.RenderedBitmap(), nullptr);
    // Switching to dithering fires one change, drops the bitmap and moves the palette to the
    // 216-colour cube.
    image.SetDrawFlags(dfDither);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(frame.RenderedBitmap(), nullptr);
    EXPECT_EQ(frame.FramePalette()->EntryCount(), 216);
}

TEST(DrawFlags, DitherOnlyWhenAskedAndAllowedByTheDisplay) {
    struct Case {
        TGIFDrawFlags flags;
        bool paletteDisplay;
        bool dither;
    };
    // dfDither alone dithers whatever the display; with dfAutoDither it dithers only on a palette
    // display; dfAutoDither alone does not dither.
    const Case cases[] = {{0, true, false},
                          {dfDither, false, true},
                          {dfDither | dfAutoDither, false, false},
                          {dfDither | dfAutoDither, true, true},
                          {dfAutoDither, true, false}};
    // PaletteDisplay is global; it is saved here and restored after the loop so later tests see
    // their own value.
    const bool saved = PaletteDisplay;
    for (const Case& c : cases) {
        PaletteDisplay = c.paletteDisplay;
        TGIFImage image;
        image.SetDrawFlags(c.flags);
        EXPECT_EQ(image.ShouldDither(), c.dither) << c.flags << " " << c.paletteDisplay;
    }
    PaletteDisplay = saved;
    // Compared as one raw number, so a change to any default flag shows here.
    EXPECT_EQ(TGIFImage().DrawFlags(), 0x060F);
}

TEST(MulDiv, RoundsToNearestWithA64BitIntermediate) {
    // 2.5 rounds up to 3 and -2.5 to -3, so halves go away from zero.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    // 1.33 rounds down to 1.
    EXPECT_EQ(MulDiv(4, 1, 3), 1);
    // 100000 x 100000 = 10^10 overflows 32 bits; the 64-bit product divides back to 100000.
    EXPECT_EQ(MulDiv(100000, 100000, 100000), 100000);
    // A zero divisor gives -1 rather than a fault.
    EXPECT_EQ(MulDiv(7, 3, 0), -1);
}
