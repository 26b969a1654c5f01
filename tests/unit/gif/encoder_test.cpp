#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gif/codec/frame_encoding.h"
#include "gif/codec/lzw_encoder.h"
#include "gif/gif_exception.h"
#include "giflib_peer.h"
#include "platform/stream.h"
#include "strict_image_data_reader.h"

namespace {

constexpr TGIFCompression kBothKinds[] = {TGIFCompression::LZW, TGIFCompression::RLE};

const char* KindName(TGIFCompression Kind) {
    return Kind == TGIFCompression::LZW ? "LZW" : "RLE";
}

std::vector<uint8_t> Encode(TGIFCompression Kind, const std::vector<uint8_t>& Pixels, int Width,
                            int Height, int Bits, bool Interlaced = false, int TableSize = 0) {
    TMemoryStream stream;
    EncodeFramePixels(stream, Kind, Bits, TableSize > 0 ? TableSize : 1 << Bits, Pixels.data(),
                      Interlaced, Height, Width);
    return stream.TakeBytes();
}

enum class TPattern { Solid, Noise, Gradient, LongRuns, AlternatingRuns, Specks };

const char* PatternName(TPattern Pattern) {
    switch (Pattern) {
    case TPattern::Solid:
        return "solid";
    case TPattern::Noise:
        return "noise";
    case TPattern::Gradient:
        return "gradient";
    case TPattern::LongRuns:
        return "long runs";
    case TPattern::AlternatingRuns:
        return "alternating runs";
    case TPattern::Specks:
        return "specks";
    }
    return "?";
}

std::vector<uint8_t> MakePixels(TPattern Pattern, int Width, int Height, int Bits) {
    const int colors = 1 << Bits;
    const size_t count = static_cast<size_t>(Width) * Height;
    std::vector<uint8_t> pixels(count);
    std::mt19937 random(static_cast<uint32_t>(Width * 7919 + Height * 31 + Bits));
    const auto color = [&] { return static_cast<uint8_t>(random() % colors); };
    switch (Pattern) {
    case TPattern::Solid:
        std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(colors - 1));
        break;
    case TPattern::Noise:
        for (auto& p : pixels)
            p = color();
        break;
    case TPattern::Gradient:
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                pixels[static_cast<size_t>(y) * Width + x] =
                    static_cast<uint8_t>((x + y / 2) * colors / (Width + Height / 2));
        break;
    case TPattern::LongRuns:
        for (size_t i = 0; i < count;) {
            const size_t n = std::min<size_t>(count - i, 1 + random() % 5000);
            std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(i), n, color());
            i += n;
        }
        break;
    case TPattern::AlternatingRuns:
        // Two colours taking turns in runs of one length, which changes now and then.
        for (size_t i = 0, run = 0; i < count; ++run) {
            const size_t length = 2 + (run / 40) % 90;
            const size_t n = std::min(count - i, length);
            std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(i), n, run % 2);
            i += n;
        }
        break;
    case TPattern::Specks:
        // Long runs of one background, broken by single pixels.
        for (auto& p : pixels)
            p = random() % 97 == 0 ? color() : 0;
        break;
    }
    return pixels;
}

struct TShape {
    int Width;
    int Height;
    int Bits;
    TPattern Pattern;
    bool Interlaced;
};

