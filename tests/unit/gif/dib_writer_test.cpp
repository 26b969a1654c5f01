/*
 * Tests TDIBWriter, which builds a device-independent bitmap in memory. Rows are filled through
 * RowAddress, FileImage returns BMP file bytes (a 14-byte file header, a 40-byte info header, a
 * colour table for 8-bit images, then padded rows), and Commit hands the pixels to the TBitmap,
 * after which RowAddress raises. Size checks happen at construction, while allocation failure
 * shows up at the first RowAddress. TDIBReader is checked for reading an existing bitmap's rows in
 * 4-bit or 24-bit form; U32 and U16 decode the little-endian header fields.
 */
#include "gif/color/dib_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gif/gif_exception.h"
#include "platform/canvas.h"

namespace {

// The top byte is widened to uint32_t before the 24-bit shift, so the shift cannot overflow int.
uint32_t U32(const std::vector<uint8_t>& Bytes, size_t At) {
    return Bytes[At] | (Bytes[At + 1] << 8) | (Bytes[At + 2] << 16) |
           (static_cast<uint32_t>(Bytes[At + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& Bytes, size_t At) {
    return static_cast<uint16_t>(Bytes[At] | (Bytes[At + 1] << 8));
}

// Sixteen entries with red i * 16, green i and blue 200, so each field is distinguishable in the
// written colour table.
TPaletteHandle Palette16() {
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < 16; ++i)
        entries.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i), 200, 0});
    return CreateLogicalPalette(entries);
}

// Runs Action and returns what() of a raised E, or "no error" if nothing is raised; exceptions of
// other types propagate.
template <typename E> std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const E& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(DIBWriter, EightBitImageHasAFullColourTableAndBottomUpRows) {
    TBitmap bitmap;
    TDIBWriter writer(bitmap, Palette16(), 2, 3, pf8bit);
    const uint8_t top[] = {1, 2, 3};
    const uint8_t bottom[] = {4, 5, 15};
    std::memcpy(writer.RowAddress(0), top, 3);
    std::memcpy(writer.RowAddress(1), bottom, 3);
    // InfoSize 1064 is the 40-byte header plus 256 four-byte colour entries; BitsSize 8 is 2 rows
    // of 3 bytes, each padded to 4.
    EXPECT_EQ(writer.InfoSize(), 1064);
    EXPECT_EQ(writer.BitsSize(), 8);

    const std::vector<uint8_t> file = writer.FileImage();
    ASSERT_EQ(file.size(), 14u + 1064 + 8);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The file size is 14 + 1064 + 8 = 1086, and the pixel bits start at 14 + 1064 = 1078.
    EXPECT_EQ(U32(file, 2), 1086u);
    EXPECT_EQ(U32(file, 6), 0u);
    EXPECT_EQ(U32(file, 10), 14u + 1064);
    const size_t h = 14;
    EXPECT_EQ(U32(file, h), 40u);
    // Width 3 and a positive height of 2, which marks the rows as stored bottom-up.
    EXPECT_EQ(U32(file, h + 4), 3u);
    EXPECT_EQ(U32(file, h + 8), 2u);
    EXPECT_EQ(U16(file, h + 12), 1);
    EXPECT_EQ(U16(file, h + 14), 8);
    for (size_t field = h + 16; field < h + 32; field += 4)
        EXPECT_EQ(U32(file, field), 0u); // compression, image size, resolutions
    // All 256 table slots count as used, but only the palette's 16 as important.
    EXPECT_EQ(U32(file, h + 32), 256u);
    EXPECT_EQ(U32(file, h + 36), 16u);
    for (int i = 0; i < 256; ++i) {
        const size_t q = h + 40 + i * 4;
        const std::vector<uint8_t> quad(file.begin() + q, file.begin() + q + 4);
        // Each quad is stored blue, green, red, reserved; the slots past the palette are zero.
        const std::vector<uint8_t> expected =
            i < 16 ? std::vector<uint8_t>{200, static_cast<uint8_t>(i),
                                          static_cast<uint8_t>(i * 16), 0}
                   : std::vector<uint8_t>{0, 0, 0, 0};
        EXPECT_EQ(quad, expected) << "entry " << i;
    }
    // Row 0 from the top is the last row in memory.
    const std::vector<uint8_t> rows(file.begin() + 1078, file.end());
    // The bottom row comes first, and each row is padded with one zero byte to 4 bytes.
    EXPECT_EQ(rows, (std::vector<uint8_t>{4, 5, 15, 0, 1, 2, 3, 0}));

    writer.Commit();
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 3);
    EXPECT_EQ(bitmap.ScanLine(1)[2], 15);
    // Index 15 maps through the palette to (15 * 16, 15, 200).
    EXPECT_EQ(bitmap.PixelColor(2, 1), RGBToColor(240, 15, 200));
    EXPECT_EQ(ErrorOf<GIFException>([&] { writer.RowAddress(0); }), "Image has no DIB");
}

