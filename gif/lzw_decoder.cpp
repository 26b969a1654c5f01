#include "gif/lzw_decoder.h"

#include <cstring>

#include "gif/gif_exception.h"
#include "gif/stream_io.h"
#include "platform/stream.h"

// How the decoder is made fast without changing what it does.
//
// The plain way produces one value per call: pop the value stack, or read a code and push its
// string there. Here whole strings go straight into the pixels instead, for every entry whose
// string can no longer change. An entry is "fixed" when its prefix was already in the table when
// it was made (prefix < own slot) and that prefix is fixed too; values below the clear code are
// fixed strings of one value. Such a string stays the same until the next clear code, so its
// length is known and it is written backwards from its end by walking the prefix chain, or copied
// from an earlier place in the pixels where the same string was written whole.
//
// Every other case takes the plain path, the value stack, step for step: entries made from a
// previous code at or beyond the next free slot (their strings change while later slots fill, and
// their chains may loop), the clear and end codes, and strings that do not fit in what is left of
// the row (interlaced) or of the frame; the rest of such a string waits on the stack, where the
// next row or the one further value takes it from.
//
// The tables keep only the low 8 bits of values: values never steer decoding, and only their low
// 8 bits are stored.

namespace {

constexpr int kTableSize = 4096; // codes are at most 12 bits wide
constexpr int kLastSlot = kTableSize - 1;
constexpr int kStackSize = 8192;
constexpr int kMaxMinCodeSize = 11; // 12 and more would index past the tables
constexpr int kStaleBytes = 2;      // bytes of the previous sub-block kept in front of the next
constexpr int kMaxSubBlock = 255;
constexpr int kSpareBytes = 2;
constexpr int kBufferBytes = kStaleBytes + kMaxSubBlock + kSpareBytes;
// A code is assembled from one 4-byte load; loads starting at the last addressable bytes read
// zero padding, like every position past the buffer.
constexpr int kLoadBytes = 4;
constexpr int kBufferSpace = kBufferBytes + kLoadBytes - 1;
constexpr uint32_t kNoOrigin = UINT32_MAX;
// Strings copied from earlier pixels move in chunks of this size; a chunk may spill up to
// kCopyChunk - 1 bytes past the string, into pixels not yet decoded.
constexpr int kCopyChunk = 16;

inline uint32_t LoadLittleEndian32(const uint8_t* Bytes) {
    return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
           static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}

// All decoding state of one call. Fields that the inner loop changes are copied into locals there
// and written back before any plain step runs.
struct TLZWDecoder {
    TStream& Stream;              // image data, read one sub-block at a time
    const TDecoderReport& Report; // sink for the non-fatal reports
    uint8_t* const Pixels;        // first pixel of the frame; origins count from here
    const bool OriginsUsable;     // the frame is small enough for 32-bit origins
    const uint8_t FillValue;      // what undecoded pixels hold; restores spilled chunk bytes
    const int MinCodeSize;        // the first byte of the image data, 0..11
    const int ClearCode;          // 1 << MinCodeSize
    const int EndCode;            // ClearCode + 1
    int CodeWidth = 0;            // bits per code now
    int WidthLimit = 0;           // when NextSlot reaches it, CodeWidth grows
    int NextSlot = 0;             // the next table entry to fill
    // First value of the string last output (low 8 bits). Whenever PreviousCode is fixed this is
    // also the first value of PreviousCode's string.
    uint8_t FirstValue = 0;
    int PreviousCode = 0;          // the code read before the current one
    uint16_t Prefix[kTableSize];   // for entry e, the code whose string e extends
    uint8_t Suffix[kTableSize];    // for entry e, the last value of its string (low 8 bits)
    uint16_t Length[kTableSize];   // length of a fixed entry's string; 0: not fixed (or unused)
    uint32_t Origin[kTableSize];   // where a copy of a fixed entry's string lies in Pixels
    uint8_t Stack[kStackSize];     // values of a string, pushed last to first
    int Depth = 0;                 // values on the stack
    uint8_t Buffer[kBufferSpace];  // 2 stale bytes, the current sub-block, zero padding
    int64_t BitPosition = 0;       // next unread bit in Buffer
    int64_t BitEnd = 0;            // number of valid bits in Buffer
    int BufferBytes = kStaleBytes; // 2 + size of the current sub-block
    bool FirstCall = true;         // no code has been requested yet
    bool TerminatorSeen = false;   // the bit reader has met a zero-size sub-block
    // Where the last output string lies when it was written whole and equals the table string of
    // PreviousCode (null otherwise): the next entry is that string plus one value, so it can be
    // copied from here.
    const uint8_t* LastStart = nullptr;
    const uint8_t* LastEnd = nullptr;
    // Where the next decoded value goes and the end of the row (or frame) being filled; kept up to
    // date before every plain step so a failure can undo a chunk's spill.
    uint8_t* Cursor = nullptr;
    uint8_t* SegmentEnd = nullptr;

