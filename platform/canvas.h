// TCanvas: a drawing surface. A memory canvas draws on a TBitmap; a display canvas draws through
// the QPainter of a widget's paint (or any painter the caller holds) and is valid only while that
// painter is active. A canvas knows which kind it is.
#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QPainter>

#include "platform/color.h"
#include "platform/palette.h"
#include "platform/persistent.h"
#include "platform/progress.h"

class TBitmap;
class TGraphic;

enum TCanvasKind : uint8_t {
    ckNone,    // released display canvas: draws nothing
    ckMemory,  // on a bitmap
    ckDisplay, // on a painter of the screen
};

// How copied pixels combine with the destination's.
enum TCopyMode : uint8_t {
    cmSrcCopy,   // source replaces destination
    cmSrcAnd,    // source AND destination
    cmSrcPaint,  // source OR destination
    cmSrcInvert, // source XOR destination
    cmBlackness, // destination becomes black
    cmWhiteness, // destination becomes white
};

enum TBrushStyle : uint8_t { bsSolid, bsClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TCanvas : public TPersistent {
public:
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    explicit TCanvas(TBitmap& Bitmap);
    explicit TCanvas(QPainter& Painter);

    TCanvasKind Kind() const { return kind_; }
    // The bitmap of a memory canvas; null otherwise.
    TBitmap* Bitmap() const { return bitmap_; }
    QPainter* DisplayPainter() const { return painter_; }
    // The display's paint has ended: the canvas draws nothing from now on.
    void ReleaseDisplay();

    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode Mode) { copyMode_ = Mode; }
    TBrush& Brush() { return brush_; }
    // Stretched copies average the source pixels instead of taking the nearest one: a picture
    // shown smaller than its size keeps its detail; enlarged, pixels stay sharp squares.
    bool SmoothStretch() const { return smoothStretch_; }
    void SetSmoothStretch(bool Smooth) { smoothStretch_ = Smooth; }

    // The drawable area: the bitmap's, or the part of the painter's device its clip leaves.
    TRect ClipRect() const;

    // Fills Rect with the brush colour (nothing for a clear brush).
    void FillRect(const TRect& Rect);
    // Copies SourceRect of Source stretched onto Dest with the copy mode.
    void CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect);
    // Draws Graphic at its natural size with its top-left corner at X, Y.
    void Draw(int X, int Y, TGraphic& Graphic);
    // Draws Graphic scaled into Rect.
    void StretchDraw(const TRect& Rect, TGraphic& Graphic);

    // SourceRect of Image stretched onto Dest (nearest pixel unless SmoothStretch), combined by
    // Mode.
    void StretchImage(const TRect& Dest, const QImage& Image, const TRect& SourceRect,
                      TCopyMode Mode);
    // SourceRect of an image with alpha 0 or 255 stretched onto Dest: alpha 255 takes the source
    // pixel, alpha 0 keeps the destination pixel.
    void BlendImage(const TRect& Dest, const QImage& Image, const TRect& SourceRect);

    TColor Pixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);

    // Palettes: the screen needs no palette here, so selecting and realising only record it.
    // SelectPalette returns the palette selected before.
    TPaletteHandle SelectPalette(TPaletteHandle Palette, bool ForceBackground);
    int RealizePalette();
    const TPaletteHandle& SelectedPalette() const { return palette_; }

    // Raised after drawing changed the canvas.
    TNotifyEvent OnChange;
    void Changed();

    std::string ClassName() const override { return "TCanvas"; }

private:
    // Runs Draw with a painter on the canvas's surface, then reports the change.
    void Paint(const std::function<void(QPainter&)>& Draw);

    TCanvasKind kind_;
    TBitmap* bitmap_ = nullptr;
    QPainter* painter_ = nullptr;
    TCopyMode copyMode_ = cmSrcCopy;
    bool smoothStretch_ = false;
    TBrush brush_;
    TPaletteHandle palette_;
};

// Copies up to Count entries from Start of the colour table of the palettised bitmap a memory
// canvas draws on into Quads (blue, green, red, 0 each); returns how many. 0 for other canvases.
int GetDIBColorTable(TCanvas& DC, int Start, int Count, uint8_t* Quads);
