// A plain rendering is made over the frame's own indices instead of a copy of them. These tests
// hold it to behaving as the copy would: the same colours and layout as a device-independent
// image of the frame, untouched by later changes of the frame (which must never leave it on
// freed bytes: run under AddressSanitizer), and never writing into the frame's indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gif/color/dib_writer.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "tests/support/image_io.h"
#include "tests/unit/gif/frame_test_image.h"

namespace {

const TColor Red = RGBToColor(255, 0, 0);
const TColor Green = RGBToColor(0, 255, 0);
const TColor Blue = RGBToColor(0, 0, 255);

std::vector<uint8_t> Indices(const TBitmap& Bitmap) {
    std::vector<uint8_t> indices;
    for (int y = 0; y < Bitmap.Height(); ++y)
        indices.insert(indices.end(), Bitmap.ScanLine(y), Bitmap.ScanLine(y) + Bitmap.Width());
    return indices;
}

// 5 x 2 (rows not 4-byte aligned), transparent index 0 around the visible pixels, index 2 the
// most used of the three colours.
const std::vector<uint8_t> FixtureIndices = {0, 2, 2, 2, 0, 0, 1, 2, 0, 0};

TGIFSubImage& AddFixtureFrame(TGIFImage& Image) {
    TGIFSubImage& frame = AddTestFrame(Image, 0, 0, 5, 2, FixtureIndices, 0);
    SetColors(frame.LocalTable(), {Red, Green, Blue});
    return frame;
}

} // namespace

TEST(FrameRowSharing, PlainBitmapIsTheFrameIndicesWithTheColoursOfAnIndependentImage) {
    for (int width : {3, 4}) {
        SCOPED_TRACE(width);
        TGIFImage image;
        // Index 3 lies past the three colours of the table.
        std::vector<uint8_t> indices;
        for (int i = 0; i < width * 2; ++i)
            indices.push_back(static_cast<uint8_t>(i % 4));
        TGIFSubImage& frame = AddTestFrame(image, 0, 0, width, 2, indices);
        SetColors(frame.LocalTable(), {Red, Green, Blue});
        const TPaletteHandle palette = frame.FramePalette();

        TBitmap* bitmap = frame.GetFrameBitmap();
        ASSERT_NE(bitmap, nullptr);
        // No second copy of the indices.
        EXPECT_EQ(bitmap->Image().constBits(), std::as_const(frame).PixelData());
        EXPECT_EQ(Indices(*bitmap), indices);

        // The device-independent image of the same rows and palette, as the platform reads it.
        TBitmap written;
        TDIBWriter writer(written, palette, 2, static_cast<uint32_t>(width), pf8bit);
        for (int y = 0; y < 2; ++y)
            std::memcpy(writer.RowAddress(y), indices.data() + y * width,
                        static_cast<size_t>(width));
        writer.Commit();
        EXPECT_EQ(bitmap->PixelFormat(), written.PixelFormat());
        EXPECT_EQ(bitmap->Image().colorTable(), written.Image().colorTable());
        ASSERT_NE(bitmap->PaletteHandle(), nullptr);
        EXPECT_TRUE(std::ranges::equal(bitmap->PaletteHandle()->Entries(),
                                       written.PaletteHandle()->Entries()));
        EXPECT_EQ(bitmap->PixelColor(width - 1, 1), written.PixelColor(width - 1, 1));
        EXPECT_EQ(bitmap->SaveToDIB(), written.SaveToDIB());
    }
}

