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

// The pixel budget of one image: the most pixels its frames' indices (one byte each) and the
// composite of its logical screen (CompositeArea, made when the image is drawn) may hold
// together. A frame that would pass it fails with "Image size exceeds the pixel limit" before
// its pixels are allocated, so a file of a few bytes that declares frames of gigapixels is
// refused at once instead of costing gigabytes and seconds when it is shown. 2^28 (256 Mi)
// keeps long real animations (500 frames of 640 x 480 are 154 M pixels) and refuses what no
// screen shows whole (two frames of 16384 x 16384 are 512 Mi). A program that must bound its
// memory or time more tightly (a fuzzer, a thumbnailer) lowers it; it is read whenever a frame
// reserves its pixels.
inline int64_t GIFPixelLimit = int64_t{1} << 28;

// Keep each frame's indices as the LZW data they were read from and unpack them only while they
// are in use: a long animation then holds about its file's size instead of one byte per pixel
// of every frame. The viewer turns it on; tools that rewrite frames leave it off.
inline bool KeepFramesPacked = false;
// Bytes of unpacked indices an image with packed frames keeps at most (the least recently used
// frames are packed again past it); a step backwards through an animation replays up to a
// key state's interval of frames, and 4 MiB holds that many 640 x 480 frames.
inline int64_t UnpackedFrameBudget = int64_t{4} << 20;
