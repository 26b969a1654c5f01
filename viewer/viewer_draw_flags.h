// How this program's windows draw a GIF, from the library's defaults: the first frame stands
// still until the user plays the animation, passes repeat without end, and the first frame's
// area is cleared at the start of every pass. The windows give these flags to the images they
// show; the library-wide defaults stay as they are.
#pragma once

#include "gif/draw_flags.h"
#include "gif/gif_defaults.h"

inline TGIFDrawFlags ViewerDrawFlags() {
    return static_cast<TGIFDrawFlags>((DefaultDrawFlags & ~dfAnimate) | dfLoopForever |
                                      dfClearOnLoop);
}
