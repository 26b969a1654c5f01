// What the frame inspector tells about a GIF, read from the model alone: the file's facts (version,
// logical screen, global table, loop, frames, comments) and one row of facts per frame. Nothing is
// decoded or rendered here; whether a frame shows the same picture as the one before is the
// held-frame finder's (held_frames.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gif/gif_types.h"

class TGIFImage;

struct TGIFFrameFacts {
    int Index = 0;
    // As stored in the control block, in hundredths; none without a control block.
    std::optional<int> StoredDelay;
    // The disposal code of the control block (0 to 7); none without a control block.
    std::optional<int> Disposal;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    // Entries of the frame's own table; 0 when it draws with the global table.
    int LocalColors = 0;
    // -1 without transparency.
    int TransparentIndex = -1;
    bool Interlaced = false;
    // A block of extensions without pixels (a pass ends there).
    bool Empty = false;
};

struct TGIFFileFacts {
    TGIFRevision Revision = revNone;
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    int GlobalColors = 0;
    int BackgroundIndex = 0;
    // The first loop extension's count in file order (0: endless); none without one.
    std::optional<int> LoopCount;
    int FrameCount = 0;
    // The frames playback reaches: those before the first empty frame.
    int PlayableFrames = 0;
    int CommentCount = 0;
    std::vector<TGIFFrameFacts> Frames;
};

TGIFFileFacts ReadFileFacts(const TGIFImage& Image);

// One pass over the playable frames as painters play them with BrowserTiming at SpeedPercent, in
// milliseconds (0 for a speed below 1, which waits without end). The hundredths are summed before
// they are scaled, as the painter carries the remainder of each delay to the next.
int64_t PassDurationMs(const TGIFFileFacts& Facts, bool BrowserTiming, int SpeedPercent);