// Encodes with both encoders and checks that the strict reader and giflib both get the pixels
// back, in stream order and in row order.
void ExpectRoundTrip(const TShape& Shape) {
    const auto [width, height, bits, pattern, interlaced] = Shape;
    const std::vector<uint8_t> pixels = MakePixels(pattern, width, height, bits);
    std::vector<uint8_t> inFileOrder;
    for (int y : FileRowOrder(height, interlaced))
        inFileOrder.insert(inFileOrder.end(), pixels.begin() + static_cast<ptrdiff_t>(y) * width,
                           pixels.begin() + static_cast<ptrdiff_t>(y + 1) * width);
    for (const TGIFCompression kind : kBothKinds) {
        SCOPED_TRACE(testing::Message()
                     << KindName(kind) << " " << width << "x" << height << " bits " << bits << " "
                     << PatternName(pattern) << (interlaced ? " interlaced" : ""));
        const std::vector<uint8_t> data = Encode(kind, pixels, width, height, bits, interlaced);
        try {
            EXPECT_TRUE(StrictDecodeImageData(data, pixels.size()).Pixels == inFileOrder);
            EXPECT_TRUE(GiflibDecode(data, width, height, bits, interlaced) == pixels);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

} // namespace

TEST(Encoders, RoundTripThroughStrictReaderAndGiflib) {
    std::vector<TShape> shapes = {
        {1, 1, 1, TPattern::Solid, false},
        {1, 1, 8, TPattern::Noise, false},
        {1, 77, 3, TPattern::Noise, false},
        {77, 1, 3, TPattern::Noise, false},
        {1, 300, 1, TPattern::Solid, false},
        {255, 3, 8, TPattern::Gradient, false},
        {257, 5, 5, TPattern::AlternatingRuns, false},
        {640, 480, 8, TPattern::Gradient, false},
        {97, 61, 8, TPattern::Gradient, true},
        {200, 133, 4, TPattern::Noise, true},
        {1000, 1000, 8, TPattern::Noise, false},
        {1000, 1000, 8, TPattern::Solid, false},
        {1000, 1000, 2, TPattern::Noise, false},
        {1200, 900, 8, TPattern::LongRuns, false},
        {1200, 900, 2, TPattern::LongRuns, true},
        {1000, 700, 1, TPattern::AlternatingRuns, false},
        {1000, 700, 6, TPattern::Specks, false},
    };
    for (int bits = 1; bits <= 8; ++bits)
        for (TPattern pattern : {TPattern::Solid, TPattern::Noise, TPattern::Gradient,
                                 TPattern::LongRuns, TPattern::AlternatingRuns, TPattern::Specks})
            shapes.push_back({31, 23, bits, pattern, false});
    for (int height = 1; height <= 9; ++height)
        shapes.push_back({5, height, 3, TPattern::Noise, true});
    for (const TShape& shape : shapes)
        ExpectRoundTrip(shape);
}

TEST(Encoders, OnePixelFramesAndEmptyFrameInExactBytes) {
    struct TCase {
        TGIFCompression Kind;
        int Width;
        uint8_t Pixel;
        std::vector<uint8_t> Expected;
    };
    // Code size 2: clear 4, end 5, codes of 3 bits from the low bit up.
    const std::vector<TCase> cases = {
        {TGIFCompression::LZW, 1, 0, {0x02, 0x02, 0x44, 0x01, 0x00}},
        {TGIFCompression::LZW, 1, 1, {0x02, 0x02, 0x4C, 0x01, 0x00}},
        {TGIFCompression::RLE, 1, 0, {0x02, 0x02, 0x44, 0x01, 0x00}},
        {TGIFCompression::RLE, 1, 1, {0x02, 0x02, 0x4C, 0x01, 0x00}},
        // No pixels: the end code alone, no clear code.
        {TGIFCompression::LZW, 0, 0, {0x02, 0x01, 0x05, 0x00}},
        {TGIFCompression::RLE, 0, 0, {0x02, 0x01, 0x05, 0x00}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << KindName(c.Kind) << " width " << c.Width << " pixel " << int(c.Pixel));
        EXPECT_EQ(Encode(c.Kind, {c.Pixel}, c.Width, 1, 1, false, 2), c.Expected);
    }
}

TEST(Encoders, IndexAtOrAboveTheTableSizeIsRefused) {
    struct TCase {
        int Bits;
        int TableSize;
        std::vector<uint8_t> Pixels;
        bool Refused;
    };
    const std::vector<TCase> cases = {
        {2, 4, {5}, true},
        {2, 4, {0, 1, 2, 3, 3, 2, 4, 0}, true},
        {2, 4, {0, 1, 2, 3, 3, 2, 1, 0}, false},
        {3, 5, {1, 1, 1, 1, 1, 5, 1, 1}, true},
        {3, 5, {1, 1, 1, 1, 1, 4, 1, 1}, false},
        // One bit is written as two, but index 2 is still outside a 2-colour table.
        {1, 2, {0, 1, 2, 0}, true},
        // A table larger than the bits allow is cut to 2^bits: 4 would be the clear code.
        {2, 8, {0, 4, 0, 0}, true},
    };
    for (const TGIFCompression kind : kBothKinds) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << KindName(kind) << " bits " << c.Bits << " table "
                                            << c.TableSize << " case " << (&c - cases.data()));
            const int width = static_cast<int>(c.Pixels.size());
            try {
                const std::vector<uint8_t> data =
                    Encode(kind, c.Pixels, width, 1, c.Bits, false, c.TableSize);
                EXPECT_FALSE(c.Refused) << "no exception";
                EXPECT_EQ(StrictDecodeImageData(data, c.Pixels.size()).Pixels, c.Pixels);
            } catch (const GIFException& e) {
                EXPECT_TRUE(c.Refused);
                EXPECT_STREQ(e.what(), "Color not in color table");
            }
        }
    }
}

