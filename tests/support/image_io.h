// Small helpers the GIF image tests share: load bytes, save to bytes, take a frame's indices.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/gif_image.h"
#include "platform/stream.h"

inline void Load(TGIFImage& Image, const std::vector<uint8_t>& Bytes) {
    TConstMemoryStream stream(Bytes);
    Image.LoadFromStream(stream);
}

inline std::vector<uint8_t> Saved(TGIFImage& Image) {
    TMemoryStream stream;
    Image.SaveToStream(stream);
    return stream.TakeBytes();
}

inline std::vector<uint8_t> Pixels(const TGIFSubImage& Frame) {
    return {Frame.PixelData(), Frame.PixelData() + Frame.PixelDataSize()};
}
