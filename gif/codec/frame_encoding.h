// The frame writer's entry to the encoders: which one, and one call per frame.
#pragma once

#include <cstdint>

class TStream;

enum class TGIFCompression { LZW, RLE };

// An image's CompressionKind: 1 is run-length, anything else LZW.
inline TGIFCompression CompressionForKind(int CompressionKind) {
    return CompressionKind == 1 ? TGIFCompression::RLE : TGIFCompression::LZW;
}

// Writes one frame's image data (minimum code size, sub-blocks, terminator) at the stream's
// position; see TGIFEncoder::Encode for the arguments.
void EncodeFramePixels(TStream& Stream, TGIFCompression Kind, int BitsPerPixel, int TableSize,
                       const uint8_t* Pixels, bool Interlaced, int Height, int Width);
