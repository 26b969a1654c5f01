// Replaces colours of a picture, used to match tool-bar images to the desktop's colours.
#pragma once

#include <span>

#include <QImage>

// Every pixel whose colour equals Source[k] (the first match in order) becomes Target[k]. Only
// as many pairs as both lists hold are used; the alpha channel is kept.
void RecolourBitmap(QImage& Bitmap, std::span<const QRgb> Source, std::span<const QRgb> Target);
