#include "gif/codec/lzw_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "gif/codec/stream_io.h"
#include "gif/gif_exception.h"
#include "platform/stream.h"

// How the decoder is made fast without changing what it does.
//
// The plain way produces one value per call: pop the value stack, or read a code and push its
// string there. Here whole strings go straight into the pixels instead, for every entry whose
// string can no longer change. An entry is "fixed" when its prefix was already in the table when
// it was made (prefix < own slot) and that prefix is fixed too; values below the clear code are
// fixed strings of one value. Such a string stays the same until the next clear code, so its
// length is known, and it is copied from an earlier place in the pixels where the same string
// was written whole, or else written backwards from its end by walking the prefix chain.
//
// Where a copy lies: an entry is the string output before it was made followed by the first
// value of the string output when it was made, and the two lie side by side in the pixels unless
// a row ended in between. A fixed string written backwards lies where it was written, which is
// how values below the clear code get theirs.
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
constexpr int64_t kNoOffset = INT64_MAX / 2; // far beyond any pixel
// Strings copied from earlier pixels move in chunks of this size; a chunk may spill up to
// kCopyChunk - 1 bytes past the string, into pixels not yet decoded.
constexpr int kCopyChunk = 16;

inline uint32_t LoadLittleEndian32(const uint8_t* Bytes) {
    return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
           static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}

// What the fast path needs of an entry, in one 8-byte load.
struct TEntry {
    uint32_t Origin; // offset in the pixels of a copy of a fixed entry's string, or kNoOrigin
    uint16_t Length; // length of a fixed entry's string; 0 when not fixed or not filled
    uint16_t Prefix; // the code whose string this entry extends
};

// All decoding state of one call. The inner loop keeps the fields it changes in locals and
// writes them back before any plain step runs.
struct TLZWDecoder {
    TStream& Stream;              // image data, read one sub-block at a time
    const TDecoderReport& Report; // sink for the non-fatal reports
    uint8_t* const Pixels;        // first pixel of the frame; origins count from here
    const uint8_t FillValue;      // what undecoded pixels hold; restores spilled chunk bytes
    // A string at offset o of length n serves as a copy source only if o + n <= SourceLimit: its
    // chunks then stay inside the pixels (with an interlaced frame a source may lie after the
    // row being filled), and o fits an origin.
    const int64_t SourceLimit;
    const int MinCodeSize; // the first byte of the image data, 0..11
    const int ClearCode;   // 1 << MinCodeSize
    const int EndCode;     // ClearCode + 1
    int CodeWidth = 0;     // bits per code now
    int WidthLimit = 0;    // when NextSlot reaches it, CodeWidth grows
    int NextSlot = 0;      // the next table entry to fill
    // First value of the string last output (low 8 bits). Whenever PreviousCode is fixed this is
    // also the first value of PreviousCode's string.
    uint8_t FirstValue = 0;
    int PreviousCode = 0;          // the code read before the current one
    TEntry Entries[kTableSize];    // prefix, string length and copy origin of every entry
    uint8_t Suffix[kTableSize];    // for entry e, the last value of its string (low 8 bits)
    uint8_t Stack[kStackSize];     // values of a string, pushed last to first
    int Depth = 0;                 // values on the stack
    uint8_t Buffer[kBufferSpace];  // 2 stale bytes, the current sub-block, zero padding
    int64_t BitPosition = 0;       // next unread bit in Buffer
    int64_t BitEnd = 0;            // number of valid bits in Buffer
    int BufferBytes = kStaleBytes; // 2 + size of the current sub-block
    bool FirstCall = true;         // no code has been requested yet (BitEnd 0 keeps the fast
                                   // path from taking any code before)
    bool TerminatorSeen = false;   // the bit reader has met a zero-size sub-block
    // Where the last output string starts in the pixels, when it was written whole and straight
    // (it then is PreviousCode's string); kNoOffset otherwise. The next entry made starts there
    // if its first value follows right behind.
    int64_t LastOffset = kNoOffset;
    // Where the next decoded value goes and the end of the row (or frame) being filled; kept up to
    // date before every plain step so a failure can undo a chunk's spill.
    uint8_t* Cursor = nullptr;
    uint8_t* SegmentEnd = nullptr;

