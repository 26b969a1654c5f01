// Unit-wide settings of the GIF library, copied into each image when it is created. These are
// the library's only globals.
#pragma once

#include <cstdint>

#include "gif/color/reduce_colors.h"
#include "gif/draw_flags.h"
#include "platform/clipboard_format.h"
#include "platform/thread.h"

// Encoder used when writing: 1 = run-length-style encoder, anything else LZW.
inline uint8_t DefaultCompressionKind = 0;
inline TGIFDrawFlags DefaultDrawFlags =
    dfThreaded | dfTransparent | dfAnimate | dfLoop | dfDither | dfAutoDither;
// Reduction of true-colour pictures imported into frames: the 216-colour cube, nearest colour,
// and the bit count of the methods that take one.
inline uint8_t DefaultReductionMethod = redCube216;
inline uint8_t DefaultDitherKind = ditherNearest;
inline int DefaultReductionBits = 8;
// The screen shows at most 256 colours through a palette (8 bits per pixel or fewer). Read from
// the screen when the library starts; with no screen known then (no GUI application yet) it is
// off, as on every true-colour display.
extern bool PaletteDisplay;
// Thread priority of threaded painters.
inline uint8_t DefaultPainterPriority = tpNormal;
// Playback speed of new images, percent; the viewer writes the user's choice into it.
inline int DefaultPlaybackSpeed = 100;
// The clipboard format registered under "GIF Image" when the library starts.
extern TClipboardFormat GIFClipboardFormat;
// Render every frame right after it is read.
inline bool RenderOnLoad = false;
// Optimise every image (all options) before WriteData writes it. Off unless a program turns it
// on.
inline bool OptimizeOnWrite = false;

// The most pixels one image may hold across all its frames (one byte each). Far above any real
// picture (1 GiB of indices, e.g. 1000 frames of 1024 x 1024); a file that declares more fails
// instead of asking the system for more memory. A program that must bound its memory or time
// more tightly (a fuzzer, a thumbnailer) lowers it; it is read whenever a frame reserves its
// pixels.
inline int64_t GIFPixelLimit = int64_t{1} << 30;
