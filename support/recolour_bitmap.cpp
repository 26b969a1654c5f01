/*
 * Swaps colours of an image in place. Each pixel's red, green and blue are matched against the
 * source list, the paired target colour is written, and the pixel's own alpha is kept. Indexed
 * images change through their colour table, and other formats are first converted to 32 bits.
 */
#include "support/recolour_bitmap.h"

#include <algorithm>

void RecolourBitmap(QImage& Bitmap, std::span<const QRgb> Source, std::span<const QRgb> Target) {
    // With lists of 3 and 2 colours, only the first two pairs are used.
    const std::size_t pairs = std::min(Source.size(), Target.size());
    if (pairs == 0 || Bitmap.isNull())
        return;
    if (Bitmap.format() == QImage::Format_Indexed8) {
        // A palette picture changes in its colour table, which is what every pixel refers to.
        QList<QRgb> table = Bitmap.colorTable();
        for (QRgb& entry : table)
            for (std::size_t k = 0; k < pairs; ++k)
                if (qRgb(qRed(entry), qGreen(entry), qBlue(entry)) == (Source[k] | 0xFF000000u)) {
                    entry = (Target[k] & 0x00FFFFFFu) | (entry & 0xFF000000u);
                    // The first matching pair wins, and a replaced colour is not tested again, so
                    // pairs A→B and B→C turn A into B, never C.
                    break;
                }
        Bitmap.setColorTable(table);
        return;
    }
    // The conversion changes the caller's image format.
    if (Bitmap.format() != QImage::Format_ARGB32 && Bitmap.format() != QImage::Format_RGB32)
        Bitmap.convertTo(Bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int x = 0; x < Bitmap.width(); ++x)
        for (int y = 0; y < Bitmap.height(); ++y) {
            // Each row of a 32-bit image is an array of QRgb values.
            QRgb* pixel = reinterpret_cast<QRgb*>(Bitmap.scanLine(y)) + x;
            const QRgb colour = *pixel & 0x00FFFFFFu;
            for (std::size_t k = 0; k < pairs; ++k)
                if (colour == (Source[k] & 0x00FFFFFFu)) {
                    *pixel = (Target[k] & 0x00FFFFFFu) | (*pixel & 0xFF000000u);
                    break;
                }
        }
}