    TLZWDecoder(TStream& Stream_, const TDecoderReport& Report_, uint8_t* Pixels_,
                int64_t PixelCount, int MinCodeSize_)
        : Stream(Stream_), Report(Report_), Pixels(Pixels_),
          OriginsUsable(PixelCount < static_cast<int64_t>(kNoOrigin)),
          FillValue(PixelCount > 0 ? Pixels_[0] : 0), MinCodeSize(MinCodeSize_),
          ClearCode(1 << MinCodeSize_), EndCode(ClearCode + 1) {
        // Entries below the clear code are single values for good; every other entry reads as
        // prefix 0, suffix 0 until it is filled.
        for (int e = 0; e < kTableSize; ++e) {
            const bool literal = e < ClearCode;
            Prefix[e] = 0;
            Suffix[e] = literal ? static_cast<uint8_t>(e) : 0;
            Length[e] = literal ? 1 : 0;
            Origin[e] = kNoOrigin;
        }
        std::memset(Buffer, 0, sizeof Buffer);
        NextSlot = ClearCode + 2;
    }
    TLZWDecoder(const TLZWDecoder&) = delete;
    TLZWDecoder& operator=(const TLZWDecoder&) = delete;

    void ReportDefect(const char* Message) {
        if (Report)
            Report(Message);
    }

    // Loads the next sub-block behind the two last bytes of the current one. False when the data
    // has ended (no size byte, or the terminator was already met).
    bool Refill() {
        if (TerminatorSeen) {
            if (BitPosition >= BitEnd)
                ReportDefect(GIFMessages::BitBufferUnderrun);
            return false;
        }
        Buffer[0] = Buffer[BufferBytes - 2];
        Buffer[1] = Buffer[BufferBytes - 1];
        uint8_t size = 0;
        if (!TryReadByte(Stream, size))
            return false;
        if (size == 0) {
            // The bytes behind the stale pair stay as they are: the next code may still use them.
            TerminatorSeen = true;
        } else {
            uint8_t block[kMaxSubBlock];
            const int64_t arrived = Stream.Read(block, size);
            if (arrived == size) {
                std::memcpy(Buffer + kStaleBytes, block, size);
            } else {
                // Fewer bytes are left than the size claims. Report with the stream still just
                // after the size byte (a reporter may raise), then read what there is.
                Stream.Seek(-arrived, TSeekOrigin::Current);
                ReportDefect(GIFMessages::PrematureEnd);
                size = static_cast<uint8_t>(arrived);
                ReadExact(Stream, Buffer + kStaleBytes, size);
            }
        }
        BufferBytes = kStaleBytes + size;
        BitPosition += 16 - BitEnd;
        BitEnd = int64_t{BufferBytes} * 8;
        return true;
    }

    int ExtractCode() {
        const int64_t index = BitPosition >> 3;
        uint32_t bits = 0;
        if (index <= kBufferSpace - kLoadBytes)
            bits = LoadLittleEndian32(Buffer + index) >> (BitPosition & 7);
        BitPosition += CodeWidth;
        return static_cast<int>(bits & ((1u << CodeWidth) - 1));
    }

    // One code of CodeWidth bits; negative when the data has ended.
    int ReadCode() {
        if (FirstCall) {
            FirstCall = false;
            return ClearCode;
        }
        if (BitPosition + CodeWidth >= BitEnd && !Refill())
            return -1;
        return ExtractCode();
    }

    void Push(uint8_t Value) {
        // A prefix loop through several entries never reaches a value; it ends here.
        if (Depth == kStackSize)
            throw GIFException(GIFMessages::CircularTableEntry);
        Stack[Depth++] = Value;
    }

