/*
 * Registers the bitmap kind with TPicture at most once per process, and only while no kind already
 * claims the "bmp" extension.
 */
#include "platform/pictures/picture_kinds.h"

#include <mutex>

#include "platform/bitmap.h"
#include "platform/picture.h"

void RegisterPictureKinds() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!TPicture::SupportsExtension("bmp"))
            TPicture::RegisterFileFormat("bmp", "Bitmaps", "TBitmap",
                                         [] { return std::make_unique<TBitmap>(); });
    });
}