TEST(Encoders, InterlacedFramesAreWrittenInPassOrder) {
    // Pixel = row number, so the stream order of the pixels is the row order.
    const std::vector<std::vector<uint8_t>> expected = {
        {0},
        {0, 1},
        {0, 2, 1},
        {0, 2, 1, 3},
        {0, 4, 2, 1, 3},
        {0, 4, 2, 1, 3, 5},
        {0, 4, 2, 6, 1, 3, 5},
        {0, 4, 2, 6, 1, 3, 5, 7},
        {0, 8, 4, 2, 6, 1, 3, 5, 7},
    };
    for (const TGIFCompression kind : kBothKinds) {
        for (const auto& order : expected) {
            const int height = static_cast<int>(order.size());
            SCOPED_TRACE(testing::Message() << KindName(kind) << " height " << height);
            std::vector<uint8_t> rows(order.size());
            for (int y = 0; y < height; ++y)
                rows[static_cast<size_t>(y)] = static_cast<uint8_t>(y);
            const auto data = Encode(kind, rows, 1, height, 4, true);
            EXPECT_EQ(StrictDecodeImageData(data, rows.size()).Pixels, order);
        }
    }
}

TEST(LZWEncoder, WritesTheSameStreamAsGiflib) {
    // Greedy LZW with a new table once code 4094 is taken gives one stream whatever the hash;
    // giflib's encoder follows the same rules, so any difference is a fault in ours.
    std::vector<TShape> shapes = {
        {1, 1, 1, TPattern::Solid, false},         {33, 17, 1, TPattern::Noise, false},
        {301, 77, 3, TPattern::Gradient, true},    {640, 480, 8, TPattern::Gradient, false},
        {1000, 1000, 8, TPattern::Noise, false},   {1000, 1000, 2, TPattern::Noise, false},
        {1200, 900, 5, TPattern::LongRuns, false},
    };
    // Every code size through many new tables: codes are written in batches between width
    // changes, and the batches must meet the clear codes and the widths exactly.
    for (int bits = 1; bits <= 8; ++bits)
        for (TPattern pattern : {TPattern::Noise, TPattern::AlternatingRuns, TPattern::Specks})
            shapes.push_back({613, 409, bits, pattern, bits % 2 == 0});
    for (const TShape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.Width << "x" << s.Height << " bits " << s.Bits << " "
                                        << PatternName(s.Pattern));
        const auto pixels = MakePixels(s.Pattern, s.Width, s.Height, s.Bits);
        EXPECT_TRUE(Encode(TGIFCompression::LZW, pixels, s.Width, s.Height, s.Bits, s.Interlaced) ==
                    GiflibEncode(pixels, s.Width, s.Height, s.Bits, s.Interlaced));
    }
}

TEST(LZWEncoder, NoiseStartsManyNewTables) {
    const auto pixels = MakePixels(TPattern::Noise, 1000, 1000, 8);
    const auto data = Encode(TGIFCompression::LZW, pixels, 1000, 1000, 8);
    const TStrictDecodeResult decoded = StrictDecodeImageData(data, pixels.size());
    // Noise of 256 colours matches about one pixel per code, and a table takes 3837 strings.
    EXPECT_GT(decoded.ClearCodes, 200);
    EXPECT_EQ(decoded.Pixels, pixels);
}

TEST(RLEEncoder, RunsUseTheDecodersTable) {
    struct TCase {
        TPattern Pattern;
        int Bits;
        double MaxBytesPerPixel; // far below what literal codes would take
    };
    const std::vector<TCase> cases = {
        {TPattern::Solid, 8, 0.005},   {TPattern::Solid, 2, 0.005},
        {TPattern::LongRuns, 8, 0.05}, {TPattern::AlternatingRuns, 1, 0.2},
        {TPattern::Specks, 4, 0.1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << PatternName(c.Pattern) << " bits " << c.Bits);
        const auto pixels = MakePixels(c.Pattern, 1500, 1000, c.Bits);
        const auto data = Encode(TGIFCompression::RLE, pixels, 1500, 1000, c.Bits);
        const TStrictDecodeResult decoded = StrictDecodeImageData(data, pixels.size());
        EXPECT_GT(decoded.TableCodes, 0);
        EXPECT_LT(static_cast<double>(data.size()), c.MaxBytesPerPixel * pixels.size());
        EXPECT_EQ(decoded.Pixels, pixels);
    }
}

