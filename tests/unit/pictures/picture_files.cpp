#include "picture_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <jpeglib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {

class TWriter {
public:
    void U16(unsigned Value) {
        bytes.push_back(static_cast<uint8_t>(Value));
        bytes.push_back(static_cast<uint8_t>(Value >> 8));
    }
    void U32(uint32_t Value) {
        U16(Value & 0xFFFF);
        U16(Value >> 16);
    }
    void I32(int32_t Value) { U32(static_cast<uint32_t>(Value)); }
    void PutU32(size_t At, uint32_t Value) {
        for (int i = 0; i < 4; ++i)
            bytes[At + i] = static_cast<uint8_t>(Value >> (8 * i));
    }
    TBytes bytes;
};

constexpr uint32_t Red = 0x000000FF; // a COLORREF: red in the low byte

} // namespace

namespace {

// An enhanced metafile of 100 x 80 pixels (or Width x Height) holding Records (Count of them) and
// an end-of-file record, with the description texts "Pelo tests" and "A red box".
TBytes EnhancedMetafileOf(const TBytes& Records, uint32_t Count, int32_t Width = 100,
                          int32_t Height = 80) {
    // Creator and title, each ended by a zero, and one more zero.
    const char16_t description[] = u"Pelo tests\0A red box\0";
    const std::u16string texts(description, std::size(description));
    TWriter w;
    // Header record: type 1; its size, the total size and the record count are patched below.
    w.U32(1);
    w.U32(0);
    for (int32_t v : {0, 0, Width - 1, Height - 1}) // bounds in device pixels
        w.I32(v);
    // The frame in hundredths of a millimetre, at 96 pixels per inch: 100 pixels are 2646.
    for (int32_t v : {0, 0, (Width * 2540 + 48) / 96, (Height * 2540 + 48) / 96})
        w.I32(v);
    w.U32(0x464D4520); // " EMF"
    w.U32(0x10000);
    w.U32(0);         // total bytes
    w.U32(Count + 2); // records, with the header and the end
    w.U16(2);         // handles
    w.U16(0);
    w.U32(static_cast<uint32_t>(texts.size()));
    w.U32(88);                               // description offset
    w.U32(0);                                // palette entries
    for (int32_t v : {1920, 1080, 508, 286}) // device pixels and millimetres
        w.I32(v);
    for (char16_t c : texts)
        w.U16(c);
    w.PutU32(4, static_cast<uint32_t>(w.bytes.size()));
    w.bytes.insert(w.bytes.end(), Records.begin(), Records.end());
    for (uint32_t v : {14u, 20u, 0u, 0u, 20u})
        w.U32(v);
    w.PutU32(48, static_cast<uint32_t>(w.bytes.size()));
    return w.bytes;
}

} // namespace

TBytes MakeEnhancedMetafile() {
    TWriter w;
    // Red brush 1, selected; the rectangle.
    for (uint32_t v : {39u, 24u, 1u, 0u, Red, 0u})
        w.U32(v);
    for (uint32_t v : {37u, 12u, 1u})
        w.U32(v);
    for (uint32_t v : {43u, 24u, 10u, 10u, 60u, 50u})
        w.U32(v);
    return EnhancedMetafileOf(w.bytes, 3);
}

TBytes MakeEnhancedMetafileWithText(const std::u16string& Text) {
    // One text record (wide characters) at (10, 40), each character 8 units on from the last.
    const auto chars = static_cast<uint32_t>(Text.size());
    const uint32_t stringOffset = 76;
    const uint32_t stringBytes = (chars * 2 + 3) & ~3u;
    const uint32_t spacingOffset = stringOffset + stringBytes;
    TWriter w;
    w.U32(84);
    w.U32(spacingOffset + chars * 4);
    for (int32_t v : {0, 0, 99, 79}) // bounds
        w.I32(v);
    w.U32(1); // compatible graphics mode
    w.U32(0); // scales, unused in that mode
    w.U32(0);
    w.I32(10); // reference point
    w.I32(40);
    w.U32(chars);
    w.U32(stringOffset);
    w.U32(0);                      // options
    for (int32_t v : {0, 0, 0, 0}) // clipping rectangle
        w.I32(v);
    w.U32(spacingOffset);
    for (char16_t c : Text)
        w.U16(c);
    if (chars % 2 != 0)
        w.U16(0);
    for (uint32_t i = 0; i < chars; ++i)
        w.U32(8);
    return EnhancedMetafileOf(w.bytes, 1);
}

