#include "gif/codec/lzw_decoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gif/codec/stream_io.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/stream.h"
#include "tests/support/giflib_io.h"
#include "tests/support/test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<std::string>;

// The decoder documented in gif/codec/lzw_decoder.h, literally: one value per call, popped from the
// value stack or decoded from one code, with 32-bit tables and stack and the 2 + 255 + 2 byte bit
// buffer. Slow and plain on purpose; DecodeLZWPixels must behave exactly like it.
class ReferenceDecoder {
public:
    ReferenceDecoder(TStream& Stream, TDecoderReport Report)
        : stream_(Stream), report_(std::move(Report)) {}

    void Decode(uint8_t* Pixels, int Width, int Height, bool Interlaced) {
        uint8_t minCodeSize = 0;
        if (!TryReadByte(stream_, minCodeSize))
            return;
        if (minCodeSize >= 12)
            return; // our choice for sizes that do not fit the tables: as if the data had ended
        minCodeSize_ = minCodeSize;
        clearCode_ = 1 << minCodeSize;
        endCode_ = clearCode_ + 1;
        codeWidth_ = minCodeSize + 1;
        widthLimit_ = 2 * clearCode_;
        nextSlot_ = clearCode_ + 2;
        Fill(Pixels, Width, Height, Interlaced);
        Produce(); // one further value, dropped
    }

private:
    static constexpr int kBufferSize = 2 + 255 + 2;

    void Fill(uint8_t* Pixels, int Width, int Height, bool Interlaced) {
        if (!Interlaced) {
            for (int64_t i = 0; i < int64_t{Width} * Height; ++i) {
                const int value = Produce();
                if (value < 0)
                    return;
                Pixels[i] = static_cast<uint8_t>(value & 0xFF);
            }
            return;
        }
        int y = 0, step = 8, pass = 0;
        for (int row = 0; row < Height; ++row) {
            for (int x = 0; x < Width; ++x) {
                const int value = Produce();
                if (value < 0)
                    return;
                Pixels[int64_t{y} * Width + x] = static_cast<uint8_t>(value & 0xFF);
            }
            y += step;
            while (y >= Height) {
                if (pass > 0)
                    step /= 2;
                ++pass;
                y = step / 2;
            }
        }
    }

    int ByteAt(int64_t Index) const { return Index < kBufferSize ? buffer_[Index] : 0; }

    int ReadCode() {
        const int n = codeWidth_;
        if (firstCall_) {
            firstCall_ = false;
            return clearCode_;
        }
        // Sub-blocks are loaded until the code fits or the terminator comes: a code may span
        // several short sub-blocks.
        for (bool first = true;
             first ? bitPosition_ + n >= bitEnd_ : !terminatorSeen_ && bitPosition_ + n > bitEnd_;
             first = false) {
            if (terminatorSeen_) {
                if (bitPosition_ >= bitEnd_)
                    report_(GIFMessages::BitBufferUnderrun);
                return -1;
            }
            buffer_[0] = buffer_[bufferBytes_ - 2];
            buffer_[1] = buffer_[bufferBytes_ - 1];
            uint8_t size = 0;
            if (!TryReadByte(stream_, size))
                return -1;
            if (size == 0) {
                terminatorSeen_ = true;
            } else {
                const int64_t left = stream_.Size() - stream_.Position();
                if (left < size) {
                    report_(GIFMessages::PrematureEnd);
                    size = static_cast<uint8_t>(left & 0xFF);
                }
                if (size != 0)
                    ReadExact(stream_, buffer_ + 2, size);
            }
            bufferBytes_ = 2 + size;
            bitPosition_ = bitPosition_ - bitEnd_ + 16;
            bitEnd_ = bufferBytes_ * 8;
        }
        uint32_t assembled = 0;
        for (int64_t i = bitPosition_ / 8; i <= (bitPosition_ + n) / 8; ++i)
            assembled |= static_cast<uint32_t>(ByteAt(i)) << (8 * (i - bitPosition_ / 8));
        const int code = static_cast<int>((assembled >> (bitPosition_ % 8)) & ((1u << n) - 1));
        bitPosition_ += n;
        return code;
    }

    void Push(int Value) {
        if (depth_ == 8192)
            throw GIFException(GIFMessages::CircularTableEntry);
        stack_[depth_++] = Value;
    }

