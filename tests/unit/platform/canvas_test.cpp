/*
 * Tests for TCanvas in its memory form, drawing onto a bitmap, and its display form, drawing
 * through a QPainter until ReleaseDisplay detaches it. They cover fills, single pixels,
 * nearest-pixel stretching, rectangle copies, raster copy modes, painting into a palettised bitmap
 * through its colour table, and palette selection.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include "platform/bitmap.h"

TEST(Canvas, MemoryCanvasFillsCopiesAndStretches) {
    TBitmap source(2, 2, pf24bit);
    TCanvas& in = source.Canvas();
    EXPECT_EQ(in.Kind(), ckMemory);
    in.Brush().Color = RGBToColor(200, 0, 0);
    in.FillRect({0, 0, 2, 2});
    in.SetPixel(1, 1, RGBToColor(0, 0, 200));

    TBitmap target(4, 4, pfDevice);
    target.Canvas().StretchDraw({0, 0, 4, 4}, source);
    // Nearest pixel: each source pixel becomes a 2 x 2 block.
    EXPECT_EQ(target.PixelColor(1, 1), RGBToColor(200, 0, 0));
    EXPECT_EQ(target.PixelColor(2, 2), RGBToColor(0, 0, 200));
    EXPECT_EQ(target.PixelColor(3, 3), RGBToColor(0, 0, 200));
    EXPECT_EQ(target.PixelColor(3, 1), RGBToColor(200, 0, 0));

    TBitmap copy(2, 2, pf24bit);
    // Copies the lower-right 2 x 2 block of the stretched image, which came entirely from the
    // single blue source pixel.
    copy.Canvas().CopyRect({0, 0, 2, 2}, target.Canvas(), {2, 2, 4, 4});
    EXPECT_EQ(copy.PixelColor(0, 0), RGBToColor(0, 0, 200));
}

TEST(Canvas, CopyModesCombineWithTheDestination) {
    TBitmap source(1, 1, pf24bit);
    source.Canvas().SetPixel(0, 0, RGBToColor(0x0F, 0xF0, 0x33));
    struct Case {
        TCopyMode mode;
        TColor expected;
    };
    // SrcAnd ANDs each channel with the destination (0x0F & 0x3C = 0x0C, 0xF0 & 0x3C = 0x30, 0x33
    // & 0x66 = 0x22) and SrcPaint ORs them (0x3F, 0xFC, 0x77).
    const Case cases[] = {{cmSrcCopy, RGBToColor(0x0F, 0xF0, 0x33)},
                          {cmSrcAnd, RGBToColor(0x0C, 0x30, 0x22)},
                          {cmSrcPaint, RGBToColor(0x3F, 0xFC, 0x77)},
                          {cmBlackness, clBlack},
                          {cmWhiteness, clWhite}};
    for (const Case& c : cases) {
        TBitmap target(1, 1, pf24bit);
        target.Canvas().SetPixel(0, 0, RGBToColor(0x3C, 0x3C, 0x66));
        target.Canvas().SetCopyMode(c.mode);
        target.Canvas().Draw(0, 0, source);
        EXPECT_EQ(target.PixelColor(0, 0), c.expected) << static_cast<int>(c.mode);
    }
}

TEST(Canvas, PaintsOnPalettisedBitmapsThroughTheirColourTable) {
    TBitmap bitmap(2, 1, pf8bit);
    bitmap.SetPalette(CreatePaletteFromColors({qRgb(0, 0, 0), qRgb(0, 200, 0), qRgb(255, 0, 0)}));
    bitmap.Canvas().Brush().Color = RGBToColor(240, 20, 20);
    // The reddish fill lands on index 2, the nearest table entry, the unpainted pixel stays 0, and
    // the format stays 8-bit.
    bitmap.Canvas().FillRect({1, 0, 2, 1});
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0);
    EXPECT_EQ(bitmap.ScanLine(0)[1], 2);
}

TEST(Canvas, DisplayCanvasDrawsThroughThePainterUntilReleased) {
    QImage screen(3, 3, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    TCanvas canvas(painter);
    EXPECT_EQ(canvas.Kind(), ckDisplay);
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 3, 3}));
    canvas.Brush().Color = clBlack;
    canvas.FillRect({0, 0, 1, 1});
    // After release the canvas reports ckNone and the later fill at (2,2) must not reach the
    // image, which stays white there.
    canvas.ReleaseDisplay();
    EXPECT_EQ(canvas.Kind(), ckNone);
    canvas.FillRect({2, 2, 3, 3});
    painter.end();
    EXPECT_EQ(screen.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(2, 2), qRgb(255, 255, 255));
}

TEST(Canvas, SelectingAPaletteRecordsIt) {
    TBitmap bitmap(1, 1);
    TCanvas& canvas = bitmap.Canvas();
    const TPaletteHandle palette = SystemPalette16();
    // SelectPalette returns the palette selected before: none at first, then the one just
    // selected.
    EXPECT_EQ(canvas.SelectPalette(palette, false), nullptr);
    EXPECT_EQ(canvas.SelectPalette(nullptr, true), palette);
    EXPECT_EQ(canvas.RealizePalette(), 0);
}
