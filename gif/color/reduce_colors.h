// Colour reduction: turns a true-colour picture into an 8-bit one with a palette of at most 256
// colours, so that it can become a GIF frame.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "platform/palette.h"

// How the palette is chosen. A plain 8-bit code: values past redGivenPalette are representable
// and reduce to an empty bitmap.
enum TReductionMethod : uint8_t {
    redNone = 0,         // no reduction: a 24-bit copy
    redSystem20 = 1,     // the system's 20 static colours
    redHalftone = 2,     // the halftone palette
    redGray4 = 3,        // greys 0, 128, 192, 255
    redMono = 4,         // black and white
    redGray256 = 5,      // 256 greys
    redCube216 = 6,      // the 216-colour cube
    redOctree = 7,       // 2^bit count colours quantized from the picture
    redOctreeSystem = 8, // 236 quantized colours between the system's 20
    redGivenPalette = 9, // the caller's palette
};

// How the difference between a pixel and its palette colour is spread; a plain 8-bit code.
enum TDitherKind : uint8_t {
    ditherNearest = 0,
    ditherFloydSteinberg = 1,
    ditherStucki = 2,
    ditherSierra = 3,
    ditherJarvisJudiceNinke = 4,
    ditherStevensonArce = 5,
    ditherBurkes = 6,
};

// A new bitmap, owned by the caller: for redNone a 24-bit copy of Source, otherwise an 8-bit
// bitmap written by a TDIBWriter with the method's palette, so its colour table holds 256
// entries: the palette's colours, then black. Source is read as 24 bits per pixel, through a
// converted copy when it has another format; Source itself is left as it is. An unknown method or
// dither kind, or a palette with no colours, gives an empty bitmap. Palette is read by
// redGivenPalette only; BitCount (1 to 8) by redOctree only.
std::unique_ptr<TBitmap> ReduceColors(const TBitmap& Source, TReductionMethod Method,
                                      TDitherKind DitherKind, const TPaletteHandle& Palette,
                                      int BitCount);
