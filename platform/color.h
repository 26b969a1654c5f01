// Platform colours: 0x00BBGGRR, red in the low byte, as every picture kind exchanges them.
#pragma once

#include <cstdint>

#include <QtGui/qrgb.h>

using TColor = uint32_t;

inline constexpr TColor RGBToColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
    return static_cast<TColor>(Red) | (static_cast<TColor>(Green) << 8) |
           (static_cast<TColor>(Blue) << 16);
}
inline constexpr uint8_t ColorRed(TColor Color) {
    return Color & 0xFF;
}
inline constexpr uint8_t ColorGreen(TColor Color) {
    return (Color >> 8) & 0xFF;
}
inline constexpr uint8_t ColorBlue(TColor Color) {
    return (Color >> 16) & 0xFF;
}

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// Qt keeps colours as 0xAARRGGBB; a platform colour is always opaque there.
inline QRgb ColorToQRgb(TColor Color) {
    return qRgb(ColorRed(Color), ColorGreen(Color), ColorBlue(Color));
}
inline TColor QRgbToColor(QRgb Rgb) {
    return RGBToColor(static_cast<uint8_t>(qRed(Rgb)), static_cast<uint8_t>(qGreen(Rgb)),
                      static_cast<uint8_t>(qBlue(Rgb)));
}
