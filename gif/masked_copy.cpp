#include "gif/masked_copy.h"

#include <algorithm>

#include <QImage>

#include "platform/bitmap.h"
#include "platform/canvas.h"

void MaskedStretchCopy(TCanvas& Dest, const TRect& DestRect, const TBitmap& Source,
                       const TRect& SourceRect, const TBitmap& Mask) {
    TRect bounds{std::max(SourceRect.Left, 0), std::max(SourceRect.Top, 0),
                 std::min(SourceRect.Right, Source.Width()),
                 std::min(SourceRect.Bottom, Source.Height())};
    const bool unscaled =
        DestRect.Width() == SourceRect.Width() && DestRect.Height() == SourceRect.Height();
    if (unscaled && Dest.Kind() == ckDisplay) {
        // Only the source pixels that land in the display's clip (the exposed part of a control
        // showing a large picture at its size) are prepared below.
        const TRect clip = Dest.ClipRect();
        const int dx = DestRect.Left - SourceRect.Left;
        const int dy = DestRect.Top - SourceRect.Top;
        bounds = {std::max(bounds.Left, clip.Left - dx), std::max(bounds.Top, clip.Top - dy),
                  std::min(bounds.Right, clip.Right - dx),
                  std::min(bounds.Bottom, clip.Bottom - dy)};
    }
    if (bounds.IsEmpty() || DestRect.Width() == 0 || DestRect.Height() == 0)
        return;
    const QImage& source = Source.Image();
    const QImage& mask = Mask.Image();
    const bool indexed = source.format() == QImage::Format_Indexed8;
    QRgb table[256] = {};
    if (indexed) {
        const QList<QRgb> colors = source.colorTable();
        for (int i = 0; i < std::min<int>(256, static_cast<int>(colors.size())); ++i)
            table[i] = colors[i] | 0xFF000000u;
    }
    if (unscaled && (indexed || source.format() == QImage::Format_RGB32)) {
        // Unscaled onto a bitmap of 32-bit pixels: the source pixels go straight into the
        // destination where the mask lets them.
        const int dx = DestRect.Left - SourceRect.Left;
        const int dy = DestRect.Top - SourceRect.Top;
        TBitmap* target = Dest.Kind() == ckMemory ? Dest.Bitmap() : nullptr;
        if (target != nullptr &&
            (target->PixelFormat() == pfDevice || target->PixelFormat() == pf32bit)) {
            const int left = std::max(bounds.Left, -dx);
            const int right = std::min(bounds.Right, target->Width() - dx);
            const int top = std::max(bounds.Top, -dy);
            const int bottom = std::min(bounds.Bottom, target->Height() - dy);
            for (int sy = top; sy < bottom; ++sy) {
                auto* out = reinterpret_cast<QRgb*>(target->ScanLine(sy + dy)) + dx;
                const uint8_t* maskRow = mask.constScanLine(sy);
                if (indexed) {
                    const uint8_t* indices = source.constScanLine(sy);
                    // An index past the colour table keeps the destination pixel, as a clear
                    // pixel would.
                    for (int sx = left; sx < right; ++sx)
                        if (!(maskRow[sx >> 3] & (0x80 >> (sx & 7))) && table[indices[sx]] != 0)
                            out[sx] = table[indices[sx]];
                } else {
                    const auto* colors = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
                    for (int sx = left; sx < right; ++sx)
                        if (!(maskRow[sx >> 3] & (0x80 >> (sx & 7))))
                            out[sx] = colors[sx] | 0xFF000000u;
                }
            }
            Dest.Changed();
            return;
        }
    }
    // The source with an alpha channel taken from the mask: opaque where the source shows,
    // clear where the destination stays. Drawn over the destination with nearest-pixel
    // stretching, every destination pixel is either kept or replaced, never blended.
    errno = 0;
    QImage prepared(bounds.Width(), bounds.Height(), QImage::Format_ARGB32);
    CheckSystemHandle(!prepared.isNull());
    const QImage trueColor = indexed ? QImage() : source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < bounds.Height(); ++y) {
        const int sy = bounds.Top + y;
        auto* out = reinterpret_cast<QRgb*>(prepared.scanLine(y));
        const uint8_t* maskRow = mask.constScanLine(sy);
        const uint8_t* indices = indexed ? source.constScanLine(sy) : nullptr;
        const auto* colors =
            indexed ? nullptr : reinterpret_cast<const QRgb*>(trueColor.constScanLine(sy));
        for (int x = 0; x < bounds.Width(); ++x) {
            const int sx = bounds.Left + x;
            const bool keep = maskRow[sx >> 3] & (0x80 >> (sx & 7));
            out[x] = keep ? 0 : (indexed ? table[indices[sx]] : colors[sx] | 0xFF000000u);
        }
    }
    // Only the part of the source rectangle that exists is copied, into the matching part of
    // the destination.
    const auto scale = [](int Edge, int From, int Span, int ToFrom, int ToSpan) {
        return ToFrom + static_cast<int>(static_cast<int64_t>(Edge - From) * ToSpan / Span);
    };
    const TRect target{
        scale(bounds.Left, SourceRect.Left, SourceRect.Width(), DestRect.Left, DestRect.Width()),
        scale(bounds.Top, SourceRect.Top, SourceRect.Height(), DestRect.Top, DestRect.Height()),
        scale(bounds.Right, SourceRect.Left, SourceRect.Width(), DestRect.Left, DestRect.Width()),
        scale(bounds.Bottom, SourceRect.Top, SourceRect.Height(), DestRect.Top, DestRect.Height())};
    Dest.BlendImage(target, prepared, {0, 0, bounds.Width(), bounds.Height()});
}
