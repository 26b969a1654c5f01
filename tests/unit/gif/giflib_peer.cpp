/*
 * Implements the giflib peer for the encoder tests. GiflibDecode builds a minimal GIF by hand
 * around the given image data and lets giflib decode it from memory. GiflibEncode lets giflib
 * write a whole file into a byte vector and cuts its image data out. Both turn any refusal by
 * giflib into std::runtime_error through Fail, which names the step and giflib's own message.
 */
#include "giflib_peer.h"

#include <stdexcept>
#include <string>

#include <gif_lib.h>

#include "tests/support/giflib_io.h"

namespace {

// GifErrorString can give null for a code it does not know; "?" is printed then.
[[noreturn]] void Fail(const char* Step, int Error) {
    const char* text = GifErrorString(Error);
    throw std::runtime_error(std::string("giflib ") + Step + ": " + (text ? text : "?"));
}

// GIF stores 16-bit fields low byte first: 300 becomes 0x2C, 0x01.
void PutLittleEndian16(std::vector<uint8_t>& Out, int Value) {
    Out.push_back(static_cast<uint8_t>(Value));
    Out.push_back(static_cast<uint8_t>(Value >> 8));
}

} // namespace

std::vector<uint8_t> GiflibDecode(const std::vector<uint8_t>& ImageData, int Width, int Height,
                                  int Bits, bool Interlaced) {
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
    PutLittleEndian16(file, Width);
    PutLittleEndian16(file, Height);
    // 0x80 marks a global table, and both the colour resolution and the table size field hold Bits
    // - 1: Bits 2 gives 0x80 | 0x10 | 0x01 = 0x91.
    file.push_back(static_cast<uint8_t>(0x80 | (Bits - 1) << 4 | (Bits - 1)));
    file.push_back(0); // background
    file.push_back(0); // aspect ratio
    // A grey table, entry i being (i, i, i), with the 2^Bits entries the size field announces.
    for (int i = 0; i < 1 << Bits; ++i)
        file.insert(file.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    // The image separator, then left and top at 0, 0, then width and height.
    file.push_back(0x2C);
    PutLittleEndian16(file, 0);
    PutLittleEndian16(file, 0);
    PutLittleEndian16(file, Width);
    PutLittleEndian16(file, Height);
    // 0x40 is the interlace bit; no local table flag is set.
    file.push_back(Interlaced ? 0x40 : 0);
    file.insert(file.end(), ImageData.begin(), ImageData.end());
    file.push_back(';');

    giflib_io::MemorySource source{file.data(), file.size()};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, giflib_io::ReadMemory, &error);
    if (!gif)
        Fail("open", error);
    // Exactly one image must come back. The error is read before DGifCloseFile frees gif.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1) {
        error = gif->Error;
        DGifCloseFile(gif, nullptr);
        Fail("slurp", error);
    }
    const SavedImage& image = gif->SavedImages[0];
    std::vector<uint8_t> pixels(image.RasterBits,
                                image.RasterBits + static_cast<size_t>(Width) * Height);
    // Closing only after the copy, because RasterBits belongs to gif.
    DGifCloseFile(gif, nullptr);
    return pixels;
}

std::vector<uint8_t> GiflibEncode(const std::vector<uint8_t>& Pixels, int Width, int Height,
                                  int Bits, bool Interlaced) {
    std::vector<uint8_t> file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, giflib_io::AppendToBytes, &error);
    if (!gif)
        Fail("open", error);
    ColorMapObject* colors = GifMakeMapObject(1 << Bits, nullptr);
    bool ok = EGifPutScreenDesc(gif, Width, Height, Bits, 0, colors) == GIF_OK;
    GifFreeMapObject(colors);
    // At this point file holds all that giflib has written so far, and the image descriptor it
    // writes next is 10 bytes long, so the image data begins 10 bytes beyond the current end.
    const size_t imageDataStart = file.size() + 10; // after the image descriptor
    // Each step runs only while ok holds, so after the first failure no further giflib call is
    // made.
    ok = ok && EGifPutImageDesc(gif, 0, 0, Width, Height, Interlaced, nullptr) == GIF_OK;
    // Rows are handed over in the order FileRowOrder gives for the file.
    for (int y : FileRowOrder(Height, Interlaced)) {
        auto* row = const_cast<GifPixelType*>(Pixels.data() + static_cast<size_t>(y) * Width);
        ok = ok && EGifPutLine(gif, row, Width) == GIF_OK;
    }
    // Read before EGifCloseFile, which frees gif.
    error = gif->Error;
    if (EGifCloseFile(gif, nullptr) != GIF_OK || !ok)
        Fail("encode", error);
    // Drops the one-byte trailer at the end, keeping the minimum code size byte through the block
    // terminator.
    return {file.begin() + static_cast<ptrdiff_t>(imageDataStart), file.end() - 1};
}
