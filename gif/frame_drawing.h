// Drawing frames onto canvases: TGIFSubImage::DrawFrame and StretchFrame (declared with the frame)
// are defined in frame_drawing.cpp, beside the tiling that they, the image and its painters share.
#pragma once

#include <vector>

#include "platform/progress.h"

// The places of Tile (a rectangle relative to Rect's top left corner) repeated across Rect, every
// StepX pixels across and StepY down, while a tile's left (top) edge lies inside Rect. A step of
// 0 or less places the tile once: a picture without size would repeat in place forever.
std::vector<TRect> TileRects(const TRect& Rect, const TRect& Tile, int StepX, int StepY);
