// The device-independent bitmap image: a header (40 bytes or longer, or the 12-byte core header),
// a colour table, and rows stored bottom-up (top-down for a negative height), each padded to a
// multiple of 4 bytes. This reads the uncompressed layouts and writes the 40-byte header; other
// layouts (run-length compression, embedded JPEG/PNG) are left to Qt's BMP reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QImage>

#include "platform/palette.h"
#include "platform/pixel_format.h"

struct TDecodedDIB {
    QImage Image;
    TPixelFormat Format = pfDevice;
    TPaletteHandle Palette; // palettised images only
};

inline constexpr int BitmapFileHeaderSize = 14;

// Bytes of the header, colour masks and colour table that lead Info (0 when Info is too short
// to tell).
size_t DIBInfoSize(std::span<const uint8_t> Info);
// Decodes an uncompressed image; nullopt for a layout this reader leaves to Qt. Raises
// EInvalidGraphic for a damaged image.
std::optional<TDecodedDIB> DecodeDIB(std::span<const uint8_t> Info, std::span<const uint8_t> Bits);
// Header, colour table (palettised formats; entry count = colours used) and rows.
std::vector<uint8_t> EncodeDIB(const QImage& Image, TPixelFormat Format);
