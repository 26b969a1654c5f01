// The message the metafile helper sends back: the drawn picture as pixels, never as markup, so
// nothing the metafile says is parsed by the viewer.
//
//   8 bytes   MetafilePixelsMagic
//   4 bytes   width in pixels   (unsigned, native byte order)
//   4 bytes   height in pixels  (unsigned, native byte order)
//   width * height * 4 bytes    premultiplied ARGB32 pixels (QImage::Format_ARGB32_Premultiplied),
//                               rows top to bottom without padding
//
// Both ends run on the same machine, so the native byte order is the one both read and write.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest picture a metafile may declare, in pixels (2^26, 8192 x 8192); a larger one fails
// with "Metafile exceeds the pixel limit".
inline constexpr int64_t MetafilePixelLimit = int64_t{1} << 26;

inline constexpr char MetafilePixelsMagic[8] = {'P', 'e', 'l', 'o', 'P', 'i', 'x', '1'};
inline constexpr size_t MetafilePixelsHeaderSize = 16;
inline constexpr int MetafileBytesPerPixel = 4;

// True when a picture of Width x Height pixels may be sent and received.
constexpr bool MetafilePixelsFit(int64_t Width, int64_t Height) {
    return Width > 0 && Height > 0 && Width <= MetafilePixelLimit && Height <= MetafilePixelLimit &&
           Width * Height <= MetafilePixelLimit;
}
