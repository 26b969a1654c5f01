// A deliberately strict reader of GIF image data for the encoder tests. Decoders in the field are
// lenient in different ways; this one refuses everything a lenient decoder might paper over, so
// data it accepts decodes the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

struct TStrictDecodeResult {
    std::vector<uint8_t> Pixels; // in stream order (interlaced frames are not reordered)
    int ClearCodes = 0;          // every clear code, the first one included
    int TableCodes = 0;          // codes above the end code, i.e. strings from the table
};

// Decodes image data (minimum code size byte, sub-blocks, terminator) that must yield exactly
// PixelCount pixels. Raises std::runtime_error, saying what is wrong, when: a sub-block other
// than the last holds fewer than 255 bytes; anything follows the terminator; a code is not yet
// defined; a string starts after a clear with a table code; the pixels overflow or fall short;
// the end code is missing; bits after the end code are not zero, or whole bytes follow it.
TStrictDecodeResult StrictDecodeImageData(const std::vector<uint8_t>& Data, size_t PixelCount);
