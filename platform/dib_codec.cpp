/*
 * Converts between uncompressed device-independent bitmap blocks and QImage. ReadHeader parses
 * either header kind into a THeader. DIBInfoSize uses it to measure the header-and-table prefix,
 * and DecodeDIB uses it to pick a pixel format, check sizes, rebuild the palette and copy rows
 * into an image from NewImage. EncodeDIB goes the other way and always writes the 40-byte header
 * with bottom-up rows.
 */
#include "platform/dib_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/large_block.h"

namespace {

const char* const InvalidBitmap = "Bitmap image is not valid";

// These read and write byte by byte in little-endian order, so they work whatever the host's byte
// order and alignment.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& Out, uint16_t Value) {
    Out.push_back(Value & 0xFF);
    Out.push_back(Value >> 8);
}
void Put32(std::vector<uint8_t>& Out, uint32_t Value) {
    for (int i = 0; i < 4; ++i)
        Out.push_back((Value >> (8 * i)) & 0xFF);
}

constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionBitFields = 3;
constexpr int CoreHeaderSize = 12;
constexpr int InfoHeaderSize = 40;

// THeader holds the fields both header kinds share, widened so that the core header's unsigned
// 16-bit sizes and the info header's signed 32-bit sizes both fit.
struct THeader {
    uint32_t size = 0;
    int64_t width = 0;
    int64_t height = 0; // negative: rows stored top-down
    int bits = 0;
    uint32_t compression = CompressionNone;
    uint32_t colorsUsed = 0;
    uint32_t masks[3] = {};
    int quadSize = 4; // 3 for the core header's colour triples
    size_t tableOffset = 0;
    int tableCount = 0;
};

// Four bytes are enough to tell the header kind from its size field. A header longer than 40 bytes
// is read by its first 40 bytes, and its colour table starts after its full size.
std::optional<THeader> ReadHeader(std::span<const uint8_t> Info) {
    if (Info.size() < 4)
        return std::nullopt;
    THeader h;
    const uint8_t* p = Info.data();
    h.size = U32(p);
    if (h.size == CoreHeaderSize) {
        if (Info.size() < CoreHeaderSize)
            return std::nullopt;
        h.width = U16(p + 4);
        h.height = U16(p + 6);
        h.bits = U16(p + 10);
        h.quadSize = 3;
        h.tableOffset = CoreHeaderSize;
    } else if (h.size >= InfoHeaderSize && Info.size() >= InfoHeaderSize) {
        // The value is cast through int32_t so that a negative height, meaning top-down rows,
        // keeps its sign.
        h.width = static_cast<int32_t>(U32(p + 4));
        h.height = static_cast<int32_t>(U32(p + 8));
        h.bits = U16(p + 14);
        h.compression = U32(p + 16);
        h.colorsUsed = U32(p + 32);
        h.tableOffset = h.size;
        // In a longer header the masks are part of the header, so only a plain 40-byte header
        // moves the table past them, from byte 40 to byte 52.
        if (h.compression == CompressionBitFields) {
            const size_t masksAt = InfoHeaderSize;
            if (Info.size() < masksAt + 12)
                return std::nullopt;
            for (int i = 0; i < 3; ++i)
                h.masks[i] = U32(p + masksAt + 4 * i);
            if (h.size == InfoHeaderSize)
                h.tableOffset += 12;
        }
    } else {
        return std::nullopt;
    }
    // colorsUsed is capped at 2^bits, and 0 means the full table. For example, 8 bits with 0 or
    // with 300 both give 256 entries. Depths above 8 bits count no table.
    if (h.bits <= 8) {
        const uint32_t full = 1u << h.bits;
        h.tableCount = static_cast<int>(h.colorsUsed == 0 ? full : std::min(h.colorsUsed, full));
    }
    return h;
}

