/*
 * Checks where and how a GIF frame lands when drawn on a canvas: scaled to a target rectangle,
 * tiled, with transparent pixels kept or shown, through MaskedStretchCopy directly, and through
 * the whole image's Draw. Each test paints a target grey, draws, then probes single pixels: the
 * frame's colour where it must land and grey where the destination must survive. As these tests
 * use DrawFrame, its two flags are transparency, then tiling. In a mask passed to
 * MaskedStretchCopy, a set bit keeps the destination.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gif/masked_copy.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "tests/unit/gif/frame_test_image.h"

namespace {

// Red and Blue are colour-table entries 0 and 1 in these tests; Grey is only ever the untouched
// background, so a grey probe shows nothing was drawn there.
const TColor Red = RGBToColor(255, 0, 0);
const TColor Blue = RGBToColor(0, 0, 255);
const TColor Grey = RGBToColor(128, 128, 128);

// A 100 x 80 screen with one red 50 x 40 frame at (10, 20).
struct TPlacedFrame {
    TGIFImage image;
    // Refers into the image's frame list, so it stays valid only while image lives; the frame's
    // pixels are all index 0, which is Red.
    TGIFSubImage* frame;
    TPlacedFrame() {
        SetColors(image.FileHeader().GlobalTable(), {Red, Blue});
        frame = &AddTestFrame(image, 10, 20, 50, 40, std::vector<uint8_t>(50 * 40, 0));
        // Drawing scales against this screen size: a 200 x 160 target is twice this 100 x 80
        // screen.
        image.SetWidth(100);
        image.SetHeight(80);
    }
};

// A grey 24-bit bitmap to draw on.
struct GreyBitmap : TBitmap {
    GreyBitmap(int Width, int Height) : TBitmap(Width, Height, pf24bit) {
        Canvas().Brush().Color = Grey;
        Canvas().FillRect({0, 0, Width, Height});
    }
};

} // namespace

TEST(FrameDrawing, ScaledFrameLandsAtItsPlaceOnTheScaledScreen) {
    TPlacedFrame placed;
    // Scale 2: left 10 x 2 = 20, top 20 x 2 = 40, right (10 + 50) x 2 = 120, bottom (20 + 40) x 2
    // = 120.
    EXPECT_EQ(placed.frame->ScaleFrameRect({0, 0, 200, 160}), (TRect{20, 40, 120, 120}));
    // A 100 x 80 target is scale 1, so only the offset of 5 is added: 10 + 5 = 15, 20 + 5 = 25, 60
    // + 5 = 65 for both right and bottom.
    EXPECT_EQ(placed.frame->ScaleFrameRect({5, 5, 105, 85}), (TRect{15, 25, 65, 65}));

    GreyBitmap target(200, 160);
    placed.frame->DrawFrame(target.Canvas(), {0, 0, 200, 160}, false, false);
    // Right and bottom are exclusive: 119 is the last red column and row, while column 120, row
    // 120 and column 19 stay grey.
    EXPECT_EQ(target.PixelColor(20, 40), RGBToColor(255, 0, 0));
    EXPECT_EQ(target.PixelColor(119, 119), RGBToColor(255, 0, 0));
    EXPECT_EQ(target.PixelColor(19, 40), Grey);
    EXPECT_EQ(target.PixelColor(120, 119), Grey);
    EXPECT_EQ(target.PixelColor(20, 120), Grey);
}

TEST(FrameDrawing, TilesStartAtTheFramePlaceAndStepByTheScreen) {
    TPlacedFrame placed;
    GreyBitmap target(250, 100);
    // The tile step is the 100 x 80 screen, not the frame, so a second row of tiles would start at
    // 20 + 80 = 100, the first row past this 100-pixel bitmap.
    placed.frame->DrawFrame(target.Canvas(), {0, 0, 250, 100}, false, true);
    // Tiles at left edges 10, 110, 210 and top edge 20 only, each 50 x 40 and unscaled.
    for (int left : {10, 110, 210}) {
        EXPECT_EQ(target.PixelColor(left, 20), RGBToColor(255, 0, 0)) << left;
        // Row 59 is the tile's last row (20 + 39); the third tile runs from 210 to 259 and is cut
        // at 249, hence the min.
        EXPECT_EQ(target.PixelColor(std::min(left + 39, 249), 59), RGBToColor(255, 0, 0)) << left;
        EXPECT_EQ(target.PixelColor(left - 1, 20), Grey) << left;
        // Just right of the first two tiles lies grey at 60 and 160; the cut tile at 210 has no
        // column to its right, so its left neighbour 209 is probed again.
        EXPECT_EQ(target.PixelColor(left + 50 < 250 ? left + 50 : left - 1, 30), Grey) << left;
    }
    // Column 30 is inside the first tile; row 60 is one row below it and row 19 one row above.
    EXPECT_EQ(target.PixelColor(30, 60), Grey);
    EXPECT_EQ(target.PixelColor(30, 19), Grey);
}

TEST(FrameDrawing, TransparentPixelsKeepTheDestinationWhenStretched) {
    TGIFImage image;
    SetColors(image.FileHeader().GlobalTable(), {Red, Blue});
    // 2 x 1: red, then transparent.
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 2, 1, {0, 1}, 1);
    GreyBitmap target(4, 2);
    // Stretched 2x both ways: pixel 0 covers x 0 to 1 on rows 0 to 1, and the transparent pixel
    // covers x 2 to 3, which must stay grey.
    frame.DrawFrame(target.Canvas(), {0, 0, 4, 2}, true, false);
    EXPECT_EQ(target.PixelColor(0, 0), RGBToColor(255, 0, 0));
    EXPECT_EQ(target.PixelColor(1, 1), RGBToColor(255, 0, 0));
    EXPECT_EQ(target.PixelColor(2, 0), Grey);
    EXPECT_EQ(target.PixelColor(3, 1), Grey);

    // Not asked for transparency: the transparent index shows its colour.
    GreyBitmap opaque(2, 1);
    frame.DrawFrame(opaque.Canvas(), {0, 0, 2, 1}, false, false);
    // Index 1 is Blue in the global table.
    EXPECT_EQ(opaque.PixelColor(1, 0), RGBToColor(0, 0, 255));
}

TEST(MaskedStretchCopy, MaskBitOneKeepsTheDestination) {
    TBitmap source(2, 2, pf24bit);
    source.Canvas().Brush().Color = RGBToColor(0, 200, 0);
    source.Canvas().FillRect({0, 0, 2, 2});
    // Mask rows are two bytes each: 0x40 in row 0 marks x = 1, and 0x80 in row 1 marks x = 0.
    const uint8_t bits[] = {0x40, 0, 0x80, 0}; // (1, 0) and (0, 1) keep the destination
    auto mask = CreateMonoBitmap(2, 2, bits);
    GreyBitmap target(4, 4);
    // Doubled: source (0, 0) fills target 0..1 x 0..1 and source (1, 0) fills 2..3 x 0..1, so (2,
    // 1) and (1, 2) fall on masked pixels.
    MaskedStretchCopy(target.Canvas(), {0, 0, 4, 4}, source, {0, 0, 2, 2}, *mask);
    EXPECT_EQ(target.PixelColor(1, 1), RGBToColor(0, 200, 0));
    EXPECT_EQ(target.PixelColor(2, 1), Grey);
    EXPECT_EQ(target.PixelColor(1, 2), Grey);
    EXPECT_EQ(target.PixelColor(3, 3), RGBToColor(0, 200, 0));
}

TEST(MaskedStretchCopy, UnscaledOntoDevicePixelsKeepsMaskedPixelsAndClips) {
    TGIFImage image;
    SetColors(image.FileHeader().GlobalTable(), {Red, Blue});
    // 3 x 1: red, transparent, red; drawn onto bitmaps in the device's format.
    TGIFSubImage& shown = AddTestFrame(image, 0, 0, 3, 1, {0, 1, 0}, 1);
    // With no pixel format given, the bitmap takes the device's format, unlike the 24-bit
    // GreyBitmap.
    TBitmap target(3, 2);
    target.Canvas().Brush().Color = Grey;
    target.Canvas().FillRect({0, 0, 3, 2});
    shown.DrawFrame(target.Canvas(), {0, 0, 3, 1}, true, false);
    EXPECT_EQ(target.PixelColor(0, 0), RGBToColor(255, 0, 0));
    EXPECT_EQ(target.PixelColor(1, 0), Grey);
    EXPECT_EQ(target.PixelColor(2, 0), RGBToColor(255, 0, 0));
    EXPECT_EQ(target.PixelColor(0, 1), Grey);

    // Moved one pixel left and down: the first column falls outside and is clipped.
    TBitmap moved(3, 2);
    moved.Canvas().Brush().Color = Grey;
    moved.Canvas().FillRect({0, 0, 3, 2});
    // The target is 3 x 1 at x = -1, y = 1: source x 0 falls off the bitmap, transparent x 1 lands
    // on column 0 and leaves it grey, source x 2 paints column 1 red, and column 2 is outside the
    // target.
    MaskedStretchCopy(moved.Canvas(), {-1, 1, 2, 2}, *shown.GetFrameBitmap(), {0, 0, 3, 1},
                      *shown.FrameMask());
    EXPECT_EQ(moved.PixelColor(0, 1), Grey);
    EXPECT_EQ(moved.PixelColor(1, 1), RGBToColor(255, 0, 0));
    EXPECT_EQ(moved.PixelColor(2, 1), Grey);
    EXPECT_EQ(moved.PixelColor(0, 0), Grey);
}

TEST(MaskedStretchCopy, OntoAClippedDisplayOnlyTheClipChanges) {
    TGIFImage image;
    SetColors(image.FileHeader().GlobalTable(), {Red, Blue});
    // 40 x 30, red with a transparent blue checkerboard of 1-pixel squares.
    std::vector<uint8_t> indices(40 * 30);
    for (int i = 0; i < 40 * 30; ++i)
        indices[i] = ((i % 40) + (i / 40)) % 2;
    TGIFSubImage& frame = AddTestFrame(image, 0, 0, 40, 30, indices, 1);
    const TBitmap& bitmap = *frame.GetFrameBitmap(); // makes the mask too
    const TBitmap& mask = *frame.FrameMask();
    // Each call draws onto a fresh grey 60 x 50 RGB32 image through a TCanvas wrapping the
    // painter, releasing the canvas's display before ending the painter.
    const auto draw = [&](const TRect& Target, const QRect* Clip) {
        QImage screen(60, 50, QImage::Format_RGB32);
        screen.fill(qRgb(128, 128, 128));
        QPainter painter(&screen);
        if (Clip != nullptr)
            painter.setClipRect(*Clip);
        TCanvas canvas(painter);
        MaskedStretchCopy(canvas, Target, bitmap, {0, 0, 40, 30}, mask);
        canvas.ReleaseDisplay();
        painter.end();
        return screen;
    };
    // At its size, at the origin and moved partly off the display; then stretched.
    for (const TRect target : {TRect{0, 0, 40, 30}, TRect{30, 25, 70, 55}, TRect{5, 5, 85, 65}}) {
        const QImage whole = draw(target, nullptr);
        // Covers x 33 to 43 and y 27 to 35, which each of the three placements overlaps.
        const QRect clip(33, 27, 11, 9);
        const QImage clipped = draw(target, &clip);
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                ASSERT_EQ(clipped.pixel(x, y),
                          clip.contains(x, y) ? whole.pixel(x, y) : qRgb(128, 128, 128))
                    << x << "," << y << " drawn at " << target.Left << "," << target.Top;
    }
}

TEST(ImageDraw, DrawsTheFirstFrameStillAtItsPlace) {
    TPlacedFrame placed;
    GreyBitmap target(100, 80);
    // The target matches the 100 x 80 screen, so the first frame is drawn unscaled at (10, 20).
    placed.image.Draw(target.Canvas(), {0, 0, 100, 80});
    EXPECT_EQ(target.PixelColor(10, 20), RGBToColor(255, 0, 0));
    EXPECT_EQ(target.PixelColor(9, 20), Grey);

    TGIFImage empty;
    GreyBitmap untouched(2, 2);
    // An image with no frames draws nothing on the target.
    empty.Draw(untouched.Canvas(), {0, 0, 2, 2});
    EXPECT_EQ(untouched.PixelColor(0, 0), Grey);
}