TEST(FrameRowSharing, ChangesOfTheFrameNeverReachABitmapMadeBefore) {
    struct Case {
        const char* name;
        std::function<void(TGIFImage&, TGIFSubImage&)> change;
        // The frame keeps its rendering: in-place writes and freeing leave dropping it to the
        // caller.
        bool bitmapKept;
    };
    const auto otherImage = [](TGIFImage& Other) {
        TGIFSubImage& source = AddTestFrame(Other, 0, 0, 3, 1, {1, 2, 1});
        SetColors(source.LocalTable(), {Red, Green, Blue});
        return std::ref(source);
    };
    const Case cases[] = {
        {"write through PixelData", [](TGIFImage&, TGIFSubImage& F) { F.PixelData()[1] = 1; },
         true},
        {"write through PixelRow", [](TGIFImage&, TGIFSubImage& F) { F.PixelRow(1)[1] = 2; }, true},
        {"free the indices", [](TGIFImage&, TGIFSubImage& F) { F.FreePixels(); }, true},
        {"resize", [](TGIFImage&, TGIFSubImage& F) { F.SetFrameBounds(0, 0, 3, 3); }, false},
        {"reset", [](TGIFImage&, TGIFSubImage& F) { F.ResetFrame(); }, false},
        {"assign another frame",
         [&](TGIFImage&, TGIFSubImage& F) {
             TGIFImage other;
             F.Assign(otherImage(other).get());
         },
         false},
        {"load another file",
         [&](TGIFImage& I, TGIFSubImage&) {
             TGIFImage other;
             otherImage(other);
             Load(I, Saved(other));
         },
         false},
        {"crop to the visible pixels",
         [](TGIFImage& I, TGIFSubImage&) { I.Optimize(ooCrop, 0, 0, 0); }, false},
        {"sort the table by use",
         [](TGIFImage& I, TGIFSubImage&) { I.Optimize(ooTables, 0, 0, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap kept;
        TGIFImage image;
        TGIFSubImage& frame = AddFixtureFrame(image);
        TBitmap* rendered = frame.GetFrameBitmap();
        ASSERT_NE(rendered, nullptr);
        kept.Assign(*rendered);

        c.change(image, frame);

        EXPECT_EQ(Indices(kept), FixtureIndices);
        ASSERT_EQ(image.FrameList().ItemCount(), 1);
        TGIFSubImage& now = image.FrameList().Frame(0);
        if (c.bitmapKept) {
            ASSERT_EQ(now.RenderedBitmap(), rendered);
            EXPECT_EQ(Indices(*rendered), FixtureIndices);
            now.DropFrameBitmap();
        } else {
            EXPECT_EQ(now.RenderedBitmap(), nullptr);
        }
        // Made again, the bitmap shows the frame's indices as they are now.
        if (now.IsEmptyFrame()) {
            EXPECT_EQ(now.GetFrameBitmap(), nullptr);
        } else {
            ASSERT_NE(now.GetFrameBitmap(), nullptr);
            EXPECT_EQ(Indices(*now.GetFrameBitmap()), Pixels(now));
            EXPECT_NE(Pixels(now), FixtureIndices);
        }
    }
}

TEST(FrameRowSharing, ABitmapOutlivesTheFrameItWasMadeFrom) {
    TBitmap kept;
    {
        TGIFImage image;
        kept.Assign(*AddFixtureFrame(image).GetFrameBitmap());
    }
    EXPECT_EQ(Indices(kept), FixtureIndices);
    EXPECT_EQ(kept.PixelColor(2, 0), Blue);
}

TEST(FrameRowSharing, WritingIntoTheBitmapLeavesTheFrameIndicesAlone) {
    struct Case {
        const char* name;
        std::function<void(TBitmap&)> write;
    };
    const Case cases[] = {
        {"scan line", [](TBitmap& B) { B.ScanLine(1)[0] = 1; }},
        {"canvas pixel", [](TBitmap& B) { B.Canvas().SetPixel(0, 1, Green); }},
        {"canvas fill",
         [](TBitmap& B) {
             B.Canvas().Brush().Color = Green;
             B.Canvas().FillRect({0, 0, 5, 2});
         }},
    };
    // Written: the frame's bitmap alone, the frame's bitmap while a copy of it exists, or the
    // copy. Every bitmap not written must still show the frame's indices.
    const char* const targets[] = {"frame's bitmap alone", "frame's bitmap", "copy"};
    for (const Case& c : cases) {
        for (int target = 0; target < 3; ++target) {
            SCOPED_TRACE(std::string(c.name) + ", " + targets[target]);
            TGIFImage image;
            TGIFSubImage& frame = AddFixtureFrame(image);
            TBitmap& rendered = *frame.GetFrameBitmap();
            TBitmap copy;
            if (target > 0)
                copy.Assign(rendered);
            TBitmap& written = target == 2 ? copy : rendered;

            c.write(written);
            EXPECT_EQ(written.PixelColor(0, 1), Green);
            EXPECT_EQ(Pixels(frame), FixtureIndices);
            if (target > 0) {
                EXPECT_EQ(Indices(target == 2 ? rendered : copy), FixtureIndices);
            }
        }
    }
}
