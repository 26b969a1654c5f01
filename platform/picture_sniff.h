// The picture format a file's first bytes name, whatever its extension says: downloads and
// renamed files often carry the wrong one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes SniffPictureExtension looks at, at most.
inline constexpr size_t PictureSniffLength = 64;

// The lower-case extension (without the dot) of the format whose signature Head starts with, or
// empty when no signature matches. Only signatures that no picture of another format can begin
// with count; formats without one (TGA, the text formats) are known by their extension alone.
std::string SniffPictureExtension(const uint8_t* Head, size_t Size);