TEST(DIBWriter, TwentyFourBitRowsArePaddedAndHaveNoColourTable) {
    TBitmap bitmap;
    TDIBWriter writer(bitmap, Palette16(), 2, 5, pf24bit);
    // At 24 bits a row of width 5 is 15 bytes, padded to 16, so BitsSize is 2 x 16 = 32.
    std::memset(writer.RowAddress(0), 0x11, 15);
    std::memset(writer.RowAddress(1), 0x22, 15);
    const std::vector<uint8_t> file = writer.FileImage();
    EXPECT_EQ(writer.InfoSize(), 40);
    EXPECT_EQ(writer.BitsSize(), 32);
    ASSERT_EQ(file.size(), 14u + 40 + 32);
    // The bits start at 54 = 14 + 40, and with no colour table both colour counts are 0.
    EXPECT_EQ(U32(file, 10), 54u);
    EXPECT_EQ(U16(file, 14 + 14), 24);
    EXPECT_EQ(U32(file, 14 + 32), 0u);
    EXPECT_EQ(U32(file, 14 + 36), 0u);
    // The first stored row is the bottom one, row 1, which is why 0x22 comes before 0x11.
    EXPECT_EQ(file[54 + 14], 0x22);
    EXPECT_EQ(file[54 + 15], 0); // padding to 16 bytes
    EXPECT_EQ(file[54 + 16], 0x11);
    writer.Commit();
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.PixelColor(4, 1), RGBToColor(0x22, 0x22, 0x22));
}

TEST(DIBWriter, RefusesWhatItCannotWrite) {
    TBitmap bitmap;
    struct Case {
        TPixelFormat format;
        int height;
        uint32_t width;
        const char* message;
    };
    const Case cases[] = {{pf4bit, 2, 2, "Unsupported PixelFormat"},
                          {pf32bit, 2, 2, "Unsupported PixelFormat"},
                          {pf8bit, 0, 2, "Invalid image dimensions"},
                          {pf24bit, 2, 0, "Invalid image dimensions"}};
    // 4-bit and 32-bit formats, a zero height and a zero width are all refused at construction.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf<GIFException>(
                      [&] { TDIBWriter(bitmap, nullptr, c.height, c.width, c.format); }),
                  c.message);

    TDIBWriter writer(bitmap, nullptr, 2, 2, pf8bit);
    // Only rows 0 to height - 1 are accepted.
    EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>([&] { writer.RowAddress(2); }),
              "Scan line index out of range");
    EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>([&] { writer.RowAddress(-1); }),
              "Scan line index out of range");

    // Huge dimensions pass construction; the failure appears only when the first row forces
    // allocation.
    TDIBWriter huge(bitmap, nullptr, 0x7FFFFFFF, 0xFFFFFFFF, pf24bit);
    EXPECT_EQ(ErrorOf<EOutOfMemory>([&] { huge.RowAddress(0); }),
              "Failed to allocate memory for GIF DIB");
}

TEST(DIBWriter, WithoutAPaletteTheColourTableIsBlackAndNothingIsImportant) {
    TBitmap bitmap;
    // A height of -1 is written as 0xFFFFFFFF, which marks top-down rows. Without a palette
    // nothing is counted important and index 7 reads back as black.
    TDIBWriter writer(bitmap, nullptr, -1, 1, pf8bit);
    writer.RowAddress(0)[0] = 7;
    const std::vector<uint8_t> file = writer.FileImage();
    EXPECT_EQ(U32(file, 14 + 8), 0xFFFFFFFFu); // top-down
    EXPECT_EQ(U32(file, 14 + 36), 0u);
    writer.Commit();
    EXPECT_EQ(bitmap.ScanLine(0)[0], 7);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clBlack);
}

TEST(DIBReader, ReadsRowsInTheRequestedFormat) {
    TBitmap bitmap(3, 1, pf8bit);
    bitmap.SetPalette(CreatePaletteFromColors({qRgb(10, 20, 30), qRgb(0, 0, 0), qRgb(255, 0, 0)}));
    uint8_t* row = bitmap.ScanLine(0);
    row[0] = 2;
    row[1] = 0;
    row[2] = 1;

    TBitmap nibbles;
    nibbles.Assign(bitmap);
    // Reading at 4 bits packs two pixels per byte, high nibble first: indices 2 and 0 give 0x20,
    // and 1 plus padding gives 0x10.
    TDIBReader fourBit(nibbles, pf4bit);
    const uint8_t* packed = fourBit.RowAddress(0);
    EXPECT_EQ(packed[0], 0x20);
    EXPECT_EQ(packed[1], 0x10);

    // The 24-bit reader converts the bitmap itself and yields blue, green, red: index 2 (255, 0,
    // 0) becomes 0, 0, 255 and index 0 (10, 20, 30) becomes 30, 20, 10.
    TDIBReader trueColour(bitmap, pf24bit);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    const uint8_t* bgr = trueColour.RowAddress(0);
    EXPECT_EQ((std::vector<uint8_t>(bgr, bgr + 6)), (std::vector<uint8_t>{0, 0, 255, 30, 20, 10}));
    // The bitmap has only one row.
    EXPECT_THROW(trueColour.RowAddress(1), EInvalidGraphicOperation);
}