    int Produce() {
        if (depth_ > 0)
            return stack_[--depth_];
        int code = ReadCode();
        if (code < 0)
            return code;
        if (code == clearCode_) {
            for (int e = 0; e < 4096; ++e) {
                prefix_[e] = 0;
                suffix_[e] = e < clearCode_ ? e : 0;
            }
            codeWidth_ = minCodeSize_ + 1;
            widthLimit_ = 2 * clearCode_;
            nextSlot_ = clearCode_ + 2;
            depth_ = 0;
            do {
                code = ReadCode();
            } while (code == clearCode_);
            if (code < 0)
                return code;
            firstValue_ = code;
            previousCode_ = code;
            return code;
        }
        if (code == endCode_) {
            if (!terminatorSeen_) {
                uint8_t size = 0;
                while (TryReadByte(stream_, size) && size != 0)
                    stream_.Seek(size, TSeekOrigin::Current);
            }
            return -2;
        }
        const int incoming = code;
        int c = code;
        if (c >= nextSlot_) {
            Push(firstValue_);
            c = previousCode_;
        }
        while (c >= clearCode_) {
            Push(suffix_[c]);
            if (prefix_[c] == c)
                throw GIFException(GIFMessages::CircularTableEntry);
            c = prefix_[c];
        }
        firstValue_ = suffix_[c];
        Push(firstValue_);
        if (nextSlot_ <= 4095) {
            prefix_[nextSlot_] = previousCode_;
            suffix_[nextSlot_] = firstValue_;
            ++nextSlot_;
            if (nextSlot_ >= widthLimit_ && widthLimit_ <= 4095) {
                widthLimit_ *= 2;
                ++codeWidth_;
            }
        }
        previousCode_ = incoming;
        return stack_[--depth_];
    }

    TStream& stream_;
    TDecoderReport report_;
    int minCodeSize_ = 0, clearCode_ = 0, endCode_ = 0, codeWidth_ = 0, widthLimit_ = 0;
    int nextSlot_ = 0, firstValue_ = 0, previousCode_ = 0;
    int prefix_[4096] = {}, suffix_[4096] = {};
    int stack_[8192] = {};
    int depth_ = 0;
    uint8_t buffer_[kBufferSize] = {};
    int64_t bitPosition_ = 0, bitEnd_ = 0;
    int bufferBytes_ = 2;
    bool firstCall_ = true, terminatorSeen_ = false;
};

// Everything a decoder run shows to its caller.
struct Outcome {
    Bytes pixels;
    Messages reports;
    std::string error; // message of the exception raised; empty when none
    int64_t position = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const Outcome& Result) {
    Out << "{position " << Result.position << ", error \"" << Result.error << "\", reports [";
    for (const std::string& report : Result.reports)
        Out << '"' << report << "\" ";
    Out << "], pixels";
    for (size_t i = 0; i < Result.pixels.size() && i < 64; ++i)
        Out << ' ' << int{Result.pixels[i]};
    return Out << (Result.pixels.size() > 64 ? " ...}" : "}");
}

struct Frame {
    int width = 0;
    int height = 0;
    bool interlaced = false;
    uint8_t fill = 0;
    bool abortOnReport = false; // the report sink raises, as the viewer's may
};

template <typename Decode> Outcome Run(const Bytes& Data, const Frame& Shape, Decode&& DecodeInto) {
    Outcome result;
    result.pixels.assign(static_cast<size_t>(Shape.width) * Shape.height, Shape.fill);
    TConstMemoryStream stream(Data.data(), static_cast<int64_t>(Data.size()));
    const TDecoderReport report = [&](const char* Message) {
        result.reports.emplace_back(Message);
        if (Shape.abortOnReport)
            throw EAbort();
    };
    try {
        DecodeInto(stream, result.pixels.empty() ? nullptr : result.pixels.data(), report);
    } catch (const Exception& e) {
        result.error = e.Message();
    }
    result.position = stream.Position();
    return result;
}

Outcome DecodeOurs(const Bytes& Data, const Frame& Shape) {
    return Run(Data, Shape, [&](TStream& Stream, uint8_t* Pixels, const TDecoderReport& Report) {
        DecodeLZWPixels(Stream, Pixels, Shape.width, Shape.height, Shape.interlaced, Report);
    });
}

