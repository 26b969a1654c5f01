// Unit-wide settings of the GIF library, copied into each image when it is created. These are
// the library's only globals.
#pragma once

#include <cstdint>

// Encoder used when writing: 1 = run-length-style encoder, anything else LZW.
inline uint8_t DefaultCompressionKind = 0;
// Render every frame right after it is read.
inline bool RenderOnLoad = false;

// The most pixels one image may hold across all its frames (one byte each). Far above any real
// picture (1 GiB of indices, e.g. 1000 frames of 1024 x 1024); a file that declares more fails
// instead of asking the system for more memory.
inline constexpr int64_t GIFPixelLimit = int64_t{1} << 30;
