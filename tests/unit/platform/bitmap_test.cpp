/*
 * Tests for TBitmap over Qt's QImage: how each TPixelFormat maps to a QImage format and row
 * stride, sizes refused before allocation, top-down scan lines with bounds checks, round trips
 * through a stream starting with "BM", palette conversion, transparency masks, padded monochrome
 * bits, Assign with change notification, and clipboard transfer. Pixels are set through the
 * bitmap's canvas and read back with PixelColor or raw ScanLine bytes.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

// A bitmap of Format whose pixels are a few distinct colours (palette formats use the first
// entries of their table).
std::unique_ptr<TBitmap> Pattern(TPixelFormat Format, int Width, int Height) {
    // The colour index is (x + 2*y) mod 4, or mod 2 for 1-bit bitmaps, which hold only two
    // colours; pixel (1,1) gets index 3, black, in a four-colour format.
    auto bitmap = std::make_unique<TBitmap>(Width, Height, Format);
    const TColor colors[] = {RGBToColor(255, 0, 0), RGBToColor(0, 0, 255), clWhite, clBlack};
    if (Format == pf1bit || Format == pf4bit || Format == pf8bit) {
        bitmap->SetPalette(CreatePaletteFromColors(
            {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)}));
    }
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            bitmap->Canvas().SetPixel(x, y, colors[(x + 2 * y) % (Format == pf1bit ? 2 : 4)]);
    return bitmap;
}

} // namespace

TEST(Bitmap, PixelFormatsMapOntoQtFormatsWithAlignedRows) {
    struct Case {
        TPixelFormat format;
        QImage::Format qt;
        int bytesPerRowOf5;
    };
    // Rows of 5 pixels are padded to a multiple of 4 bytes: 5*4 = 20 for 32-bit, 1 byte padded to
    // 4 for mono, 10 padded to 12 for 15 and 16 bit, 15 padded to 16 for 24-bit; 4-bit is held in
    // an 8-bit Qt image, so 5 bytes pad to 8.
    const Case cases[] = {
        {pfDevice, QImage::Format_RGB32, 20}, {pf1bit, QImage::Format_Mono, 4},
        {pf4bit, QImage::Format_Indexed8, 8}, {pf8bit, QImage::Format_Indexed8, 8},
        {pf15bit, QImage::Format_RGB555, 12}, {pf16bit, QImage::Format_RGB16, 12},
        {pf24bit, QImage::Format_BGR888, 16}, {pf32bit, QImage::Format_ARGB32, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        TBitmap bitmap(5, 2, c.format);
        EXPECT_EQ(bitmap.PixelFormat(), c.format);
        EXPECT_EQ(bitmap.Image().format(), c.qt);
        EXPECT_EQ(bitmap.BytesPerScanLine(), c.bytesPerRowOf5);
        // Only pfDevice reports a device-dependent handle; every explicit format reports bmDIB.
        EXPECT_EQ(bitmap.HandleType(), c.format == pfDevice ? bmDDB : bmDIB);
    }
}

TEST(Bitmap, SizesBeyondTheByteLimitAreRefusedBeforeAllocating) {
    // 16 GiB, 4 GiB and 3 GiB of pixels: refused at once, however much memory the machine has.
    EXPECT_THROW(TBitmap(65535, 65535, pfDevice), EOutOfResources);
    EXPECT_THROW(TBitmap(65535, 65535, pf8bit), EOutOfResources);
    EXPECT_THROW(TBitmap(32768, 32768, pf24bit), EOutOfResources);
    // A refused size leaves the bitmap as it was.
    TBitmap bitmap(3, 2, pf32bit);
    bitmap.Canvas().SetPixel(2, 1, RGBToColor(255, 0, 0));
    EXPECT_THROW(bitmap.SetSize(65535, 65535), EOutOfResources);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Image().size(), QSize(3, 2));
    // The pixel check proves that the pixel data, not only the dimensions, survived the refused
    // resize.
    EXPECT_EQ(bitmap.PixelColor(2, 1), RGBToColor(255, 0, 0));
}

TEST(Bitmap, ScanLinesAreCountedFromTheTopAndChecked) {
    TBitmap bitmap(3, 2, pf24bit);
    bitmap.Canvas().SetPixel(0, 1, RGBToColor(10, 20, 30));
    // In a 2-row bitmap row 1 is the bottom row, so ScanLine counts from the top, and indexes
    // outside 0 to Height-1 throw.
    const uint8_t* row = bitmap.ScanLine(1);
    EXPECT_EQ(row[0], 30); // blue, green, red
    EXPECT_EQ(row[1], 20);
    EXPECT_EQ(row[2], 10);
    EXPECT_THROW(bitmap.ScanLine(2), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, FileImageRoundTripsEveryFormat) {
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto original = Pattern(format, 7, 3);
        TMemoryStream stream;
        original->SaveToStream(stream);
        // Saved data must begin with the "BM" signature of a bitmap file.
        ASSERT_EQ(stream.Bytes()[0], 'B');
        ASSERT_EQ(stream.Bytes()[1], 'M');
        stream.SetPosition(0);
        TBitmap loaded;
        loaded.LoadFromStream(stream);
        EXPECT_EQ(loaded.PixelFormat(), format);
        ASSERT_EQ(loaded.Width(), 7);
        ASSERT_EQ(loaded.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(loaded.PixelColor(x, y), original->PixelColor(x, y)) << x << "," << y;
        // Loading must consume exactly the saved bytes and leave the stream at its end.
        EXPECT_EQ(stream.Position(), stream.Size());
    }
}

TEST(Bitmap, LoadRefusesWhatIsNoBitmapFile) {
    // The data starts with a GIF signature instead of "BM", so loading must throw EInvalidGraphic.
    TMemoryStream stream(
        std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0});
    TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromStream(stream), EInvalidGraphic);
}

TEST(Bitmap, PalettisedConversionPicksTheNearestPaletteColour) {
    TBitmap bitmap(2, 1, pf24bit);
    bitmap.Canvas().SetPixel(0, 0, RGBToColor(250, 10, 10));
    bitmap.Canvas().SetPixel(1, 0, RGBToColor(10, 10, 200));
    // Index 0 is blue and 1 is red: (250,10,10) is nearest red and becomes 1, (10,10,200) is
    // nearest blue and becomes 0; the 8-bit image still carries a 256-entry table although only
    // two colours were given.
    bitmap.SetPalette(CreatePaletteFromColors({qRgb(0, 0, 255), qRgb(255, 0, 0)}));
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 1);
    EXPECT_EQ(bitmap.ScanLine(0)[1], 0);
    EXPECT_EQ(bitmap.Image().colorCount(), 256);
}

TEST(Bitmap, TransparencyMaskMarksTheTransparentColour) {
    TBitmap bitmap(3, 2, pf24bit);
    bitmap.Canvas().Brush().Color = RGBToColor(0, 255, 0);
    bitmap.Canvas().FillRect({0, 0, 3, 2});
    bitmap.Canvas().SetPixel(2, 0, RGBToColor(1, 2, 3));
    // Automatic mode: the bottom-left pixel's colour.
    EXPECT_EQ(bitmap.TransparentColor(), RGBToColor(0, 255, 0));
    // A set bit marks a transparent pixel, most significant bit first, each row padded to two
    // bytes: row 0 is 0xC0 because pixel 2 has another colour, and row 1 is 0xE0 for three
    // transparent pixels.
    auto mask = bitmap.CreateTransparencyMask();
    EXPECT_EQ(mask->PixelFormat(), pf1bit);
    EXPECT_EQ(GetMonoBitmapBits(*mask), (std::vector<uint8_t>{0xC0, 0, 0xE0, 0}));

    bitmap.SetTransparentColor(RGBToColor(1, 2, 3));
    // With the colour set explicitly, only pixel (2,0) matches, and 0x20 is the third bit from the
    // left of row 0.
    EXPECT_EQ(GetMonoBitmapBits(*bitmap.CreateTransparencyMask()),
              (std::vector<uint8_t>{0x20, 0, 0x00, 0}));
}

TEST(Bitmap, MonoBitmapsKeepWordAlignedBits) {
    const uint8_t bits[] = {0xA5, 0x80, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    // 17 pixels wide: rows of 4 bytes.
    auto mono = CreateMonoBitmap(17, 2, bits);
    // A set bit reads as white and a clear bit as black, most significant first: 0xA5 starts 1,0
    // for pixels 0 and 1, 0x80 sets pixel 8, and pixel 16 is the clear top bit of 0x01.
    EXPECT_EQ(mono->PixelColor(0, 0), clWhite);
    EXPECT_EQ(mono->PixelColor(1, 0), clBlack);
    EXPECT_EQ(mono->PixelColor(16, 0), clBlack);
    EXPECT_EQ(mono->PixelColor(8, 0), clWhite);
    // Reading the bits back returns all 8 bytes, padding included.
    EXPECT_EQ(GetMonoBitmapBits(*mono), std::vector<uint8_t>(bits, bits + 8));
}

TEST(Bitmap, AssignSharesThePaletteAndChangesNotify) {
    auto source = Pattern(pf8bit, 4, 4);
    TBitmap copy;
    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    copy.Assign(*source);
    // Assign shares the palette handle instead of making a new one and fires OnChange; later
    // drawing on the canvas must fire it again.
    EXPECT_EQ(copy.PaletteHandle(), source->PaletteHandle());
    EXPECT_EQ(copy.PixelColor(1, 0), source->PixelColor(1, 0));
    EXPECT_GE(changes, 1);
    const int before = changes;
    copy.Canvas().FillRect({0, 0, 1, 1});
    EXPECT_GT(changes, before);
}

TEST(Bitmap, ClipboardCarriesTheDeviceIndependentImage) {
    auto source = Pattern(pf8bit, 5, 2);
    TClipboardFormat format = 0;
    TClipboardData data;
    TPaletteHandle palette;
    source->SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, cfBitmap);
    ASSERT_TRUE(palette);
    // The clipboard gets its own palette handle, distinct from the source's.
    EXPECT_NE(palette, source->PaletteHandle());
    TBitmap loaded;
    loaded.LoadFromClipboardFormat(format, data, palette);
    EXPECT_EQ(loaded.PixelColor(1, 1), source->PixelColor(1, 1));
    // An unknown clipboard format id is refused with EInvalidGraphic.
    EXPECT_THROW(loaded.LoadFromClipboardFormat(0xC123, data, nullptr), EInvalidGraphic);
}