Outcome DecodeReference(const Bytes& Data, const Frame& Shape) {
    return Run(Data, Shape, [&](TStream& Stream, uint8_t* Pixels, const TDecoderReport& Report) {
        auto reference = std::make_unique<ReferenceDecoder>(Stream, Report);
        reference->Decode(Pixels, Shape.width, Shape.height, Shape.interlaced);
    });
}

// Packs codes least-significant bit first at the width the decoder will read each one with: it
// follows the decoder's table growth (no entry for the first code after a clear code, none for
// the end code, width + 1 when the next free slot reaches the limit).
class CodeWriter {
public:
    explicit CodeWriter(int MinCodeSize) : minCodeSize_(MinCodeSize), clearCode_(1 << MinCodeSize) {
        Restart();
    }

    int ClearCode() const { return clearCode_; }
    int EndCode() const { return clearCode_ + 1; }
    int Width() const { return width_; }
    int NextSlot() const { return slot_; }

    void Put(int Code) {
        bits_ |= static_cast<uint64_t>(Code & ((1 << width_) - 1)) << count_;
        count_ += width_;
        for (; count_ >= 8; count_ -= 8, bits_ >>= 8)
            bytes_.push_back(static_cast<uint8_t>(bits_));
        if (Code == clearCode_) {
            Restart();
        } else if (afterClear_) {
            afterClear_ = false;
        } else if (Code != EndCode() && slot_ <= 4095) {
            ++slot_;
            if (slot_ >= limit_ && limit_ <= 4095) {
                limit_ *= 2;
                ++width_;
            }
        }
    }

    Bytes Finish() {
        if (count_ > 0)
            bytes_.push_back(static_cast<uint8_t>(bits_));
        count_ = 0;
        bits_ = 0;
        return bytes_;
    }

private:
    void Restart() {
        width_ = minCodeSize_ + 1;
        limit_ = 2 * clearCode_;
        slot_ = clearCode_ + 2;
        afterClear_ = true;
    }

    int minCodeSize_;
    int clearCode_;
    int width_ = 0, limit_ = 0, slot_ = 0;
    bool afterClear_ = true;
    uint64_t bits_ = 0;
    int count_ = 0;
    Bytes bytes_;
};

// Plain LZW encoding of Values (each below the clear code), in stream order. When the table is
// full it either sends a clear code or goes on with the full table.
Bytes EncodeCodes(const Bytes& Values, int MinCodeSize, bool ClearWhenFull) {
    CodeWriter writer(MinCodeSize);
    const int clear = writer.ClearCode();
    std::unordered_map<int, int> table; // (prefix << 12 | value) -> code
    int next = clear + 2;
    writer.Put(clear);
    if (!Values.empty()) {
        int current = Values[0];
        for (size_t i = 1; i < Values.size(); ++i) {
            const int value = Values[i];
            const auto found = table.find(current << 12 | value);
            if (found != table.end()) {
                current = found->second;
                continue;
            }
            writer.Put(current);
            if (next < 4096) {
                table[current << 12 | value] = next++;
            } else if (ClearWhenFull) {
                writer.Put(clear);
                table.clear();
                next = clear + 2;
            }
            current = value;
        }
        writer.Put(current);
    }
    writer.Put(writer.EndCode());
    return writer.Finish();
}

// Codes with explicit widths, packed least-significant bit first.
Bytes PackBits(std::initializer_list<std::pair<int, int>> CodesAndWidths) {
    Bytes bytes;
    uint64_t bits = 0;
    int count = 0;
    for (const auto& [code, width] : CodesAndWidths) {
        bits |= static_cast<uint64_t>(code) << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8)
            bytes.push_back(static_cast<uint8_t>(bits));
    }
    if (count > 0)
        bytes.push_back(static_cast<uint8_t>(bits));
    return bytes;
}

// Image data: the minimum code size byte, Data cut into sub-blocks of the given sizes (the last
// size, never 0, repeats), and the block terminator unless Terminate is false.
Bytes ImageData(int MinCodeSize, const Bytes& Data, std::vector<int> Sizes = {255},
                bool Terminate = true) {
    Bytes out{static_cast<uint8_t>(MinCodeSize)};
    size_t offset = 0;
    for (size_t i = 0; offset < Data.size(); ++i) {
        const size_t size =
            std::min<size_t>(Sizes[std::min(i, Sizes.size() - 1)], Data.size() - offset);
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), Data.begin() + offset, Data.begin() + offset + size);
        offset += size;
    }
    if (Terminate)
        out.push_back(0);
    return out;
}

