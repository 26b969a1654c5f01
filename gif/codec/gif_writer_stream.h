// Output streams of the image data: TGIFStream wraps the stream a frame is written to, and
// TGIFWriter cuts what the encoders produce into data sub-blocks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

// A stream in front of a target stream. The bare class refuses every transfer; kinds derived
// from it decide which direction they support.
class TGIFStream : public TStream {
public:
    explicit TGIFStream(TStream& Target) : target_(Target) {}

    // Each raises EInvalidOperation "Invalid stream operation".
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    std::string ClassName() const override { return "TGIFStream"; }

protected:
    TStream& Target() { return target_; }

private:
    TStream& target_;
};

// Collects bytes into a block of one size byte and up to 255 data bytes and writes every full
// block to the target. A partly filled block goes out on Flush or when the writer is destroyed;
// an empty block is never written, so the block terminator stays the caller's business. The
// encoders hand it their bytes a few thousand at a time, so a virtual Write costs nothing.
class TGIFWriter : public TGIFStream {
public:
    static constexpr int MaxBlockData = 255;

    explicit TGIFWriter(TStream& Target) : TGIFStream(Target) {}
    // Writes out a partly filled block. A failure of that write cannot be reported from here;
    // call Flush first wherever a failure must be seen.
    ~TGIFWriter() override;

    int64_t Write(const void* Buffer, int64_t Count) override;

    // Writes out the block when it holds data.
    void Flush() {
        if (Dirty())
            WriteBlock();
    }

    // True while the block holds data not yet written.
    bool Dirty() const { return fill_ > 1; }

    std::string ClassName() const override { return "TGIFWriter"; }

private:
    void WriteBlock();

    // block_[0] is the size byte, set when the block is written; data starts at index 1.
    uint8_t block_[MaxBlockData + 1];
    int fill_ = 1; // index of the next free byte in block_
};
