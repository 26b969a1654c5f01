// How an image is drawn and animated: a 16-bit set of flags (bits 0x0800 to 0x8000 carry none).
#pragma once

#include <cstdint>

using TGIFDrawFlags = uint16_t;

enum TGIFDrawFlag : TGIFDrawFlags {
    dfThreaded = 0x0001,    // painters run in their own threads
    dfTransparent = 0x0002, // frames are drawn through their masks
    dfAnimate = 0x0004,     // all frames are played; otherwise the first is drawn still
    dfLoop = 0x0008,        // passes repeat as the loop extension allows
    dfLoopForever = 0x0010, // passes repeat without end
    dfCheckCanvas = 0x0020, // a painter stops when its target is no longer a display
    dfPaintDirect = 0x0040, // the view painter paints straight onto the caller's canvas
    dfClearOnLoop = 0x0080, // the first frame's area is cleared at the start of every pass
    dfTile = 0x0100,        // the picture is repeated across the target at its natural size
    dfDither = 0x0200,      // frames are rendered dithered to the 216-colour cube
    dfAutoDither = 0x0400,  // with dfDither: dither only on a palette display
};
