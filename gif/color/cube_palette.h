// The 216-colour cube frames are dithered to: entry i x 36 + j x 6 + k is red 51 i, green 51 j,
// blue 51 k (i, j, k from 0 to 5), flags 0.
#pragma once

#include "platform/palette.h"

// A new palette each call: holders cache it and compare palettes by identity.
TPaletteHandle MakeCubePalette();
