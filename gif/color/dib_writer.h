// Scanline access between the GIF model and platform bitmaps.
//
// TDIBWriter builds a device-independent bitmap image in memory, row by row, and hands it to a
// platform bitmap in one piece: a 40-byte header, for 8 bits a colour table of 256 blue, green,
// red, 0 entries (the palette's colours, then zeros), and rows padded to 4 bytes stored
// bottom-up. Callers count rows from the top.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/large_block.h"
#include "platform/palette.h"

class TDIB {
public:
    TDIB(TBitmap& Bitmap, TPixelFormat PixelFormat) : bitmap_(Bitmap), pixelFormat_(PixelFormat) {}
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;
    virtual ~TDIB() = default;

    TBitmap& Bitmap() const { return bitmap_; }
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // The start of row Row, counted from the top.
    virtual uint8_t* RowAddress(int Row) = 0;

private:
    TBitmap& bitmap_;
    TPixelFormat pixelFormat_;
};

class TDIBWriter : public TDIB {
public:
    static constexpr int HeaderSize = 40;
    static constexpr int FileHeaderSize = 14;

    // Raises GIFException "Unsupported PixelFormat" for formats other than pf8bit and pf24bit,
    // and "Invalid image dimensions" for a width or height of 0. A negative height stores the
    // rows top-down.
    TDIBWriter(TBitmap& Bitmap, TPaletteHandle Palette, int Height, uint32_t Width,
               TPixelFormat PixelFormat);
    // Commits when that has not been done; an error is then lost, so callers commit themselves.
    ~TDIBWriter() override;

    // Makes the blocks on first use. Raises "Image has no DIB" after the commit and
    // EInvalidGraphicOperation "Scan line index out of range" outside 0 .. |Height| - 1.
    uint8_t* RowAddress(int Row) override;

    // Hands the bitmap-file image to the bitmap (when rows were made) and frees both blocks.
    void Commit();

    int InfoSize() const { return infoSize_; }
    int BitsSize() const { return bitsSize_; }
    // The bitmap-file image as the commit hands it over: file header, header and colour table,
    // rows. Makes the blocks when missing.
    std::vector<uint8_t> FileImage();

private:
    void MakeBlocks();
    std::vector<uint8_t> MakeFileHeader() const;

    std::vector<uint8_t> infoBlock_;
    TLargeBlock bitsBlock_;
    int infoSize_ = 0;
    int bitsSize_ = 0;
    TPaletteHandle palette_;
    int height_;
    uint32_t width_;
    int rowBytes_ = 0;
    bool committed_ = false;
};

// Reads the rows of an existing bitmap after converting it to the requested pixel format.
class TDIBReader : public TDIB {
public:
    TDIBReader(TBitmap& Bitmap, TPixelFormat PixelFormat);

    // The bitmap's own row (for pf4bit a packed copy: two pixels a byte, high nibble first).
    uint8_t* RowAddress(int Row) override;

private:
    std::vector<uint8_t> packed_;
};
