// Drawing a frame into a rectangle of a canvas: scaled into place on the logical screen, or
// tiled at its natural size, opaque or through its mask.
#include "gif/frame_drawing.h"

#include <vector>

#include "gif/gif_image.h"
#include "gif/masked_copy.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/mul_div.h"

// Tops step down from Rect.Top + Tile.Top and lefts across from Rect.Left + Tile.Left, and a tile
// may reach past Rect. Rect {0,0,100,50}, Tile {10,5,30,25} and steps 40 and 30 give tops 5 and 35
// and lefts 10, 50 and 90: six tiles.
std::vector<TRect> TileRects(const TRect& Rect, const TRect& Tile, int StepX, int StepY) {
    std::vector<TRect> tiles;
    // A non-positive step becomes Rect's extent plus the tile's plus one: in the example 100 + 20
    // + 1 = 121, so the next left is 131, past Right.
    const int stepX = StepX > 0 ? StepX : Rect.Width() + Tile.Width() + 1;
    const int stepY = StepY > 0 ? StepY : Rect.Height() + Tile.Height() + 1;
    for (int top = Rect.Top + Tile.Top; top < Rect.Bottom; top += stepY)
        for (int left = Rect.Left + Tile.Left; left < Rect.Right; left += stepX)
            tiles.push_back({left, top, left + Tile.Width(), top + Tile.Height()});
    return tiles;
}

// Places the frame's screen rectangle proportionally in Rect: a screen 200 wide, a frame at 50 and
// 100 wide, and a Rect 400 wide from 0 give left MulDiv(50, 400, 200) = 100 and right 300. Without
// an image the screen ends at the frame's own far edges.
TRect TGIFSubImage::ScaleFrameRect(const TRect& Rect) const {
    const TGIFImage* image = OwnerImage();
    const int screenWidth = image ? image->Width() : Left() + Width();
    const int screenHeight = image ? image->Height() : Top() + Height();
    const int w = Rect.Width();
    const int h = Rect.Height();
    return {Rect.Left + MulDiv(Left(), w, screenWidth), Rect.Top + MulDiv(Top(), h, screenHeight),
            Rect.Left + MulDiv(Left() + Width(), w, screenWidth),
            Rect.Top + MulDiv(Top() + Height(), h, screenHeight)};
}

void TGIFSubImage::DrawFrame(TCanvas& Canvas, const TRect& Rect, bool Transparent, bool Tile) {
    StretchFrame(Canvas, Tile ? Rect : ScaleFrameRect(Rect), Transparent, Tile);
}

void TGIFSubImage::StretchFrame(TCanvas& Canvas, const TRect& Rect, bool Transparent, bool Tile) {
    if (IsEmptyFrame())
        return;
    std::vector<TRect> targets;
    if (Tile) {
        const TGIFImage* image = OwnerImage();
        // Copies repeat every logical screen width and height; without an image the steps are 0
        // and the frame is placed once.
        targets =
            TileRects(Rect, FrameBounds(), image ? image->Width() : 0, image ? image->Height() : 0);
    } else {
        targets.push_back(Rect);
    }
    const TRect whole{0, 0, Width(), Height()};

    if (Transparent && hasTransparency_ && HasMask()) {
        TBitmap* bitmap = GetFrameBitmap();
        if (!bitmap)
            return;
        const TBitmap& mask = *CheckSystemHandle(frameMask_.get());
        for (const TRect& target : targets)
            MaskedStretchCopy(Canvas, target, *bitmap, whole, mask);
        Canvas.Changed();
        return;
    }
    TBitmap* bitmap = GetFrameBitmap();
    if (!bitmap)
        return;
    for (const TRect& target : targets)
        Canvas.StretchDraw(target, *bitmap);
}
