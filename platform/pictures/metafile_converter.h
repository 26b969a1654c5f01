// Runs the pelo-metafile helper on a metafile's bytes in a confined child process bounded in
// time, memory and output, and returns the pixels it drew. The viewer parses nothing the helper
// sends but a fixed header and the pixel rows (metafile_pixels.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <QImage>

// Limits of one conversion. The child's address space and CPU time are capped by the system;
// the wall-clock limit ends a child that waits or spins. Up to MetafileTimeLimitBaseBytes of
// input the wall clock is MetafileTimeLimitMs; beyond, it grows by MetafileTimeLimitMsPerMegabyte
// for each further MiB, as a large file carries large embedded pictures to unpack, re-encode and
// draw (a 48 MB metafile holding one 4000 x 4000 bitmap takes some 7 s of CPU and 800 MB).
inline constexpr int MetafileTimeLimitMs = 1500;
inline constexpr int64_t MetafileTimeLimitBaseBytes = int64_t{16} * 1024 * 1024;
inline constexpr int MetafileTimeLimitMsPerMegabyte = 500;
inline constexpr int64_t MetafileMemoryLimit = int64_t{2048} * 1024 * 1024;
// The largest metafile sent to the helper.
inline constexpr int64_t MetafileInputLimit = int64_t{64} * 1024 * 1024;

// The wall-clock limit for a metafile of InputBytes bytes.
int MetafileTimeLimit(int64_t InputBytes);

struct TMetafileConversion {
    int Width = 0;
    int Height = 0;
    // Premultiplied ARGB32, Width x Height.
    QImage Pixels;
};

// Enhanced: drawn at Width x Height pixels. Standard (not enhanced): Width and Height are
// ignored and the helper draws the metafile at its own size. Raises EInvalidGraphic "Metafile is
// not valid" when the helper fails, crashes, runs out of time or memory, or sends anything but
// its pixels, and "Metafile exceeds the pixel limit" when the picture is larger than
// MetafilePixelLimit.
TMetafileConversion ConvertMetafile(std::span<const uint8_t> Data, bool Enhanced, int Width,
                                    int Height);

// Where the helper is: set by SetMetafileHelper, else pelo-metafile beside the running program,
// else the installed helper folder.
std::string MetafileHelper();
// Overrides the helper's location (an empty path restores the search).
void SetMetafileHelper(const std::string& Path);
