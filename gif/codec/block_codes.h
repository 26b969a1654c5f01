// The bytes that introduce the blocks of a GIF data stream and label its extensions.
#pragma once

#include <cstdint>

namespace GIFBlock {
inline constexpr uint8_t ExtensionIntroducer = 0x21; // '!'
inline constexpr uint8_t ImageSeparator = 0x2C;      // ','
inline constexpr uint8_t Trailer = 0x3B;             // ';'

inline constexpr uint8_t PlainTextLabel = 0x01;
inline constexpr uint8_t GraphicControlLabel = 0xF9;
inline constexpr uint8_t CommentLabel = 0xFE;
inline constexpr uint8_t ApplicationLabel = 0xFF;
} // namespace GIFBlock