TBytes MakeEnhancedMetafileWithPolygon(int Size, int Vertices, uint32_t Seed) {
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int32_t> coordinate(0, Size - 1);
    TWriter w;
    w.U32(3); // polygon
    w.U32(static_cast<uint32_t>(28 + Vertices * 8));
    for (int32_t v : {0, 0, Size - 1, Size - 1}) // bounds
        w.I32(v);
    w.U32(static_cast<uint32_t>(Vertices));
    for (int i = 0; i < Vertices * 2; ++i)
        w.I32(coordinate(random));
    return EnhancedMetafileOf(w.bytes, 1, Size, Size);
}

namespace {

// The records behind a metafile header, and a placeable header (100 x 80 units at 96 units an
// inch) in front of it when Placeable.
TBytes MetafileOf(const TBytes& Records, bool Placeable, uint32_t LargestRecordWords) {
    TWriter w;
    if (Placeable) {
        w.U32(0x9AC6CDD7);
        for (unsigned v : {0u, 0u, 0u, 100u, 80u, 96u})
            w.U16(v);
        w.U32(0);
        unsigned checksum = 0;
        for (size_t i = 0; i < 20; i += 2)
            checksum ^= w.bytes[i] | (w.bytes[i + 1] << 8);
        w.U16(checksum);
    }
    w.U16(1);     // in memory
    w.U16(9);     // header words
    w.U16(0x300); // version
    w.U32(static_cast<uint32_t>((18 + Records.size()) / 2));
    w.U16(1); // objects
    w.U32(LargestRecordWords);
    w.U16(0);
    w.bytes.insert(w.bytes.end(), Records.begin(), Records.end());
    return w.bytes;
}

} // namespace

TBytes MakeMetafile(bool Placeable) {
    TWriter records;
    auto record = [&](uint16_t Function, std::initializer_list<uint16_t> Words) {
        records.U32(static_cast<uint32_t>(3 + Words.size()));
        records.U16(Function);
        for (uint16_t word : Words)
            records.U16(word);
    };
    record(0x020B, {0, 0});                          // window origin (y, x)
    record(0x020C, {80, 100});                       // window extent (y, x)
    record(0x02FC, {0, Red & 0xFFFF, Red >> 16, 0}); // solid red brush
    record(0x012D, {0});                             // select it
    record(0x041B, {50, 60, 10, 10});                // rectangle (bottom, right, top, left)
    record(0x0000, {});                              // end

    return MetafileOf(records.bytes, Placeable, 7);
}

TBytes MakeMetafileWithText(const std::string& Text) {
    TWriter records;
    auto record = [&](uint16_t Function, const TBytes& Parameters) {
        records.U32(static_cast<uint32_t>(3 + (Parameters.size() + 1) / 2));
        records.U16(Function);
        records.bytes.insert(records.bytes.end(), Parameters.begin(), Parameters.end());
        if (Parameters.size() % 2 != 0)
            records.bytes.push_back(0);
    };
    auto words = [](std::initializer_list<uint16_t> Values) {
        TWriter w;
        for (uint16_t v : Values)
            w.U16(v);
        return w.bytes;
    };
    record(0x020B, words({0, 0}));    // window origin (y, x)
    record(0x020C, words({80, 100})); // window extent (y, x)
    // A 20-unit font of the default face, selected.
    TBytes font = words({20, 0, 0, 0, 400});
    font.resize(font.size() + 8, 0);
    for (char c : std::string("Helvetica"))
        font.push_back(static_cast<uint8_t>(c));
    font.push_back(0);
    record(0x02FB, font);
    record(0x012D, words({0}));
    // The text at (10, 40): its length, the characters (padded to a word), y, x.
    TBytes text = words({static_cast<uint16_t>(Text.size())});
    text.insert(text.end(), Text.begin(), Text.end());
    if (Text.size() % 2 != 0)
        text.push_back(0);
    const TBytes position = words({40, 10});
    text.insert(text.end(), position.begin(), position.end());
    record(0x0521, text);
    record(0x0000, {});

    return MetafileOf(records.bytes, true, static_cast<uint32_t>(records.bytes.size() / 2));
}