    TLZWDecoder(TStream& Stream_, const TDecoderReport& Report_, uint8_t* Pixels_,
                int64_t PixelCount, int MinCodeSize_)
        : Stream(Stream_), Report(Report_), Pixels(Pixels_),
          FillValue(PixelCount > 0 ? Pixels_[0] : 0),
          SourceLimit(std::min<int64_t>(PixelCount, kNoOrigin) - (kCopyChunk - 1)),
          MinCodeSize(MinCodeSize_), ClearCode(1 << MinCodeSize_), EndCode(ClearCode + 1) {
        // Entries below the clear code are single values for good; every other entry reads as
        // prefix 0, suffix 0 until it is filled.
        for (int e = 0; e < kTableSize; ++e) {
            const bool literal = e < ClearCode;
            Entries[e] = {kNoOrigin, static_cast<uint16_t>(literal ? 1 : 0), 0};
            Suffix[e] = literal ? static_cast<uint8_t>(e) : 0;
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
        if (BitPosition + CodeWidth >= BitEnd && !RefillFor())
            return -1;
        return ExtractCode();
    }

    // Loads sub-blocks until the code fits: short sub-blocks (1 byte is legal) take several. The
    // bits left before every load are fewer than a code, so the two kept bytes hold them. Stops
    // at the terminator, where the code takes the stale bytes behind it. False when the data has
    // ended.
    bool RefillFor() {
        do {
            if (!Refill())
                return false;
        } while (!TerminatorSeen && BitPosition + CodeWidth > BitEnd);
        return true;
    }

    void Push(uint8_t Value) {
        // A prefix loop through several entries never reaches a value; it ends here.
        if (Depth == kStackSize)
            throw GIFException(GIFMessages::CircularTableEntry);
        Stack[Depth++] = Value;
    }

    // The origin of a string of Length values at Offset, if it can serve as a copy source.
    uint32_t SourceOrigin(int64_t Offset, int Length) const {
        return Offset + Length <= SourceLimit ? static_cast<uint32_t>(Offset) : kNoOrigin;
    }

    // Fills the next free slot with PreviousCode's string plus First. Offset is where that string
    // lies in the pixels, when it does; only fixed entries keep an origin.
    void AddEntry(uint8_t First, int64_t Offset) {
        if (NextSlot > kLastSlot)
            return;
        // Filled and single-value entries are the only ones with a length, so the new entry is
        // fixed exactly when its prefix is.
        const int prefixLength = Entries[PreviousCode].Length;
        Entries[NextSlot] = {prefixLength == 0 ? kNoOrigin : SourceOrigin(Offset, prefixLength + 1),
                             static_cast<uint16_t>(prefixLength == 0 ? 0 : prefixLength + 1),
                             static_cast<uint16_t>(PreviousCode)};
        Suffix[NextSlot] = First;
        ++NextSlot;
        if (NextSlot >= WidthLimit && WidthLimit <= kLastSlot) {
            WidthLimit *= 2;
            ++CodeWidth;
        }
    }

    int Clear() {
        for (int e = ClearCode + 2; e < NextSlot; ++e) {
            Entries[e] = {kNoOrigin, 0, 0};
            Suffix[e] = 0;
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
        LastOffset = kNoOffset;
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
            if (Entries[c].Prefix == c)
                throw GIFException(GIFMessages::CircularTableEntry);
            c = Entries[c].Prefix;
        }
        FirstValue = Suffix[c];
        Push(FirstValue);
        AddEntry(FirstValue, kNoOffset);
        PreviousCode = Code;
        return Stack[--Depth];
    }

    // The plain way to produce one value; used for the value after the filling.
    int Produce() {
        if (Depth > 0)
            return Stack[--Depth];
        const int code = ReadCode();
        return code < 0 ? code : Step(code);
    }

    // Writes what is left on the stack from a string that did not fit where it began.
    uint8_t* Drain(uint8_t* Out, const uint8_t* End) {
        while (Depth > 0 && Out < End)
            *Out++ = Stack[--Depth];
        return Out;
    }

    // The fast path: takes codes while the bit buffer holds them and each names a fixed string
    // with a known copy, with room for it and a chunk's spill before End. Stops before the first
    // code it cannot take, leaving that code unread, and returns where the next value goes (never
    // End).
    uint8_t* CopyStrings(uint8_t* Out, const uint8_t* End) {
        // The state it changes lives in locals: a store into the pixels could alias any field.
        uint8_t* out = Out;
        int64_t bitPosition = BitPosition;
        const int64_t bitEnd = BitEnd;
        int width = CodeWidth;
        int64_t stop = bitEnd - width; // a code can be taken while the bit position is below
        uint32_t mask = (1u << width) - 1;
        int nextSlot = NextSlot;
        int growAt = WidthLimit <= kLastSlot ? WidthLimit : INT_MAX;
        int previousCode = PreviousCode;
        uint8_t firstValue = FirstValue;
        int64_t lastOffset = LastOffset;
        const int64_t sourceLimit = SourceLimit;
        const uint8_t* const pixels = Pixels;

        while (bitPosition < stop) {
            const uint32_t bits = LoadLittleEndian32(Buffer + (bitPosition >> 3));
            const int code = static_cast<int>((bits >> (bitPosition & 7)) & mask);
            // A code not yet in the table stands for the previous string followed by its first
            // value. (The clear and end codes lie below the next slot and have no origin.)
            const bool beyond = code >= nextSlot;
            const TEntry entry = Entries[beyond ? previousCode : code];
            if (entry.Origin == kNoOrigin || End - out < entry.Length + kCopyChunk)
                break;
            bitPosition += width;

            // The source ends at or before out, so each chunk reads only bytes already final
            // within the string; what spills past it is rewritten later (or undone). A source
            // closer than a chunk overlaps the chunk written: memmove, which reads the whole
            // chunk before writing it (and compiles to the same 16-byte load and store).
            const uint8_t* from = pixels + entry.Origin;
            uint8_t* to = out;
            do {
                std::memmove(to, from, kCopyChunk);
                to += kCopyChunk;
                from += kCopyChunk;
            } while (to < out + entry.Length);
            const uint8_t first = pixels[entry.Origin];
            // The appended value of a code beyond the table; for other codes a spilled byte.
            out[entry.Length] = firstValue;

            if (nextSlot <= kLastSlot) {
                const int prefixLength = Entries[previousCode].Length;
                Entries[nextSlot] = {
                    prefixLength != 0 && lastOffset + prefixLength + 1 <= sourceLimit
                        ? static_cast<uint32_t>(lastOffset)
                        : kNoOrigin,
                    static_cast<uint16_t>(prefixLength == 0 ? 0 : prefixLength + 1),
                    static_cast<uint16_t>(previousCode)};
                Suffix[nextSlot] = first;
                if (++nextSlot >= growAt) {
                    WidthLimit *= 2;
                    ++width;
                    mask = (1u << width) - 1;
                    stop = bitEnd - width;
                    growAt = WidthLimit <= kLastSlot ? WidthLimit : INT_MAX;
                }
            }
            // The output is the code's own string, unless the code lies beyond the slot just
            // filled; then it is not fixed and no entry made from it is.
            firstValue = first;
            previousCode = code;
            lastOffset = out - pixels;
            out += entry.Length + beyond;
        }

        BitPosition = bitPosition;
        CodeWidth = width;
        NextSlot = nextSlot;
        PreviousCode = previousCode;
        FirstValue = firstValue;
        LastOffset = lastOffset;
        return out;
    }

    // Takes a code naming a fixed string that fits before End, writing it backwards along its
    // prefix chain. False, with nothing changed, for any other code.
    bool WriteFixedString(int Code, uint8_t*& Out, const uint8_t* End) {
        const bool beyond = Code >= NextSlot;
        const int source = beyond ? PreviousCode : Code;
        const int count = Entries[source].Length;
        if (count == 0 || count + beyond > End - Out)
            return false;
        uint8_t* at = Out + count - 1;
        int c = source;
        while (c >= ClearCode) {
            *at-- = Suffix[c];
            c = Entries[c].Prefix;
        }
        *at = Suffix[c];
        const uint8_t first = *at;
        // The string now lies here whole: copy it from here from now on. (For a value below the
        // clear code this is the only way to get an origin.)
        if (Entries[source].Origin == kNoOrigin)
            Entries[source].Origin = SourceOrigin(Out - Pixels, count);
        if (beyond)
            Out[count] = FirstValue;
        AddEntry(first, LastOffset);
        FirstValue = first;
        PreviousCode = Code;
        LastOffset = Out - Pixels;
        Out += count + beyond;
        return true;
    }

    // Fills [Out, End) with decoded values. Returns false when a negative result stopped decoding;
    // Cursor is then where the next value would have gone.
    bool FillSegment(uint8_t* Out, uint8_t* const End) {
        // The last string is a copy source only if the next one follows right behind it.
        if (Out != Cursor)
            LastOffset = kNoOffset;
        SegmentEnd = End;
        uint8_t* out = Drain(Out, End);
        while (out < End) {
            out = CopyStrings(out, End);
            Cursor = out;
            const int code = ReadCode();
            if (code < 0)
                return false;
            if (WriteFixedString(code, out, End))
                continue;
            const int value = Step(code);
            if (value < 0)
                return false;
            *out++ = static_cast<uint8_t>(value);
            out = Drain(out, End);
        }
        Cursor = out;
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