    void AddEntry(uint8_t First, const uint8_t* StringStart) {
        if (NextSlot > kLastSlot)
            return;
        const int slot = NextSlot;
        Prefix[slot] = static_cast<uint16_t>(PreviousCode);
        Suffix[slot] = First;
        // Filled and single-value entries are the only ones with a length, so the new entry is
        // fixed exactly when its prefix is.
        const int prefixLength = Length[PreviousCode];
        Length[slot] = static_cast<uint16_t>(prefixLength == 0 ? 0 : prefixLength + 1);
        Origin[slot] = OriginOf(StringStart);
        NextSlot = slot + 1;
        if (NextSlot >= WidthLimit && WidthLimit <= kLastSlot) {
            WidthLimit *= 2;
            ++CodeWidth;
        }
    }

    // The origin of the entry made while the string starting at StringStart is output: the last
    // string followed by that string's first value, when they lie side by side.
    uint32_t OriginOf(const uint8_t* StringStart) const {
        if (LastStart == nullptr || LastEnd != StringStart)
            return kNoOrigin;
        return static_cast<uint32_t>(LastStart - Pixels);
    }

    int Clear() {
        for (int e = ClearCode + 2; e < NextSlot; ++e) {
            Prefix[e] = 0;
            Suffix[e] = 0;
            Length[e] = 0;
        }
        CodeWidth = MinCodeSize + 1;
        WidthLimit = 2 * ClearCode;
        NextSlot = ClearCode + 2;
        Depth = 0;
        int code = 0;
        do {
            code = ReadCode();
        } while (code == ClearCode);
        if (code < 0)
            return code;
        // Taken as it is, even the end code or a code beyond the table.
        FirstValue = static_cast<uint8_t>(code);
        PreviousCode = code;
        return FirstValue;
    }

    void SkipSubBlocks() {
        uint8_t size = 0;
        while (TryReadByte(Stream, size) && size != 0)
            Stream.Seek(size, TSeekOrigin::Current);
    }

    // The plain step for a code read with the stack empty: pushes the code's string and returns
    // its first value (popped), or a negative result.
    int Step(int Code) {
        if (Code == ClearCode)
            return Clear();
        if (Code == EndCode) {
            if (!TerminatorSeen)
                SkipSubBlocks();
            return -2;
        }
        int c = Code;
        if (c >= NextSlot) {
            Push(FirstValue);
            c = PreviousCode;
        }
        while (c >= ClearCode) {
            Push(Suffix[c]);
            if (Prefix[c] == c)
                throw GIFException(GIFMessages::CircularTableEntry);
            c = Prefix[c];
        }
        FirstValue = Suffix[c];
        Push(FirstValue);
        AddEntry(FirstValue, nullptr);
        PreviousCode = Code;
        LastStart = nullptr;
        return Stack[--Depth];
    }

    // The plain way to produce one value; used for the value after the filling.
    int Produce() {
        if (Depth > 0)
            return Stack[--Depth];
        const int code = ReadCode();
        return code < 0 ? code : Step(code);
    }

    // Writes a fixed entry's string of Count values at Out, which has room for it before End.
    void WriteFixedString(int Code, int Count, uint8_t* Out, const uint8_t* End) const {
        const uint32_t origin = Origin[Code];
        if (origin != kNoOrigin && End - Out >= Count + kCopyChunk - 1) {
            // The source ends at or before Out, so each chunk reads only bytes already final
            // within the string; what it spills past the string is rewritten later.
            const uint8_t* from = Pixels + origin;
            uint8_t* to = Out;
            do {
                std::memcpy(to, from, kCopyChunk);
                to += kCopyChunk;
                from += kCopyChunk;
            } while (to < Out + Count);
            return;
        }
        uint8_t* at = Out + Count - 1;
        int c = Code;
        while (c >= ClearCode) {
            *at-- = Suffix[c];
            c = Prefix[c];
        }
        *at = Suffix[c];
    }