Bytes Concat(Bytes A, const Bytes& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// The rows of an interlaced frame in the order they are stored.
std::vector<int> InterlacedRowOrder(int Height) {
    std::vector<int> rows;
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < Height; y += step)
            rows.push_back(y);
    return rows;
}

// Display order to stream order.
Bytes StreamOrder(const Bytes& Pixels, int Width, int Height, bool Interlaced) {
    if (!Interlaced)
        return Pixels;
    Bytes out;
    for (int y : InterlacedRowOrder(Height))
        out.insert(out.end(), Pixels.begin() + int64_t{y} * Width,
                   Pixels.begin() + int64_t{y + 1} * Width);
    return out;
}

// Pictures of a few kinds: noise, long runs, smooth ramps with a little noise.
Bytes MakePicture(std::mt19937& Random, int Width, int Height, int Colors) {
    Bytes pixels(static_cast<size_t>(Width) * Height);
    const int kind = static_cast<int>(Random() % 3);
    const int noise = 1 + static_cast<int>(Random() % 3);
    uint8_t run = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = static_cast<int>(i % std::max(Width, 1));
        const int y = static_cast<int>(i / std::max(Width, 1));
        int value = 0;
        if (kind == 0) {
            value = static_cast<int>(Random() % Colors);
        } else if (kind == 1) {
            if (Random() % 23 == 0)
                run = static_cast<uint8_t>(Random() % Colors);
            value = run;
        } else {
            value = (x / 3 + y / 5 + static_cast<int>(Random() % noise)) % Colors;
        }
        pixels[i] = static_cast<uint8_t>(value);
    }
    return pixels;
}

// ---------------------------------------------------------------------------------------------

struct EdgeCase {
    const char* name;
    Bytes data;
    Frame frame;
    Bytes pixels;
    Messages reports;
    std::string error;
    int64_t position;
};

