// GIF files of hostile shapes, built in code: each asks a reader for much time or memory in its
// own way. The hostile input tests load them; pelo_hostile_gifs writes them out, so that the
// tools can be measured on them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gif_builder.h"

namespace hostile {

// The indices of the small frames below: every colour of a 2-bit table, in a pattern that shows
// whether rows land in the right place.
inline std::vector<uint8_t> PatternIndices(int Count) {
    std::vector<uint8_t> indices(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
        indices[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + i / 8) % 4);
    return indices;
}

// Image data (minimum code size byte, sub-blocks, terminator) whose codes are all clear codes:
// about Bytes bytes of codes, in full 255-byte sub-blocks.
inline std::vector<uint8_t> ClearCodeData(size_t Bytes, int MinCodeSize = 8) {
    const uint32_t clearCode = 1u << MinCodeSize;
    const int width = MinCodeSize + 1; // a clear code resets the width every time
    std::vector<uint8_t> codes;
    codes.reserve(Bytes + 4);
    uint32_t bits = 0;
    int bitCount = 0;
    while (codes.size() < Bytes) {
        bits |= clearCode << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            codes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    }
    std::vector<uint8_t> data{static_cast<uint8_t>(MinCodeSize)};
    data.reserve(codes.size() + codes.size() / 255 + 3);
    for (size_t offset = 0; offset < codes.size(); offset += 255) {
        const size_t size = std::min<size_t>(255, codes.size() - offset);
        data.push_back(static_cast<uint8_t>(size));
        data.insert(data.end(), codes.begin() + static_cast<std::ptrdiff_t>(offset),
                    codes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    data.push_back(0);
    return data;
}

// Bytes of noise, the same for the same seed.
inline std::vector<uint8_t> Noise(size_t Bytes, uint32_t Seed) {
    std::mt19937 random(Seed);
    std::vector<uint8_t> noise(Bytes);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    return noise;
}

// A 65535 x 65535 logical screen with one 1 x 1 frame (Frames > 1: more of them, side by side,
// which makes an animation). Each frame restores the background after it, so that a painter
// keeps buffers of the picture's size.
inline std::vector<uint8_t> HugeScreen(int Frames = 1) {
    GifBuilder gif;
    gif.Signature().Screen(65535, 65535, 2);
    for (int i = 0; i < Frames; ++i)
        gif.GraphicControl(2 << 2, 10, 0).Image(static_cast<uint16_t>(i), 0, 1, 1, {3});
    return gif.Trailer().Bytes();
}

// A 16 x 16 logical screen and four 8 x 8 frames far outside it: right, below, at the far corner
// and reaching past 65535 in both directions.
inline std::vector<uint8_t> FramesFarOutside() {
    const std::vector<uint8_t> pixels = PatternIndices(64);
    GifBuilder gif;
    gif.Signature().Screen(16, 16, 2);
    for (const auto& [left, top] :
         {std::pair{40000, 0}, {0, 50000}, {65000, 65000}, {65530, 65531}})
        gif.GraphicControl(0, 10, 0).Image(static_cast<uint16_t>(left), static_cast<uint16_t>(top),
                                           8, 8, pixels);
    return gif.Trailer().Bytes();
}

// Count frames of extensions only: a comment and a graphic control block each, ended by a zero
// byte where the image descriptor would start.
inline std::vector<uint8_t> ExtensionOnlyFrames(int Count) {
    GifBuilder gif;
    gif.Signature().Screen(16, 16, 2);
    for (int i = 0; i < Count; ++i)
        gif.Comment("frame").GraphicControl(0, 10, 0).Raw({0});
    return gif.Trailer().Bytes();
}

// Count comments of a few bytes each before one 4 x 4 frame: many extensions from little data.
inline std::vector<uint8_t> ManyComments(int Count) {
    GifBuilder gif;
    gif.Signature().Screen(4, 4, 2);
    for (int i = 0; i < Count; ++i)
        gif.Comment(std::to_string(i % 100));
    return gif.Image(0, 0, 4, 4, PatternIndices(16)).Trailer().Bytes();
}

// A comment of Bytes bytes in 255-byte sub-blocks, then a 4 x 4 frame.
inline std::vector<uint8_t> HugeComment(size_t Bytes) {
    std::string text(Bytes, 'c');
    for (size_t i = 0; i < Bytes; i += 97)
        text[i] = static_cast<char>('a' + i % 26);
    GifBuilder gif;
    gif.Signature().Screen(4, 4, 2).Comment(text).Image(0, 0, 4, 4, PatternIndices(16));
    return gif.Trailer().Bytes();
}

// A 16 x 16 frame whose image data is about Bytes bytes of clear codes and nothing else.
inline std::vector<uint8_t> EndlessClearCodes(size_t Bytes) {
    GifBuilder gif;
    gif.Signature().Screen(16, 16, 2).Descriptor(0, 0, 16, 16).Raw(ClearCodeData(Bytes));
    return gif.Trailer().Bytes();
}

// An 8 x 8 frame whose image data stops in the middle of a code: its one sub-block holds 7 bytes
// (the clear code, 5 pixel codes of 9 bits and 2 bits of the next code) and the file ends there,
// without block terminator or trailer.
inline std::vector<uint8_t> CodeCutInHalf() {
    const std::vector<uint8_t> data = EncodeImageData(PatternIndices(64));
    GifBuilder gif;
    gif.Signature().Screen(8, 8, 2).Descriptor(0, 0, 8, 8).Raw({data[0], 7});
    gif.Raw(std::span<const uint8_t>(data).subspan(2, 7));
    return gif.Bytes();
}

// A 4 x 4 frame and the trailer, followed by Bytes bytes of noise.
inline std::vector<uint8_t> TrailingGarbage(size_t Bytes) {
    GifBuilder gif;
    gif.Signature().Screen(4, 4, 2).Image(0, 0, 4, 4, PatternIndices(16)).Trailer();
    return gif.Raw(Noise(Bytes, 1)).Bytes();
}

// Frames of Width x Height pixels whose image data holds nothing but a clear code and the end
// code: a file of a few hundred bytes that declares Frames * Width * Height pixels (16 frames of
// 8192 x 8192 are 1 GiB, four times the default pixel budget). With Transparent >= 0 every frame
// declares that transparent index, which the pixels never decoded then hold.
inline std::vector<uint8_t> LargeEmptyFrames(int Frames = 16, uint16_t Width = 8192,
                                             uint16_t Height = 8192, int Transparent = -1) {
    GifBuilder gif;
    gif.Signature().Screen(Width, Height, 2);
    for (int i = 0; i < Frames; ++i) {
        if (Transparent >= 0)
            gif.GraphicControl(1, 10, static_cast<uint8_t>(Transparent));
        // Codes clear (4) and end (5) at 3 bits.
        gif.Descriptor(0, 0, Width, Height).Raw({2, 1, 4 | 5 << 3, 0});
    }
    return gif.Trailer().Bytes();
}

} // namespace hostile
