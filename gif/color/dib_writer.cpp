/*
 * Builds the bitmap-file image for TDIBWriter and reads rows back for TDIBReader. The writer's
 * blocks are made on the first RowAddress or FileImage call, which lays out the header and colour
 * table and allocates the pixel block. Commit then hands the file header, info block and pixel
 * block to the bitmap once and frees them, after which row access raises. The reader sets the
 * bitmap's format up front and, for 4 bits, repacks each row into a reused buffer.
 */
#include "gif/color/dib_writer.h"

#include <cstring>

#include "gif/gif_exception.h"

namespace {

// Bitmap header fields are little-endian, so the low byte goes first.
void Put16(uint8_t* At, uint16_t Value) {
    At[0] = Value & 0xFF;
    At[1] = Value >> 8;
}
void Put32(uint8_t* At, uint32_t Value) {
    for (int i = 0; i < 4; ++i)
        At[i] = (Value >> (8 * i)) & 0xFF;
}

} // namespace

TDIBWriter::TDIBWriter(TBitmap& Bitmap, TPaletteHandle Palette, int Height, uint32_t Width,
                       TPixelFormat PixelFormat)
    : TDIB(Bitmap, PixelFormat), palette_(std::move(Palette)), height_(Height), width_(Width) {
    if (PixelFormat != pf8bit && PixelFormat != pf24bit)
        throw GIFException(GIFMessages::UnsupportedPixelFormat);
    if (Width == 0 || Height == 0)
        throw GIFException(GIFMessages::InvalidImageDimensions);
}

TDIBWriter::~TDIBWriter() {
    try {
        Commit();
    } catch (...) {
        // A destructor must not raise; Commit was the caller's to call.
    }
}

void TDIBWriter::MakeBlocks() {
    const int bits = PixelFormat() == pf8bit ? 8 : 24;
    // Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, and (72 + 31) / 32 × 4
    // = 12 bytes.
    const int64_t rowBytes = (static_cast<int64_t>(width_) * bits + 31) / 32 * 4;
    const int64_t rows = height_ < 0 ? -static_cast<int64_t>(height_) : height_;
    // Sizes are 32-bit in the bitmap-file image; what does not fit cannot be handed over. Checked
    // before multiplying: a width and height near their limits overflow even 64 bits.
    constexpr int64_t maxBitsSize = 0x7FFFFFFF - 2048;
    // The constructor rejects a height of 0, so rows is at least 1 and the division is defined.
    if (rowBytes > maxBitsSize / rows)
        throw EOutOfMemory(GIFMessages::DIBAllocationFailed);
    const int64_t bitsSize = rowBytes * rows;

    const int tableEntries = bits == 8 ? 256 : 0;
    std::vector<uint8_t> info(static_cast<size_t>(HeaderSize + tableEntries * 4), 0);
    int important = 0;
    // At 24 bits, or without a palette, the table stays all zeros and the important count stays 0.
    if (bits == 8 && palette_) {
        TPaletteEntry entries[256];
        // Only the entries the palette returns are copied; the rest of the 256-entry table and
        // every fourth byte stay zero.
        important = GetPaletteEntries(palette_, 0, 256, entries);
        for (int i = 0; i < important; ++i) {
            uint8_t* quad = info.data() + HeaderSize + i * 4;
            quad[0] = entries[i].Blue;
            quad[1] = entries[i].Green;
            quad[2] = entries[i].Red;
        }
    }
    uint8_t* h = info.data();
    Put32(h, HeaderSize);
    Put32(h + 4, width_);
    // A negative height is stored as its two's complement, which the format reads as top-down
    // rows.
    Put32(h + 8, static_cast<uint32_t>(height_));
    Put16(h + 12, 1);                                   // planes
    Put16(h + 14, static_cast<uint16_t>(bits));         // bits per pixel
    Put32(h + 16, 0);                                   // no compression
    Put32(h + 20, 0);                                   // image size
    Put32(h + 24, 0);                                   // horizontal resolution
    Put32(h + 28, 0);                                   // vertical resolution
    Put32(h + 32, static_cast<uint32_t>(tableEntries)); // colours used
    Put32(h + 36, static_cast<uint32_t>(important));    // colours important

    // Allocated before any member is set, so a failed allocation leaves the writer as it was and a
    // later call tries again.
    TLargeBlock block = AllocateLargeBlock(static_cast<size_t>(bitsSize));
    if (!block)
        throw EOutOfMemory(GIFMessages::DIBAllocationFailed);
    bitsBlock_ = std::move(block);
    infoBlock_ = std::move(info);
    infoSize_ = static_cast<int>(infoBlock_.size());
    bitsSize_ = static_cast<int>(bitsSize);
    rowBytes_ = static_cast<int>(rowBytes);
}