std::vector<EdgeCase> EdgeCases() {
    const std::string underrun = GIFMessages::BitBufferUnderrun;
    const std::string premature = GIFMessages::PrematureEnd;
    std::vector<EdgeCase> cases;

    cases.push_back({"1x1 frame: clear, index, end",
                     {0x02, 0x02, 0x4C, 0x01, 0x00}, // codes 4, 1, 5 at 3 bits
                     {1, 1, false, 7},
                     {1},
                     {},
                     "",
                     5});

    // Codes 1..5 fill rows in stored order; display row 0, 4, 2, 1, 3 get them.
    cases.push_back(
        {"5-row interlaced frame",
         ImageData(3, PackBits({{8, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {9, 4}})),
         {1, 5, true, 0},
         {1, 4, 3, 5, 2},
         {},
         "",
         7});

    cases.push_back({"code equal to the next free slot",
                     ImageData(2, PackBits({{4, 3}, {1, 3}, {6, 3}, {5, 3}})),
                     {3, 1, false, 9},
                     {1, 1, 1},
                     {},
                     "",
                     5});

    cases.push_back({"code 100 above the next free slot decodes like the next slot",
                     ImageData(8, PackBits({{256, 9}, {65, 9}, {258 + 100, 9}, {66, 9}, {257, 9}})),
                     {4, 1, false, 9},
                     {65, 65, 65, 66},
                     {},
                     "",
                     9});

    {
        // 3839 literals fill slots 258..4095 (the width reaches 12 bits); then the full table
        // keeps working at 12 bits: slot 4095 (the last two literals) and a literal.
        CodeWriter writer(8);
        Bytes expected;
        writer.Put(256);
        for (int i = 0; i < 3839; ++i) {
            writer.Put(i * 7 % 256);
            expected.push_back(static_cast<uint8_t>(i * 7 % 256));
        }
        EXPECT_EQ(writer.NextSlot(), 4096);
        EXPECT_EQ(writer.Width(), 12);
        writer.Put(4095);
        expected.push_back(expected[3837]);
        expected.push_back(expected[3838]);
        writer.Put(9);
        expected.push_back(9);
        writer.Put(257);
        const Bytes data = ImageData(8, writer.Finish());
        cases.push_back({"a full table of 4096 entries goes on at 12 bits",
                         data,
                         {static_cast<int>(expected.size()), 1, false, 0},
                         expected,
                         {},
                         "",
                         static_cast<int64_t>(data.size())});
    }

    // The clear code's first code 258 is taken raw (value 2) and becomes the prefix of slot 258.
    cases.push_back({"an entry that is its own prefix",
                     ImageData(8, PackBits({{256, 9}, {258, 9}, {1, 9}, {258, 9}, {257, 9}})),
                     {6, 1, false, 9},
                     {2, 1, 9, 9, 9, 9},
                     {},
                     GIFMessages::CircularTableEntry,
                     1 + 1 + 6});

    // Slot 258 gets prefix 259 and slot 259 prefix 258: a loop the stack-full rule ends.
    cases.push_back(
        {"a prefix loop through two entries",
         ImageData(8, PackBits({{256, 9}, {259, 9}, {258, 9}, {5, 9}, {258, 9}, {257, 9}})),
         {8, 1, false, 9},
         {3, 0, 0, 3, 5, 9, 9, 9},
         {},
         GIFMessages::CircularTableEntry,
         1 + 1 + 7});

    {
        // Codes clear, 1..7 fill the first sub-block exactly; 8, 9, 10 follow in a sub-block that
        // claims 200 bytes and has 2.
        const Bytes first = ImageData(
            4, PackBits({{16, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}), {255},
            false);
        const Bytes cutInside = Concat(first, Concat({200}, PackBits({{8, 5}, {9, 5}, {10, 5}})));
        cases.push_back({"cut inside the second sub-block",
                         cutInside,
                         {12, 1, false, 0xEE},
                         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE, 0xEE},
                         {premature},
                         "",
                         static_cast<int64_t>(cutInside.size())});
        // A sink that raises does so with the stream just after the overlong size byte.
        cases.push_back({"a raising report sink stops decoding at once",
                         cutInside,
                         {12, 1, false, 0xEE, true},
                         {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
                         {premature},
                         EAbort().Message(),
                         static_cast<int64_t>(first.size()) + 1});
        // The last code needs a refill, which finds no size byte: it is never read.
        cases.push_back({"cut after the first sub-block",
                         first,
                         {12, 1, false, 0xEE},
                         {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
                         {},
                         "",
                         static_cast<int64_t>(first.size())});
    }

    // The last code fills its sub-block exactly: the read that meets the terminator takes it
    // from the two bytes kept in front; the next read finds no bits (and so does the one further
    // value).
    cases.push_back({"terminator with all bits used and no end code",
                     ImageData(2, PackBits({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}})),
                     {6, 1, false, 9},
                     {1, 2, 3, 1, 9, 9},
                     {underrun, underrun},
                     "",
                     5});

    // Two bits of the third code are left when the terminator comes; its third bit is bit 0 of
    // the stale byte behind the kept pair (0x89 again), which makes the code 6 instead of 2.
    cases.push_back({"a code completed from stale bytes after the terminator",
                     ImageData(2, PackBits({{1, 3}, {1, 3}, {2, 2}})),
                     {8, 1, false, 9},
                     {1, 1, 1, 1, 9, 9, 9, 9},
                     {underrun, underrun},
                     "",
                     4});

    // Width 3: codes clear, 1, 2, 3; width 4: 1, 2, end. One sub-block per byte. Three pixels
    // take codes 1..3; the one further value is the code 1 in the third byte, so the stream
    // stops after the third sub-block.
    cases.push_back(
        {"more values than pixels: exactly one further value is read",
         ImageData(2, PackBits({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}, {5, 4}}), {1}),
         {3, 1, false, 9},
         {1, 2, 3},
         {},
         "",
         7});

    // The end code stops the filling; the skip reads the terminator; the further value needs a
    // refill, which reads the next bytes after the image data as a sub-block.
    cases.push_back(
        {"end code before the last pixel",
         Concat(ImageData(2, PackBits({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {5, 4}, {0, 4}})),
                {0x01, 0xAB, 0x3B}),
         {8, 1, false, 9},
         {1, 2, 3, 1, 9, 9, 9, 9},
         {},
         "",
         8});

    // Sub-blocks of 1 byte are legal: each 9-bit code spans two of them, and the end code
    // still skips to the terminator.
    cases.push_back({"9-bit codes in 1-byte sub-blocks",
                     ImageData(8, PackBits({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}), {1}),
                     {4, 1, false, 9},
                     {65, 66, 65, 66},
                     {},
                     "",
                     1 + 6 * 2 + 1});
    // 12-bit codes in 1-byte sub-blocks: the last literals before the code width reaches 12
    // bits and a table code after, each spread over two or three sub-blocks.
    {
        CodeWriter writer(8);
        Bytes expected;
        writer.Put(256);
        for (int i = 0; i < 1800; ++i) {
            writer.Put(i * 5 % 256);
            expected.push_back(static_cast<uint8_t>(i * 5 % 256));
        }
        EXPECT_EQ(writer.Width(), 12);
        writer.Put(258); // the first two literals
        expected.push_back(expected[0]);
        expected.push_back(expected[1]);
        writer.Put(257);
        const Bytes codes = writer.Finish();
        cases.push_back({"12-bit codes in 1-byte sub-blocks",
                         ImageData(8, codes, {1}),
                         {static_cast<int>(expected.size()), 1, false, 0},
                         expected,
                         {},
                         "",
                         static_cast<int64_t>(1 + 2 * codes.size() + 1)});
    }
    // Data that stops in the middle of a code spread over 1-byte sub-blocks ends decoding
    // there; the bytes of the incomplete code are not taken as one.
    {
        Bytes codes = PackBits({{256, 9}, {65, 9}, {66, 9}});
        codes.pop_back(); // 6 of the 9 bits of code 66 remain
        cases.push_back({"cut inside a code spread over 1-byte sub-blocks",
                         ImageData(8, codes, {1}, false),
                         {4, 1, false, 9},
                         {65, 9, 9, 9},
                         {},
                         "",
                         1 + 3 * 2});
    }

    cases.push_back({"no minimum code size byte", {}, {2, 2, false, 9}, {9, 9, 9, 9}, {}, "", 0});
    cases.push_back({"minimum code size 12 reads nothing more",
                     {12, 0x02, 0xFF, 0xFF, 0x00},
                     {2, 1, false, 9},
                     {9, 9},
                     {},
                     "",
                     1});
    return cases;
}

// The rules gif/codec/lzw_decoder.h and gif/LENIENCY.md fix for the decoder, one case each.
TEST(LZWDecoder, DocumentedEdgeCases) {
    for (const EdgeCase& edge : EdgeCases()) {
        SCOPED_TRACE(edge.name);
        const Outcome expected{edge.pixels, edge.reports, edge.error, edge.position};
        EXPECT_EQ(DecodeOurs(edge.data, edge.frame), expected);
        // The same table holds for the literal decoder the differential test trusts.
        EXPECT_EQ(DecodeReference(edge.data, edge.frame), expected);
    }
}

// ---------------------------------------------------------------------------------------------

// Random codes of every kind the decoder meets: literals, table codes, the next slot, codes beyond
// it, clear and end codes, anything the width allows.
Bytes RandomCodes(std::mt19937& Random, int MinCodeSize, int Count) {
    CodeWriter writer(MinCodeSize);
    const int clear = writer.ClearCode();
    for (int i = 0; i < Count; ++i) {
        const int top = (1 << writer.Width()) - 1;
        const int slot = writer.NextSlot();
        const int pick = static_cast<int>(Random() % 100);
        int code = static_cast<int>(Random() % clear);
        if (pick < 35 && slot > clear + 2)
            code = clear + 2 + static_cast<int>(Random() % (slot - clear - 2));
        else if (pick < 45)
            code = slot;
        else if (pick < 52)
            code = static_cast<int>(Random() % (top + 1));
        else if (pick < 54)
            code = clear;
        else if (pick < 55)
            code = clear + 1;
        writer.Put(std::min(code, top));
    }
    return writer.Finish();
}

// Sub-block sizes: full, short, or runs of 1 and 2 bytes (codes of up to 12 bits then span
// several sub-blocks). Data that need not be well formed also gets terminators in the middle.
std::vector<int> RandomSizes(std::mt19937& Random, bool WellFormed) {
    const int smallest = WellFormed ? 1 : 0;
    const auto between = [&](int Low, int High) {
        return Low + static_cast<int>(Random() % (High - Low + 1));
    };
    switch (Random() % 5) {
    case 0:
        return {255};
    case 1:
        return {between(1, 255)};
    case 2:
        return {between(1, 3)}; // every sub-block tiny
    default: {
        std::vector<int> sizes;
        for (int i = 0; i < 40; ++i)
            sizes.push_back(Random() % 7 == 0 ? between(smallest, 2) : between(2, 255));
        sizes.push_back(255); // repeats to the end
        return sizes;
    }
    }
}

void Mutate(std::mt19937& Random, Bytes& Data) {
    if (Data.empty())
        return;
    switch (Random() % 5) {
    case 0: // cut anywhere
        Data.resize(Random() % Data.size());
        break;
    case 1: // change a few bytes, size bytes included
        for (int i = 1 + static_cast<int>(Random() % 4); i > 0; --i)
            Data[Random() % Data.size()] = static_cast<uint8_t>(Random());
        break;
    case 2: // one changed bit
        Data[Random() % Data.size()] ^= static_cast<uint8_t>(1u << (Random() % 8));
        break;
    case 3: // a terminator somewhere
        Data.insert(Data.begin() + 1 + Random() % Data.size(), 0);
        break;
    default: // data behind the image data, read by the further value or an overlong sub-block
        for (int i = static_cast<int>(Random() % 8); i > 0; --i)
            Data.push_back(static_cast<uint8_t>(Random()));
        break;
    }
}

TEST(LZWDecoder, MatchesTheLiteralDecoderOnGeneratedData) {
    std::mt19937 random(20240611);
    int withReports = 0, withErrors = 0, endsAtFill = 0, roundTrips = 0;
    for (int round = 0; round < 6000; ++round) {
        Frame frame;
        const bool big = random() % 10 == 0;
        frame.width = static_cast<int>(random() % (big ? 300 : 40));
        frame.height = static_cast<int>(random() % (big ? 200 : 12));
        frame.interlaced = random() % 2 == 0;
        frame.fill = static_cast<uint8_t>(random() % 4 == 0 ? random() : 0);
        frame.abortOnReport = random() % 8 == 0;

        Bytes data;
        bool valid = false;
        Bytes picture;
        const int kind = static_cast<int>(random() % 10);
        if (kind < 5) {
            // A well-formed stream, changed half of the time.
            const int minCodeSize = 2 + static_cast<int>(random() % 7);
            picture = MakePicture(random, frame.width, frame.height,
                                  1 << std::min(minCodeSize, 1 + static_cast<int>(random() % 8)));
            Bytes values = StreamOrder(picture, frame.width, frame.height, frame.interlaced);
            if (random() % 6 == 0) // an end code before the last pixel
                values.resize(random() % (values.size() + 1));
            else
                valid = true;
            data = ImageData(minCodeSize, EncodeCodes(values, minCodeSize, random() % 3 != 0),
                             RandomSizes(random, true));
            if (kind < 3) {
                Mutate(random, data);
                valid = false;
            }
        } else if (kind < 9) {
            const int minCodeSize = static_cast<int>(random() % 12);
            data = ImageData(minCodeSize,
                             RandomCodes(random, minCodeSize, static_cast<int>(random() % 3000)),
                             RandomSizes(random, false), random() % 4 != 0);
            if (random() % 2 == 0)
                Mutate(random, data);
        } else {
            data.resize(random() % 700);
            for (uint8_t& byte : data)
                byte = static_cast<uint8_t>(random());
            if (!data.empty())
                data[0] = static_cast<uint8_t>(random() % 14);
        }

        const Outcome ours = DecodeOurs(data, frame);
        const Outcome reference = DecodeReference(data, frame);
        ASSERT_EQ(ours, reference) << "round " << round;
        if (valid) {
            ASSERT_EQ(ours.pixels, picture) << "round " << round;
            // With no pixels at all the one further value is the first code after the clear
            // code, the end code taken raw, so the rest is not skipped.
            if (!picture.empty()) {
                ASSERT_EQ(ours.position, static_cast<int64_t>(data.size())) << "round " << round;
            }
            ++roundTrips;
        }
        withReports += !ours.reports.empty();
        withErrors += !ours.error.empty();
        endsAtFill += !ours.pixels.empty() && ours.pixels.back() == frame.fill;
    }
    // The generator must keep reaching the paths that matter.
    EXPECT_GT(withReports, 100);
    EXPECT_GT(withErrors, 50);
    EXPECT_GT(endsAtFill, 500);
    EXPECT_GT(roundTrips, 500);
}

TEST(LZWDecoder, DecodesKeptHostileFilesLikeTheReference) {
    // Files whose image data once made the fast path go wrong, each with where its image data
    // starts and the frame it fills (as the reader sizes it).
    struct Case {
        const char* File;
        size_t ImageData;
        Frame Shape;
    };
    const Case cases[] = {
        // A frame without width takes the 6 x 65408 screen; the copies of short strings overlap
        // the bytes they write (memcpy on overlapping memory).
        {"lzw-copy-overlap.gif", 23, {6, 65408}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const Bytes file = ReadTestData(c.File);
        ASSERT_GT(file.size(), c.ImageData);
        TGIFImage image;
        TConstMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
        image.LoadFromStream(stream);
        ASSERT_EQ(image.FrameList().ItemCount(), 1);
        const TGIFSubImage& frame = image.FrameList().Frame(0);
        ASSERT_EQ(frame.Width(), c.Shape.width);
        ASSERT_EQ(frame.Height(), c.Shape.height);

        const Bytes data(file.begin() + static_cast<std::ptrdiff_t>(c.ImageData), file.end());
        const Outcome reference = DecodeReference(data, c.Shape);
        EXPECT_EQ(DecodeOurs(data, c.Shape), reference);
        EXPECT_TRUE(std::equal(reference.pixels.begin(), reference.pixels.end(), frame.PixelData()))
            << "the loaded frame holds what the reference decodes";
    }
}

// ---------------------------------------------------------------------------------------------
// giflib as an independent encoder: whatever it writes, we must decode to the same pixels.

Bytes GiflibEncode(const Bytes& Pixels, int Width, int Height, int BitsPerPixel, bool Interlaced) {
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, giflib_io::AppendToBytes, &error);
    EXPECT_NE(gif, nullptr);
    std::vector<GifColorType> colors(1u << BitsPerPixel);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i * 3),
                     static_cast<GifByteType>(255 - i)};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
    EXPECT_EQ(EGifPutScreenDesc(gif, Width, Height, BitsPerPixel, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, Width, Height, Interlaced, nullptr), GIF_OK);
    // giflib's encoder takes the rows in the order they are stored.
    const Bytes stored = StreamOrder(Pixels, Width, Height, Interlaced);
    for (int row = 0; row < Height; ++row) {
        Bytes line(stored.begin() + int64_t{row} * Width,
                   stored.begin() + int64_t{row + 1} * Width);
        EXPECT_EQ(EGifPutLine(gif, line.data(), Width), GIF_OK);
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return file;
}

