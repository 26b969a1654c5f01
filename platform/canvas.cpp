/*
 * Carries out the canvas's drawing by passing each operation, as a lambda, to Paint, which picks
 * the surface by kind: the display painter, saved and restored around the call; the bitmap's
 * image; or, for palettised images, a true-colour copy matched back to the colour table. Every
 * completed paint ends in Changed, which tells a memory canvas's bitmap before OnChange fires.
 * Reading pixels or copying from a display works only when its painter's device is a QImage.
 * Palette selection only records the handle.
 */
#include "platform/canvas.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/graphic.h"

namespace {

// These formats take the convert path in Paint. Format_Invalid belongs to a null image, which
// Paint already skips.
bool QtCanPaintOn(QImage::Format Format) {
    switch (Format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Invalid:
        return false;
    default:
        return true;
    }
}

QRectF ToQRect(const TRect& Rect) {
    return QRectF(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

// Only the three raster combinations need their own mode. Copy, blackness and whiteness fall back
// to Source, which replaces destination pixels and does not blend them. StretchImage handles
// blackness and whiteness before this point.
QPainter::CompositionMode CompositionFor(TCopyMode Mode) {
    switch (Mode) {
    case cmSrcAnd:
        return QPainter::RasterOp_SourceAndDestination;
    case cmSrcPaint:
        return QPainter::RasterOp_SourceOrDestination;
    case cmSrcInvert:
        return QPainter::RasterOp_SourceXorDestination;
    case cmSrcCopy:
    case cmBlackness:
    case cmWhiteness:
        break;
    }
    return QPainter::CompositionMode_Source;
}

} // namespace

TCanvas::TCanvas(TBitmap& Bitmap) : kind_(ckMemory), bitmap_(&Bitmap) {}

TCanvas::TCanvas(QPainter& Painter) : kind_(ckDisplay), painter_(&Painter) {}

void TCanvas::ReleaseDisplay() {
    if (kind_ != ckDisplay)
        return;
    painter_ = nullptr;
    kind_ = ckNone;
}

TRect TCanvas::ClipRect() const {
    if (kind_ == ckMemory)
        return {0, 0, bitmap_->Width(), bitmap_->Height()};
    // A painter with no device leaves an empty rect.
    if (kind_ == ckDisplay && painter_->device()) {
        // In the painter's own coordinates: a display painted in device pixels on a scaled
        // screen has a scaled world transform.
        QRect area(0, 0, painter_->device()->width(), painter_->device()->height());
        // The device rect is mapped into world coordinates. For example, a 200x100 device under a
        // world scale of 2 becomes 0,0,100,50.
        if (painter_->worldMatrixEnabled() && !painter_->worldTransform().isIdentity())
            area = painter_->worldTransform().inverted().mapRect(area);
        if (painter_->hasClipping())
            area &= painter_->clipBoundingRect().toAlignedRect();
        if (area.isEmpty())
            return {};
        // QRect's right and bottom are inclusive, but TRect's end one past. An area spanning
        // pixels 0..99 becomes Right 100.
        return {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    }
    return {};
}

void TCanvas::Paint(const std::function<void(QPainter&)>& Draw) {
    if (kind_ == ckNone)
        return;
    if (kind_ == ckDisplay) {
        // save and restore keep the composition mode and hints set by the lambda out of the
        // caller's painter.
        painter_->save();
        Draw(*painter_);
        painter_->restore();
        Changed();
        return;
    }
    QImage& image = bitmap_->MutableImage();
    if (image.isNull())
        return;
    // On a memory canvas the painter lives only for this call, so each operation starts from
    // default painter state.
    if (QtCanPaintOn(image.format())) {
        QPainter painter(&image);
        Draw(painter);
    } else {
        // Qt cannot paint on palettised images: paint in true colour and match the result back
        // to the colour table.
        QImage work = image.convertToFormat(QImage::Format_RGB32);
        {
            QPainter painter(&work);
            Draw(painter);
        }
        // Each pixel snaps to the nearest colour of the existing table without dithering. Drawn
        // colours missing from the table therefore change.
        image = work.convertToFormat(image.format(), image.colorTable(), Qt::ThresholdDither);
    }
    Changed();
}

void TCanvas::FillRect(const TRect& Rect) {
    if (brush_.Style == bsClear || Rect.IsEmpty())
        return;
    const QColor color(ColorToQRgb(brush_.Color));
    Paint([&](QPainter& painter) {
        // Source mode makes the brush colour replace the pixels, alpha included, rather than blend
        // over them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(ToQRect(Rect), color);
    });
}

void TCanvas::StretchImage(const TRect& Dest, const QImage& Image, const TRect& SourceRect,
                           TCopyMode Mode) {
    // Zero-sized destinations and null images draw nothing and raise no change. SourceRect is
    // passed on unchecked.
    if (Dest.Width() == 0 || Dest.Height() == 0 || Image.isNull())
        return;
    Paint([&](QPainter& painter) {
        if (Mode == cmBlackness || Mode == cmWhiteness) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(ToQRect(Dest), Mode == cmBlackness ? Qt::black : Qt::white);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothStretch_);
        painter.setCompositionMode(CompositionFor(Mode));
        painter.drawImage(ToQRect(Dest), Image, ToQRect(SourceRect));
    });
}

void TCanvas::BlendImage(const TRect& Dest, const QImage& Image, const TRect& SourceRect) {
    if (Dest.Width() == 0 || Dest.Height() == 0 || Image.isNull())
        return;
    Paint([&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothStretch_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(ToQRect(Dest), Image, ToQRect(SourceRect));
    });
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect) {
    if (Source.kind_ == ckMemory) {
        // Copying a canvas onto itself reads the pixels as they were: a copy. Another bitmap's
        // pixels are only read, and are shared for that.
        const QImage image =
            Source.bitmap_ == bitmap_ ? Source.bitmap_->Image().copy() : Source.bitmap_->Image();
        // The destination canvas's copy mode applies, not the source's.
        StretchImage(Dest, image, SourceRect, copyMode_);
        return;
    }
    if (Source.kind_ == ckDisplay && Source.painter_->device() &&
        Source.painter_->device()->devType() == QInternal::Image) {
        // The source display's image is snapshotted before this canvas paints.
        const QImage image = static_cast<QImage*>(Source.painter_->device())->copy();
        StretchImage(Dest, image, SourceRect, copyMode_);
    }
    // Other displays cannot be read back; nothing is copied.
}

void TCanvas::Draw(int X, int Y, TGraphic& Graphic) {
    if (Graphic.Empty())
        return;
    Graphic.Draw(*this, {X, Y, X + Graphic.Width(), Y + Graphic.Height()});
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic& Graphic) {
    Graphic.Draw(*this, Rect);
}

// Coordinates are device pixels, not world coordinates. Points outside the device, and devices
// that are not images, read as clBlack.
TColor TCanvas::Pixel(int X, int Y) const {
    if (kind_ == ckMemory)
        return bitmap_->PixelColor(X, Y);
    if (kind_ == ckDisplay && painter_->device() &&
        painter_->device()->devType() == QInternal::Image) {
        const auto* image = static_cast<const QImage*>(painter_->device());
        if (image->valid(X, Y))
            return QRgbToColor(image->pixel(X, Y));
    }
    return clBlack;
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
    // A single pixel still goes through Paint, so on a palettised bitmap every call converts the
    // whole image twice. The colour also snaps to the nearest table entry.
    const QColor color(ColorToQRgb(Color));
    Paint([&](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(X, Y, 1, 1), color);
    });
}

TPaletteHandle TCanvas::SelectPalette(TPaletteHandle Palette, bool ForceBackground) {
    (void)ForceBackground;
    // The previous handle is moved out and returned, so a caller can select it back afterwards.
    TPaletteHandle previous = std::move(palette_);
    palette_ = std::move(Palette);
    return previous;
}

int TCanvas::RealizePalette() {
    // Nothing is realised, so no entries are reported as changed.
    return 0;
}

void TCanvas::Changed() {
    // Drawing on a bitmap changes the bitmap.
    if (kind_ == ckMemory)
        bitmap_->Changed(bitmap_);
    if (OnChange)
        OnChange(this);
}

// Quads must hold 4 bytes for each returned entry.
int GetDIBColorTable(TCanvas& DC, int Start, int Count, uint8_t* Quads) {
    const TBitmap* bitmap = DC.Bitmap();
    if (!bitmap || bitmap->Empty() || Start < 0 || Count <= 0)
        return 0;
    const TPixelFormat format = bitmap->PixelFormat();
    if (format != pf1bit && format != pf4bit && format != pf8bit)
        return 0;
    // The table the bitmap was made with: its palette's entries when it has one.
    const QList<QRgb> table = bitmap->PaletteHandle() ? bitmap->PaletteHandle()->ColorTable()
                                                      : bitmap->Image().colorTable();
    const int available =
        std::min<int>(static_cast<int>(table.size()), 1 << PixelFormatBits(format));
    const int n = std::max(0, std::min(Count, available - Start));
    for (int i = 0; i < n; ++i) {
        const QRgb color = table[Start + i];
        Quads[i * 4 + 0] = static_cast<uint8_t>(qBlue(color));
        Quads[i * 4 + 1] = static_cast<uint8_t>(qGreen(color));
        Quads[i * 4 + 2] = static_cast<uint8_t>(qRed(color));
        // The fourth byte of each quad is reserved and always written as 0.
        Quads[i * 4 + 3] = 0;
    }
    return n;
}