TEST(RLEEncoder, RunsThatFillTheTable) {
    // At 8 bits a table holds 3837 codes, so runs 1..3837 of one pixel (7363203 pixels) fill it.
    // Each case is a list of runs (pixel, length), padded with pixel 1 to whole rows.
    struct TCase {
        const char* Name;
        std::vector<std::pair<uint8_t, int>> Runs;
    };
    const std::vector<TCase> cases = {
        {"one run past a full table", {{0, 7'500'000}}},
        // Runs 1..3837 exactly: the last run code fills the table, and the clear it causes must
        // also forget the runs, so the run of 10 after it cannot use them.
        {"last run code fills the table", {{0, 3837 * 3838 / 2}, {1, 1}, {0, 10}}},
    };
    constexpr int width = 1000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> pixels;
        for (const auto& [pixel, length] : c.Runs)
            pixels.insert(pixels.end(), static_cast<size_t>(length), pixel);
        pixels.resize((pixels.size() + width - 1) / width * width, 1);
        const int height = static_cast<int>(pixels.size() / width);
        const auto data = Encode(TGIFCompression::RLE, pixels, width, height, 8);
        try {
            EXPECT_TRUE(StrictDecodeImageData(data, pixels.size()).Pixels == pixels);
            EXPECT_TRUE(GiflibDecode(data, width, height, 8, false) == pixels);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(THashTable, ProbesByTheDocumentedStepsAndEndsOnAFullCycle) {
    // The steps gif/codec/lzw_encoder.h documents. Keys are prefix * 256 + pixel. Start slot (key
    // xor key >> 4) mod 8009; next slot i - (8009 - i), or i - 1 at 0, plus 8009 when negative.
    const auto startOf = [](uint32_t Key) { return THashTable::StartSlot(Key >> 8, Key & 0xFF); };
    int wrongStarts = 0;
    for (uint32_t key = 0; key < 1u << 20; ++key)
        wrongStarts += startOf(key) != static_cast<int>((key ^ key >> 4) % 8009);
    EXPECT_EQ(wrongStarts, 0);
    const std::pair<int, int> steps[] = {{0, 8008}, {1, 2}, {4004, 8008}, {4005, 1}, {8008, 8007}};
    for (const auto& [slot, next] : steps)
        EXPECT_EQ(THashTable::NextSlot(slot), next) << slot;

    THashTable table;
    int slot = -2;
    const auto find = [&](uint32_t Key) { return table.Find(Key >> 8, Key & 0xFF, slot); };
    const uint32_t key = 0x4F2A7;
    const int start = startOf(key);
    EXPECT_EQ(find(key), -1);
    EXPECT_EQ(slot, start);

    // Two keys with one start slot: the second goes one step further, and both are found.
    uint32_t other = key + 1;
    while (startOf(other) != start)
        ++other;
    find(other);
    table.Store(slot, other, 300);
    EXPECT_EQ(find(key), -1);
    EXPECT_EQ(slot, THashTable::NextSlot(start));
    table.Store(slot, key, 4094);
    EXPECT_EQ(find(key), 4094);
    EXPECT_EQ(slot, THashTable::NextSlot(start));
    EXPECT_EQ(find(other), 300);
    EXPECT_EQ(slot, start);

    // Occupy every slot of the walk from start with other keys: the walk goes round its cycle
    // and gives up instead of running on.
    table.Clear();
    EXPECT_EQ(find(other), -1);
    int occupied = 0;
    for (int i = start; occupied == 0 || i != start; i = THashTable::NextSlot(i), ++occupied)
        table.Store(i, 0x80000 + static_cast<uint32_t>(occupied), 300);
    EXPECT_LT(occupied, THashTable::Size); // a cycle covers about half the slots
    EXPECT_EQ(find(key), -1);
    EXPECT_EQ(slot, -1);
}
