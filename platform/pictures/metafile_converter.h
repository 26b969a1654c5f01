// Runs the pelo-metafile helper on a metafile's bytes in a child process bounded in time, memory
// and output, and returns the SVG it made.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <QByteArray>

// Limits of one conversion. The child's address space and CPU time are capped by the system;
// the wall-clock limit ends a child that waits or spins; output beyond the cap ends it too.
inline constexpr int MetafileTimeLimitMs = 1500;
inline constexpr int64_t MetafileMemoryLimit = int64_t{512} * 1024 * 1024;
inline constexpr int64_t MetafileOutputLimit = int64_t{32} * 1024 * 1024;
// The largest metafile sent to the helper.
inline constexpr int64_t MetafileInputLimit = int64_t{64} * 1024 * 1024;

struct TMetafileConversion {
    int Width = 0;
    int Height = 0;
    QByteArray Svg;
};

// Enhanced: converted at Width x Height pixels. Standard (not enhanced): Width and Height are
// ignored and the helper reports the metafile's own size. Raises EInvalidGraphic "Metafile is
// not valid" when the helper fails, crashes, runs out of time or memory, or writes too much.
TMetafileConversion ConvertMetafile(std::span<const uint8_t> Data, bool Enhanced, int Width,
                                    int Height);

// Where the helper is: set by SetMetafileHelper, else pelo-metafile beside the running program,
// else the installed helper folder.
std::string MetafileHelper();
// Overrides the helper's location (an empty path restores the search).
void SetMetafileHelper(const std::string& Path);