// A QImage on a large block: the pages are made in one request (see large_block.h); the image
// frees the block when its last copy goes.
QImage NewImage(int Width, int Height, QImage::Format Format) {
    const int depth = QImage::toPixelFormat(Format).bitsPerPixel();
    // Rows are padded to 32 bits: 1001 pixels at 24 bits give (24024 + 31) / 32 * 4 = 3004 bytes.
    const int64_t bytesPerLine = (static_cast<int64_t>(Width) * depth + 31) / 32 * 4;
    const int64_t size = bytesPerLine * Height;
    // Images under 1 MiB, or with a stride beyond int, are made by QImage itself; only larger
    // images go on a large block.
    if (size < (int64_t{1} << 20) || bytesPerLine > 0x7FFFFFFF)
        return QImage(Width, Height, Format);
    TLargeBlock block = AllocateLargeBlock(static_cast<size_t>(size));
    if (!block)
        return QImage();
    // The block is held on the heap so that QImage's cleanup function can free it through the
    // pointer when the last copy of the image goes.
    auto* holder = new TLargeBlock(std::move(block));
    return QImage(
        holder->get(), Width, Height, static_cast<qsizetype>(bytesPerLine), Format,
        [](void* Holder) { delete static_cast<TLargeBlock*>(Holder); }, holder);
}

} // namespace

// For example, a 40-byte header at 8 bits with colorsUsed 0 gives 40 + 256 * 4 = 1064 bytes; a
// core header at 1 bit gives 12 + 2 * 3 = 18.
size_t DIBInfoSize(std::span<const uint8_t> Info) {
    const auto header = ReadHeader(Info);
    if (!header)
        return 0;
    return header->tableOffset + static_cast<size_t>(header->tableCount) * header->quadSize;
}

std::optional<TDecodedDIB> DecodeDIB(std::span<const uint8_t> Info, std::span<const uint8_t> Bits) {
    const auto header = ReadHeader(Info);
    if (!header)
        return std::nullopt;
    const THeader& h = *header;

    TDecodedDIB result;
    QImage::Format qtFormat = QImage::Format_Invalid;
    // Each depth maps to a Qt format whose row bytes match the stored rows, so rows can be copied
    // as they are. 4-bit rows are the exception and are expanded below to one index per byte.
    if (h.compression == CompressionNone) {
        switch (h.bits) {
        case 1:
            result.Format = pf1bit;
            qtFormat = QImage::Format_Mono;
            break;
        case 4:
            result.Format = pf4bit;
            qtFormat = QImage::Format_Indexed8;
            break;
        case 8:
            result.Format = pf8bit;
            qtFormat = QImage::Format_Indexed8;
            break;
        case 16:
            result.Format = pf15bit;
            qtFormat = QImage::Format_RGB555;
            break;
        case 24:
            result.Format = pf24bit;
            qtFormat = QImage::Format_BGR888;
            break;
        case 32:
            result.Format = pf32bit;
            qtFormat = QImage::Format_ARGB32;
            break;
        default:
            return std::nullopt;
        }
    } else if (h.compression == CompressionBitFields) {
        if (h.bits == 16 && h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F) {
            result.Format = pf15bit;
            qtFormat = QImage::Format_RGB555;
        } else if (h.bits == 16 && h.masks[0] == 0xF800 && h.masks[1] == 0x07E0 &&
                   h.masks[2] == 0x001F) {
            result.Format = pf16bit;
            qtFormat = QImage::Format_RGB16;
        } else if (h.bits == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 &&
                   h.masks[2] == 0xFF) {
            result.Format = pf32bit;
            qtFormat = QImage::Format_ARGB32;
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }

    const int64_t width = h.width;
    const int64_t height = h.height < 0 ? -h.height : h.height;
    // Bad dimensions mean a damaged image rather than a layout this code leaves to Qt, so they
    // throw instead of returning nullopt.
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF / 4 || height > 0x7FFFFFFF)
        throw EInvalidGraphic(InvalidBitmap);
    const int64_t rowBytes = (width * h.bits + 31) / 32 * 4;
    // Bits must hold every padded row: 3 x 2 pixels at 24 bits need 12 bytes a row, 24 bytes in
    // all.
    if (static_cast<int64_t>(Bits.size()) < rowBytes * height)
        throw EInvalidGraphic(InvalidBitmap);

    QList<QRgb> table;
    if (h.bits <= 8) {
        if (Info.size() < h.tableOffset + static_cast<size_t>(h.tableCount) * h.quadSize)
            throw EInvalidGraphic(InvalidBitmap);
        const uint8_t* quad = Info.data() + h.tableOffset;
        for (int i = 0; i < h.tableCount; ++i, quad += h.quadSize)
            table.append(qRgb(quad[2], quad[1], quad[0]));
        // The palette holds only the stored entries; the table is padded for Qt only after it is
        // made.
        result.Palette = CreatePaletteFromColors(table);
        // Indices beyond the stored table read as black.
        const int full = h.bits == 1 ? 2 : h.bits == 4 ? 16 : 256;
        while (table.size() < full)
            table.append(qRgb(0, 0, 0));
    }

    QImage image = NewImage(static_cast<int>(width), static_cast<int>(height), qtFormat);
    if (image.isNull())
        throw EOutOfMemory("Out of memory");
    if (!table.isEmpty())
        image.setColorTable(table);

    // With a positive height the first stored row is the image's bottom row, so image row y comes
    // from stored row height - 1 - y.
    const bool bottomUp = h.height > 0;
    // Copying the smaller of the two strides means neither row is read or written past its end
    // when their paddings differ.
    const auto copyBytes = static_cast<size_t>(std::min<int64_t>(rowBytes, image.bytesPerLine()));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* source = Bits.data() + (bottomUp ? height - 1 - y : y) * rowBytes;
        uint8_t* target = image.scanLine(static_cast<int>(y));
        // The high nibble is the left pixel: pixel 5 is the low nibble of byte 2.
        if (h.bits == 4) {
            for (int64_t x = 0; x < width; ++x)
                target[x] = (x & 1) ? (source[x >> 1] & 0x0F) : (source[x >> 1] >> 4);
        } else {
            std::memcpy(target, source, copyBytes);
        }
    }
    if (result.Format == pf32bit) {
        // The fourth byte of a 32-bit image is commonly unused and zero: such an image is opaque.
        bool anyAlpha = false;
        for (int y = 0; y < image.height() && !anyAlpha; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(row[x]) != 0) {
                    anyAlpha = true;
                    break;
                }
        }
        // The image is made opaque only when every alpha byte is zero; a single nonzero alpha
        // keeps all alpha values as stored.
        if (!anyAlpha) {
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    row[x] |= 0xFF000000u;
            }
        }
    }
    result.Image = std::move(image);
    return result;
}

