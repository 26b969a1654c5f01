// One pass of an animation as the animation painter shows it, for pelo-gif frames and render
// --composite and the viewer's frame export: a synchronous painter against virtual time, so
// nothing really waits.
#pragma once

#include <cstdint>
#include <functional>

#include "gif/draw_flags.h"
#include "platform/color.h"

class QImage;
class TGIFImage;

// Called after each painted frame with the picture as it shows, the frame's index in the file
// and the wait (ms) the painter computed before it; returns false to end the pass there.
using TFrameShown = std::function<bool(const QImage& Picture, int Index, int64_t Wait)>;

// Plays one pass of Image onto a picture of the logical screen's size filled with Background
// (also the colour restored areas are cleared with), at Speed percent, with the draw flags
// dfAnimate | dfTransparent | ExtraFlags. Raises the library's exceptions.
void PlayOnePass(TGIFImage& Image, TColor Background, int Speed, TGIFDrawFlags ExtraFlags,
                 const TFrameShown& Shown);