uint8_t* TDIBWriter::RowAddress(int Row) {
    if (committed_)
        throw GIFException(GIFMessages::ImageHasNoDIB);
    if (!bitsBlock_)
        MakeBlocks();
    const int rows = height_ < 0 ? -height_ : height_;
    if (Row < 0 || Row >= rows)
        throw EInvalidGraphicOperation(GIFMessages::ScanLineOutOfRange);
    // Bottom-up storage puts row 0 last: with height 4, Row 0 is stored row 3.
    const int stored = height_ > 0 ? height_ - 1 - Row : Row;
    return bitsBlock_.get() + static_cast<int64_t>(stored) * rowBytes_;
}

std::vector<uint8_t> TDIBWriter::MakeFileHeader() const {
    std::vector<uint8_t> header(FileHeaderSize, 0);
    header[0] = 'B';
    header[1] = 'M';
    // Both the file size and the pixel offset count the 14-byte file header; with the 8-bit table
    // the offset is 14 + 40 + 1024 = 1078.
    Put32(header.data() + 2, static_cast<uint32_t>(FileHeaderSize + infoSize_ + bitsSize_));
    Put32(header.data() + 10, static_cast<uint32_t>(FileHeaderSize + infoSize_));
    return header;
}

std::vector<uint8_t> TDIBWriter::FileImage() {
    if (committed_)
        throw GIFException(GIFMessages::ImageHasNoDIB);
    if (!bitsBlock_)
        MakeBlocks();
    std::vector<uint8_t> image = MakeFileHeader();
    image.insert(image.end(), infoBlock_.begin(), infoBlock_.end());
    image.insert(image.end(), bitsBlock_.get(), bitsBlock_.get() + bitsSize_);
    return image;
}

void TDIBWriter::Commit() {
    if (committed_)
        return;
    // Set before the hand-over, so the destructor does not repeat a hand-over that failed.
    committed_ = true;
    // When no row was ever requested, the bitmap receives nothing.
    if (bitsBlock_) {
        // The parts go to the bitmap-file reader as they are, without one more copy of the rows.
        const std::vector<uint8_t> fileHeader = MakeFileHeader();
        try {
            Bitmap().LoadFromFileImage(
                fileHeader, infoBlock_,
                std::span<const uint8_t>(bitsBlock_.get(), static_cast<size_t>(bitsSize_)));
        } catch (...) {
            // On failure the blocks are freed before the error propagates, leaving the writer
            // committed and empty.
            bitsBlock_.reset();
            infoBlock_.clear();
            throw;
        }
    }
    bitsBlock_.reset();
    infoBlock_.clear();
    infoBlock_.shrink_to_fit();
}

TDIBReader::TDIBReader(TBitmap& Bitmap, TPixelFormat PixelFormat) : TDIB(Bitmap, PixelFormat) {
    // The format is applied once here, so every later ScanLine call sees rows in that format.
    Bitmap.SetPixelFormat(PixelFormat);
}

uint8_t* TDIBReader::RowAddress(int Row) {
    uint8_t* row = Bitmap().ScanLine(Row);
    if (PixelFormat() != pf4bit)
        return row;
    const int width = Bitmap().Width();
    // Rebuilt and zeroed for each row because nibbles are OR-ed in; the size rounds up to 4 bytes
    // per 8 pixels, so width 9 gives 8 bytes.
    packed_.assign(static_cast<size_t>((width + 7) / 8) * 4, 0);
    for (int x = 0; x < width; ++x)
        packed_[static_cast<size_t>(x >> 1)] |=
            (x & 1) ? (row[x] & 0x0F) : static_cast<uint8_t>(row[x] << 4);
    return packed_.data();
}