TEST(LZWDecoder, DecodesWhatGiflibEncodes) {
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> sizes{{1, 1}, {3, 7}, {640, 480}, {1200, 900}};
    for (int i = 0; i < 40; ++i)
        sizes.emplace_back(1 + random() % 300, 1 + random() % 200);
    for (const auto& [width, height] : sizes) {
        const int bits = 1 + static_cast<int>(random() % 8);
        const bool interlaced = random() % 2 == 0;
        const Bytes picture = MakePicture(random, width, height, 1 << bits);
        const Bytes file = GiflibEncode(picture, width, height, bits, interlaced);
        // Header, screen descriptor, global table and image descriptor come first.
        const size_t imageData = 6 + 7 + 3 * (size_t{1} << bits) + 10;
        ASSERT_EQ(file[imageData - 10], 0x2C);
        ASSERT_EQ(file.back(), 0x3B);
        const Bytes data(file.begin() + imageData, file.end() - 1);

        SCOPED_TRACE(::testing::Message() << width << "x" << height << " bits " << bits
                                          << (interlaced ? " interlaced" : ""));
        const Outcome ours = DecodeOurs(data, {width, height, interlaced, 0});
        EXPECT_EQ(ours.pixels, picture);
        EXPECT_TRUE(ours.reports.empty());
        EXPECT_EQ(ours.error, "");
        EXPECT_EQ(ours.position, static_cast<int64_t>(data.size()));
    }
}

} // namespace