TBytes MakeJpeg(int Width, int Height, bool Grey) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(Width);
    info.image_height = static_cast<JDIMENSION>(Height);
    info.input_components = Grey ? 1 : 3;
    info.in_color_space = Grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(Width) * info.input_components);
    for (int x = 0; x < Width; ++x) {
        const bool left = x < Width / 2;
        if (Grey) {
            row[x] = left ? 76 : 29;
        } else {
            row[x * 3] = left ? 255 : 0;
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = left ? 0 : 255;
        }
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    TBytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

TBytes MakeJpegHeaderOnly(int Width, int Height) {
    TBytes bytes = MakeJpeg(16, 16, false);
    // The frame header (SOF0): FF C0, length, precision, height, width.
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = static_cast<uint8_t>(Height >> 8);
            bytes[i + 6] = static_cast<uint8_t>(Height);
            bytes[i + 7] = static_cast<uint8_t>(Width >> 8);
            bytes[i + 8] = static_cast<uint8_t>(Width);
            // The scans stay those of the small picture: a decoder that went on would meet the
            // end of the data.
            return bytes;
        }
    throw std::runtime_error("no frame header");
}

TBytes MakeIcon() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    if (!writer.write(image))
        throw std::runtime_error("Qt cannot write icons");
    return TBytes(data.begin(), data.end());
}

void WriteFile(const std::string& Path, const TBytes& Bytes) {
    std::ofstream out(Path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Bytes.data()),
              static_cast<std::streamsize>(Bytes.size()));
}

TBytes MakeFlatJpeg(int Width, int Height, bool Progressive) {
    TBytes bytes{0xFF, 0xD8};
    auto segment = [&bytes](uint8_t Marker, const TBytes& Body) {
        const size_t length = Body.size() + 2;
        bytes.insert(bytes.end(), {0xFF, Marker, static_cast<uint8_t>(length >> 8),
                                   static_cast<uint8_t>(length & 0xFF)});
        bytes.insert(bytes.end(), Body.begin(), Body.end());
    };
    TBytes quantization{0};
    quantization.resize(65, 1);
    segment(0xDB, quantization);
    const auto w = static_cast<uint8_t>(Width >> 8), wl = static_cast<uint8_t>(Width & 0xFF);
    const auto h = static_cast<uint8_t>(Height >> 8), hl = static_cast<uint8_t>(Height & 0xFF);
    // Luma sampled 2 x 2, both chroma components 1 x 1, all with table 0.
    segment(Progressive ? 0xC2 : 0xC0, {8, h, hl, w, wl, 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
    // One Huffman code of one bit: category 0 for DC (class 0), end of block for AC (class 1).
    TBytes table(17, 0);
    table[1] = 1;
    table.push_back(0);
    for (const uint8_t tableClass : {uint8_t{0x00}, uint8_t{0x10}}) {
        table[0] = tableClass;
        segment(0xC4, table);
    }
    // Progressive: the first DC scan (Ss = Se = 0); baseline: the whole band (0 .. 63).
    segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 0, static_cast<uint8_t>(Progressive ? 0 : 63), 0});
    const int64_t blocks = int64_t{Width / 16} * (Height / 16) * 6;
    const int64_t bits = blocks * (Progressive ? 1 : 2);
    bytes.resize(bytes.size() + static_cast<size_t>((bits + 7) / 8), 0);
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}