    // Fills [Out, End) with decoded values. Returns false when a negative result stopped decoding;
    // Cursor is then where the next value would have gone.
    bool FillSegment(uint8_t* Out, uint8_t* End) {
        SegmentEnd = End;
        uint8_t* out = Out;
        // Hot state in locals; written back around every plain step.
        int64_t bitPosition = BitPosition;
        int64_t bitEnd = BitEnd;
        int width = CodeWidth;
        auto save = [&] {
            Cursor = out;
            BitPosition = bitPosition;
            BitEnd = bitEnd;
            CodeWidth = width;
        };
        auto load = [&] {
            bitPosition = BitPosition;
            bitEnd = BitEnd;
            width = CodeWidth;
        };

        while (out < End) {
            if (Depth > 0) {
                // The rest of a string that did not fit where it began.
                while (Depth > 0 && out < End)
                    *out++ = Stack[--Depth];
                continue;
            }

            int code;
            if (bitPosition + width < bitEnd) {
                const uint32_t bits = LoadLittleEndian32(Buffer + (bitPosition >> 3));
                code = static_cast<int>((bits >> (bitPosition & 7)) & ((1u << width) - 1));
                bitPosition += width;
            } else {
                save();
                code = ReadCode();
                load();
                if (code < 0) {
                    Cursor = out;
                    return false;
                }
            }

            const int64_t room = End - out;
            if (code < NextSlot) {
                const int length = Length[code];
                if (length != 0 && length <= room) {
                    WriteFixedString(code, length, out, End);
                    const uint8_t first = out[0];
                    CodeWidth = width;
                    AddEntry(first, out);
                    width = CodeWidth;
                    FirstValue = first;
                    PreviousCode = code;
                    LastStart = out;
                    out += length;
                    LastEnd = out;
                    continue;
                }
            } else {
                // Not yet in the table: the previous string followed by its first value. Never
                // the clear or end code, both lie below NextSlot.
                const int prefixLength = Length[PreviousCode];
                if (prefixLength != 0 && prefixLength < room) {
                    WriteFixedString(PreviousCode, prefixLength, out, End);
                    const uint8_t last = FirstValue;
                    out[prefixLength] = last;
                    const uint8_t first = out[0];
                    CodeWidth = width;
                    AddEntry(first, out);
                    width = CodeWidth;
                    FirstValue = first;
                    PreviousCode = code;
                    // The output is the code's string when the code named the slot just filled;
                    // otherwise the code is not fixed and no entry made from it ever is.
                    LastStart = out;
                    out += prefixLength + 1;
                    LastEnd = out;
                    continue;
                }
            }

            save();
            const int value = Step(code);
            load();
            if (value < 0) {
                Cursor = out;
                return false;
            }
            *out++ = static_cast<uint8_t>(value);
        }
        save();
        return true;
    }

    // Puts the fill value back on pixels a chunk copy spilled into past the last decoded value.
    void UndoSpill() {
        if (Cursor == nullptr)
            return;
        const int64_t left = SegmentEnd - Cursor;
        std::memset(Cursor, FillValue, static_cast<size_t>(left < kCopyChunk ? left : kCopyChunk));
    }

    // Fills the frame in display order. False when decoding stopped before the last pixel.
    bool FillFrame(int Width, int Height, bool Interlaced) {
        if (!Interlaced) {
            const int64_t count = int64_t{Width} * Height;
            return count == 0 || FillSegment(Pixels, Pixels + count);
        }
        int y = 0;
        int step = 8;
        int pass = 0;
        for (int row = 0; row < Height; ++row) {
            uint8_t* start = Pixels + int64_t{y} * Width;
            if (Width > 0 && !FillSegment(start, start + Width))
                return false;
            y += step;
            while (y >= Height) {
                if (pass > 0)
                    step /= 2;
                ++pass;
                y = step / 2;
            }
        }
        return true;
    }
};

} // namespace

void DecodeLZWPixels(TStream& Stream, uint8_t* Pixels, int Width, int Height, bool Interlaced,
                     const TDecoderReport& Report) {
    uint8_t minCodeSize = 0;
    if (!TryReadByte(Stream, minCodeSize))
        return;
    if (minCodeSize > kMaxMinCodeSize)
        return;
    const int64_t pixelCount = int64_t{Width} * Height;
    TLZWDecoder decoder(Stream, Report, Pixels, pixelCount, minCodeSize);
    try {
        if (!decoder.FillFrame(Width, Height, Interlaced))
            decoder.UndoSpill();
    } catch (...) {
        decoder.UndoSpill();
        throw;
    }
    // One further value, read and dropped; for well-formed data this meets the end code and skips
    // to the block terminator.
    decoder.Produce();
}
