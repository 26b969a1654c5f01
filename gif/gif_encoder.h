// TGIFEncoder: what the LZW and run-length encoders share for one frame of image data: the code
// size byte, the bit packing of codes, the sub-blocks and the walk over the pixels in file order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "gif/gif_writer_stream.h"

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

    // The bit packing behind EmitCode, without a virtual call or a test per byte: codes go in
    // from the low bit up, and whenever 32 bits are complete they go to the stage, a buffer in
    // front of the writer, as 4 bytes at once.
    struct TCodePacker {
        uint64_t Accumulator; // pending bits, the oldest in bit 0; none above BitCount
        int BitCount;         // 0..31 between codes
        int CodeWidth;        // width of the next code, bits
        uint8_t* Out;         // next free byte of the stage

        void Put(uint32_t Code) {
            Accumulator |= uint64_t{Code} << BitCount;
            BitCount += CodeWidth;
            if (BitCount >= 32) {
                auto bytes = static_cast<uint32_t>(Accumulator);
                if constexpr (std::endian::native == std::endian::big)
                    bytes = __builtin_bswap32(bytes);
                std::memcpy(Out, &bytes, sizeof bytes);
                Out += sizeof bytes;
                Accumulator >>= 32;
                BitCount -= 32;
            }
        }

        // Writes the pending bits as whole bytes, the last one zero-padded at the top.
        void Flush() {
            for (; BitCount > 0; BitCount -= 8) {
                *Out++ = static_cast<uint8_t>(Accumulator);
                Accumulator >>= 8;
            }
            BitCount = 0;
        }
    };

    // Bytes the stage collects before they go to the writer; it has room for the 4 bytes one
    // more code or the final flush may add.
    static constexpr int StageSize = 4096;

    // Passes the complete bytes in the stage to the writer.
    void DrainStage() {
        writer_->Write(stage_, packer_.Out - stage_);
        packer_.Out = stage_;
    }
    bool StageFull(const uint8_t* Out) const { return Out >= stage_ + StageSize; }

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
