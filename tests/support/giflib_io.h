// giflib reading from and writing to memory, for the tests and the benchmarks that use giflib as
// an independent peer. giflib is a test and benchmark peer only; the product never links it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gif_lib.h>
#include <vector>

namespace giflib_io {

// GIF bytes giflib reads from, through ReadMemory; the bytes must outlive the reading.
struct MemorySource {
    const uint8_t* Data;
    size_t Size;
    size_t Position = 0;
};

// giflib's input function over a MemorySource (the file's UserData).
inline int ReadMemory(GifFileType* Gif, GifByteType* Buffer, int Count) {
    auto* source = static_cast<MemorySource*>(Gif->UserData);
    const size_t count = std::min(static_cast<size_t>(Count), source->Size - source->Position);
    std::memcpy(Buffer, source->Data + source->Position, count);
    source->Position += count;
    return static_cast<int>(count);
}

// giflib's output function: appends to the std::vector<uint8_t> that is the file's UserData.
inline int AppendToBytes(GifFileType* Gif, const GifByteType* Data, int Count) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(Gif->UserData);
    bytes->insert(bytes->end(), Data, Data + Count);
    return Count;
}

// giflib's decoder opened on GIF bytes held in memory, closed when it goes.
class MemoryReader {
public:
    explicit MemoryReader(const std::vector<uint8_t>& Bytes) : source_{Bytes.data(), Bytes.size()} {
        gif_ = DGifOpen(&source_, ReadMemory, &openError_);
    }
    ~MemoryReader() {
        int error = 0;
        if (gif_ != nullptr)
            DGifCloseFile(gif_, &error);
    }
    MemoryReader(const MemoryReader&) = delete;
    MemoryReader& operator=(const MemoryReader&) = delete;

    // Null when giflib could not open the bytes; OpenError() says why.
    GifFileType* Gif() const { return gif_; }
    int OpenError() const { return openError_; }
    // Reads the whole file into Gif()->SavedImages.
    bool Slurp() { return gif_ != nullptr && DGifSlurp(gif_) == GIF_OK; }

private:
    MemorySource source_;
    int openError_ = 0;
    GifFileType* gif_ = nullptr;
};

} // namespace giflib_io

// The rows of a frame in the order a file stores them (and giflib's encoder takes them): top to
// bottom, or the four passes of an interlaced frame.
inline std::vector<int> FileRowOrder(int Height, bool Interlaced) {
    std::vector<int> rows;
    if (!Interlaced) {
        for (int y = 0; y < Height; ++y)
            rows.push_back(y);
        return rows;
    }
    const int firstRow[] = {0, 4, 2, 1};
    const int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = firstRow[pass]; y < Height; y += step[pass])
            rows.push_back(y);
    return rows;
}