std::vector<uint8_t> EncodeDIB(const QImage& Image, TPixelFormat Format) {
    // Colours used and colours important are both written as the table's length, so DecodeDIB
    // reads back exactly this table; a table longer than 2^bits is cut.
    const int bits = PixelFormatBits(Format);
    const int width = Image.width();
    const int height = Image.height();
    const bool bitFields = Format == pf16bit;
    const int64_t rowBytes = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;

    QList<QRgb> table;
    if (bits <= 8) {
        table = Image.colorTable();
        const int full = 1 << bits;
        if (table.size() > full)
            table.resize(full);
    }

    std::vector<uint8_t> out;
    out.reserve(InfoHeaderSize + 12 + table.size() * 4 + static_cast<size_t>(rowBytes * height));
    Put32(out, InfoHeaderSize);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(bits));
    Put32(out, bitFields ? CompressionBitFields : CompressionNone);
    Put32(out, 0); // image size: may be 0 when uncompressed
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(table.size()));
    Put32(out, static_cast<uint32_t>(table.size()));
    if (bitFields) {
        Put32(out, 0xF800);
        Put32(out, 0x07E0);
        Put32(out, 0x001F);
    }
    for (QRgb color : table) {
        out.push_back(static_cast<uint8_t>(qBlue(color)));
        out.push_back(static_cast<uint8_t>(qGreen(color)));
        out.push_back(static_cast<uint8_t>(qRed(color)));
        out.push_back(0);
    }

    const size_t rowsAt = out.size();
    // Rows are zero-filled first, which leaves the padding zero and lets the 4-bit packing OR
    // nibbles in.
    out.resize(rowsAt + static_cast<size_t>(rowBytes * height), 0);
    QImage source = Image;
    // pfDevice and pfCustom are written from a 32-bit RGB copy of the image.
    if (Format == pfDevice || Format == pfCustom)
        source = Image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        uint8_t* target = out.data() + rowsAt + (height - 1 - y) * rowBytes;
        const uint8_t* row = source.constScanLine(y);
        // Two pixels go in each byte, the left pixel in the high nibble; each row[x] is read as
        // one index per byte.
        if (bits == 4) {
            for (int x = 0; x < width; ++x)
                target[x >> 1] |= (x & 1) ? (row[x] & 0x0F) : static_cast<uint8_t>(row[x] << 4);
        } else {
            std::memcpy(target, row,
                        static_cast<size_t>(std::min<int64_t>(rowBytes, source.bytesPerLine())));
        }
    }
    return out;
}
