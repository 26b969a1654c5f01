// What the metafile kinds' headers say, read in-process before any conversion: the kind of
// metafile, an enhanced metafile's frame and description texts, a placeable metafile's box.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct TEnhancedHeader {
    // The picture frame in hundredths of a millimetre.
    int FrameWidth = 0;
    int FrameHeight = 0;
    // The bounds in device pixels, for files whose frame is empty.
    int BoundsWidth = 0;
    int BoundsHeight = 0;
    // The two texts of the header's description: the program that made the file, the picture's
    // title. Empty when absent.
    std::string CreatedBy;
    std::string Description;
};

// The header record of an enhanced metafile (type 1, signature " EMF"); none when Data does not
// start with one.
std::optional<TEnhancedHeader> ReadEnhancedHeader(std::span<const uint8_t> Data);

// True when Data starts like a metafile: a placeable header (key 0x9AC6CDD7) followed by a
// metafile header, or a metafile header alone (type 1 or 2, header size 9 words, version 1 or 3).
bool LooksLikeStandardMetafile(std::span<const uint8_t> Data);
