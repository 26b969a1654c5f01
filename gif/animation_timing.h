// Edits to how an animation plays, made on the model before it is written: its delays played at
// another speed, and how often it repeats. The pictures are left as they are.
#pragma once

#include <cstdint>
#include <optional>

class TGIFImage;

// The lowest and highest speed ScaleFrameDelays takes, in percent of the stored timing.
inline constexpr int MinimumTimingSpeed = 1;
inline constexpr int MaximumTimingSpeed = 1000;

// Writes into every frame's delay what playing it at SpeedPercent (100: as stored, 200: twice as
// fast) shows: the delay times 100 / SpeedPercent, rounded to the nearest hundredth. A delay of 0
// stays 0 (it means "no delay given", which players treat specially); any other delay stays at
// least 1 and at most 65535. Frames without a control block have no delay and are left alone.
void ScaleFrameDelays(TGIFImage& Image, int SpeedPercent);

// Sets how often the animation repeats: a count of 0 repeats forever; std::nullopt removes every
// loop extension, so it plays once. A loop count is kept in the first frame's extensions, ahead of
// the others, as writers place it; when several loop extensions exist the first is changed and the
// others are removed, so every player reads the same count.
void SetLoopCount(TGIFImage& Image, std::optional<uint16_t> Count);
