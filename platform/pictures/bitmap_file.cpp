/*
 * Loads as TBitmap does, but a stream read error becomes EInvalidGraphic instead.
 */
#include "platform/pictures/bitmap_file.h"

#include "platform/exceptions.h"

void TBitmapFile::LoadFromStream(TStream& Stream) {
    try {
        TBitmap::LoadFromStream(Stream);
    } catch (const EReadError&) {
        throw EInvalidGraphic("Bitmap image is not valid");
    }
}
