// TGIFEncoder: what the LZW and run-length encoders share for one frame of image data: the code
// size byte, the bit packing of codes, the sub-blocks and the walk over the pixels in file order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "gif/codec/gif_writer_stream.h"

class TGIFEncoder {
public:
    TGIFEncoder() = default;
    TGIFEncoder(const TGIFEncoder&) = delete;
    TGIFEncoder& operator=(const TGIFEncoder&) = delete;
    virtual ~TGIFEncoder() = default;

    // Writes the image data of one frame at the stream's position: the minimum code size byte,
    // the codes in data sub-blocks, then the block terminator. Pixels holds Height rows of Width
    // indices, top to bottom; an interlaced frame is written in the four-pass row order.
    // BitsPerPixel is taken in the range 2..8; TableSize is cut to 2^BitsPerPixel, because a
    // larger index would be read as a control code. Raises GIFException "Color not in color
    // table" for an index at or above the table size; what was written up to then stays written.
    void Encode(TStream& Stream, int BitsPerPixel, int TableSize, const uint8_t* Pixels,
                bool Interlaced, int Height, int Width);

protected:
    // Writes Code at the current code width.
    virtual void EmitCode(int Code);
    // Writes a clear code at the current width and starts a new code table.
    virtual void ResetCodes();
    // Writes the codes of every pixel; the frame's end code follows.
    virtual void CompressPixels() = 0;

    // Stores the 8 bytes of Bits at Out, the low byte first.
    static void StoreBits(uint8_t* Out, uint64_t Bits) {
        if constexpr (std::endian::native == std::endian::big)
            Bits = __builtin_bswap64(Bits);
        std::memcpy(Out, &Bits, sizeof Bits);
    }

    // The bit packing behind EmitCode, without a virtual call or a branch: codes go in from the
    // low bit up, and after each code the pending bits are stored at Out as 8 bytes at once, of
    // which Out then passes the complete ones; the incomplete last byte is stored again with the
    // next code. The stage has room for the 7 bytes the store reaches past its end.
    struct TCodePacker {
        uint64_t Accumulator; // pending bits, the oldest in bit 0; none above BitCount
        int BitCount;         // 0..7 between codes
        int CodeWidth;        // width of the next code, bits
        uint8_t* Out;         // next byte of the stage not yet complete

        void Put(uint32_t Code) {
            Accumulator |= uint64_t{Code} << BitCount;
            BitCount += CodeWidth;
            StoreBits(Out, Accumulator);
            const int complete = BitCount >> 3;
            Out += complete;
            Accumulator >>= complete * 8;
            BitCount &= 7;
        }

        // Completes the last byte, zero-padded at the top; it is already stored.
        void Flush() {
            Out += BitCount > 0 ? 1 : 0;
            Accumulator = 0;
            BitCount = 0;
        }
    };

    // Bytes the stage collects before they go to the writer; past them it has room for the
    // 8-byte store of one more code.
    static constexpr int StageSize = 1024;

    // Passes the complete bytes in the stage to the writer.
    void DrainStage() {
        writer_->Write(stage_, packer_.Out - stage_);
        packer_.Out = stage_;
    }
    bool StageFull(const uint8_t* Out) const { return Out >= StageEnd(); }
    const uint8_t* StageEnd() const { return stage_ + StageSize; }

    // Rows in the order they are written; nullptr after the last. FirstRow needs Height > 0.
    const uint8_t* FirstRow();
    const uint8_t* NextRow();

    [[noreturn]] static void RaiseColorNotInTable();

    // Per frame.
    std::optional<TGIFWriter> writer_; // sub-blocks over the target stream
    int tableSize_ = 0;                // colours in the table; indices from here up are errors
    int bitsPerPixel_ = 0;             // minimum code size, at least 2
    int initialCodeWidth_ = 0;         // bitsPerPixel_ + 1, the width after every clear code
    int clearCode_ = 0;                // 2^bitsPerPixel_
    int endCode_ = 0;                  // clearCode_ + 1
    int firstFreeCode_ = 0;            // next code a decoder's table will define
    TCodePacker packer_{};             // accumulator, its bit count, the code width, the stage
    const uint8_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool interlaced_ = false;

private:
    void FlushBits();

    uint8_t stage_[StageSize + 8];

    // Row walk.
    int row_ = 0;  // current row, top = 0
    int pass_ = 0; // interlace pass 0..3
};
