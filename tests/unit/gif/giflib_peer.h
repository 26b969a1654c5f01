// giflib as an independent peer in the encoder tests: it decodes our image data, and its own
// encoder gives the reference LZW stream.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/giflib_io.h"

// Wraps ImageData (minimum code size byte, sub-blocks, terminator) in a minimal GIF: header,
// screen descriptor, a global table of 2^Bits entries, an image descriptor with the interlace
// bit as given, then the trailer; decodes it with giflib and returns the pixels top to bottom.
// Raises std::runtime_error with giflib's error when it refuses the file.
std::vector<uint8_t> GiflibDecode(const std::vector<uint8_t>& ImageData, int Width, int Height,
                                  int Bits, bool Interlaced);

// giflib's image data for the pixels (top to bottom; rows are handed to giflib in pass order
// when Interlaced): the bytes from the minimum code size to the block terminator.
std::vector<uint8_t> GiflibEncode(const std::vector<uint8_t>& Pixels, int Width, int Height,
                                  int Bits, bool Interlaced);
