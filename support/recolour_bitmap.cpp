#include "support/recolour_bitmap.h"

#include <algorithm>

void RecolourBitmap(QImage& Bitmap, std::span<const QRgb> Source, std::span<const QRgb> Target) {
    const std::size_t Pairs = std::min(Source.size(), Target.size());
    if (Pairs == 0 || Bitmap.isNull())
        return;
    if (Bitmap.format() == QImage::Format_Indexed8) {
        // A palette picture changes in its colour table, which is what every pixel refers to.
        QList<QRgb> Table = Bitmap.colorTable();
        for (QRgb& Entry : Table)
            for (std::size_t K = 0; K < Pairs; ++K)
                if (qRgb(qRed(Entry), qGreen(Entry), qBlue(Entry)) == (Source[K] | 0xFF000000u)) {
                    Entry = (Target[K] & 0x00FFFFFFu) | (Entry & 0xFF000000u);
                    break;
                }
        Bitmap.setColorTable(Table);
        return;
    }
    if (Bitmap.format() != QImage::Format_ARGB32 && Bitmap.format() != QImage::Format_RGB32)
        Bitmap.convertTo(Bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int X = 0; X < Bitmap.width(); ++X)
        for (int Y = 0; Y < Bitmap.height(); ++Y) {
            QRgb* Pixel = reinterpret_cast<QRgb*>(Bitmap.scanLine(Y)) + X;
            const QRgb Colour = *Pixel & 0x00FFFFFFu;
            for (std::size_t K = 0; K < Pairs; ++K)
                if (Colour == (Source[K] & 0x00FFFFFFu)) {
                    *Pixel = (Target[K] & 0x00FFFFFFu) | (*Pixel & 0xFF000000u);
                    break;
                }
        }
}
