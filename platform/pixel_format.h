// TPixelFormat: how a bitmap's pixels are laid out, shared by the bitmap (which says how it holds
// each in a QImage) and the device-independent image codec.
#pragma once

#include <cstdint>

enum TPixelFormat : uint8_t {
    pfDevice = 0,
    pf1bit = 1,
    pf4bit = 2,
    pf8bit = 3,
    pf15bit = 4,
    pf16bit = 5,
    pf24bit = 6,
    pf32bit = 7,
    pfCustom = 8,
};

// Bits per pixel of a format as stored in a device-independent image (pfDevice: 32).
constexpr int PixelFormatBits(TPixelFormat Format) {
    switch (Format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
    case pfDevice:
    case pfCustom:
        break;
    }
    return 32;
}
