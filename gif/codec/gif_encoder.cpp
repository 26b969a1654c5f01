#include "gif/codec/gif_encoder.h"

#include <algorithm>
#include <cstddef>

#include "gif/codec/stream_io.h"
#include "gif/gif_exception.h"

namespace {

// The four passes of an interlaced frame: first row and row step.
constexpr int kPassFirstRow[4] = {0, 4, 2, 1};
constexpr int kPassRowStep[4] = {8, 8, 4, 2};

} // namespace

void TGIFEncoder::Encode(TStream& Stream, int BitsPerPixel, int TableSize, const uint8_t* Pixels,
                         bool Interlaced, int Height, int Width) {
    // Pixels are bytes, so 8 bits always suffice; a wider minimum code size is refused by
    // common decoders.
    bitsPerPixel_ = std::clamp(BitsPerPixel, 2, 8);
    tableSize_ = std::min(TableSize, 1 << bitsPerPixel_);
    initialCodeWidth_ = bitsPerPixel_ + 1;
    clearCode_ = 1 << bitsPerPixel_;
    endCode_ = clearCode_ + 1;
    firstFreeCode_ = clearCode_ + 2;
    packer_ = {0, 0, initialCodeWidth_, stage_};
    pixels_ = Pixels;
    width_ = Width;
    height_ = Height;
    interlaced_ = Interlaced;

    WriteByteRaw(Stream, static_cast<uint8_t>(bitsPerPixel_));
    writer_.emplace(Stream);
    try {
        if (Pixels && Width > 0 && Height > 0)
            CompressPixels();
        EmitCode(endCode_);
        FlushBits();
    } catch (...) {
        // The bytes packed so far still go out, as the partly filled block does when the writer
        // goes; a failure there must not hide the first error.
        try {
            DrainStage();
        } catch (...) {
        }
        writer_.reset();
        throw;
    }
    writer_->Flush();
    writer_.reset();
    WriteByteRaw(Stream, 0);
}

void TGIFEncoder::EmitCode(int Code) {
    packer_.Put(static_cast<uint32_t>(Code));
    if (StageFull(packer_.Out))
        DrainStage();
}

void TGIFEncoder::ResetCodes() {
    EmitCode(clearCode_);
    packer_.CodeWidth = initialCodeWidth_;
    firstFreeCode_ = clearCode_ + 2;
}

void TGIFEncoder::FlushBits() {
    packer_.Flush();
    DrainStage();
}

const uint8_t* TGIFEncoder::FirstRow() {
    row_ = 0;
    pass_ = 0;
    return pixels_;
}

const uint8_t* TGIFEncoder::NextRow() {
    if (!interlaced_) {
        ++row_;
    } else {
        // A pass with no rows in a short frame is skipped, so every row comes once.
        row_ += kPassRowStep[pass_];
        while (row_ >= height_ && pass_ < 3) {
            ++pass_;
            row_ = kPassFirstRow[pass_];
        }
    }
    if (row_ >= height_)
        return nullptr;
    return pixels_ + static_cast<ptrdiff_t>(row_) * width_;
}

void TGIFEncoder::RaiseColorNotInTable() {
    throw GIFException(GIFMessages::ColorNotInTable);
}
