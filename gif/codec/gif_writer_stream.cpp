#include "gif/codec/gif_writer_stream.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_exception.h"

int64_t TGIFStream::Read(void*, int64_t) {
    throw EInvalidOperation(GIFMessages::InvalidStreamOperation);
}

int64_t TGIFStream::Write(const void*, int64_t) {
    throw EInvalidOperation(GIFMessages::InvalidStreamOperation);
}

int64_t TGIFStream::Seek(int64_t, TSeekOrigin) {
    throw EInvalidOperation(GIFMessages::InvalidStreamOperation);
}

TGIFWriter::~TGIFWriter() {
    try {
        Flush();
    } catch (...) {
        // Destroyed without Flush means an error is already on its way to the caller, or the
        // owner chose not to look; there is no one to tell about a second failure.
    }
}

int64_t TGIFWriter::Write(const void* Buffer, int64_t Count) {
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    int64_t left = Count;
    while (left > 0) {
        const int n = static_cast<int>(std::min<int64_t>(left, MaxBlockData + 1 - fill_));
        std::memcpy(block_ + fill_, bytes, static_cast<size_t>(n));
        fill_ += n;
        bytes += n;
        left -= n;
        if (fill_ > MaxBlockData)
            WriteBlock();
    }
    return std::max<int64_t>(Count, 0);
}

void TGIFWriter::WriteBlock() {
    block_[0] = static_cast<uint8_t>(fill_ - 1);
    const int size = fill_;
    // Empty the block first: if the target fails, the destructor must not write it again.
    fill_ = 1;
    Target().WriteBuffer(block_, size);
}
