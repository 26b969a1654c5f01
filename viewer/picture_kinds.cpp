#include "viewer/picture_kinds.h"

#include <memory>
#include <mutex>

#include "gif/gif_kind.h"
#include "platform/clipboard_format.h"
#include "platform/picture.h"
#include "platform/pictures/bitmap_file.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"

void RegisterPictureKinds() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterGIFKind();
        // Files load as TBitmapFile, so that short files fail as invalid pictures; a bitmap on
        // the clipboard is a plain TBitmap.
        TPicture::RegisterFileFormat("bmp", "Bitmaps", "TBitmap",
                                     [] { return std::make_unique<TBitmapFile>(); });
        TPicture::RegisterClipboardFormat(cfBitmap, "TBitmap",
                                          [] { return std::make_unique<TBitmap>(); });
        auto jpeg = [] { return std::make_unique<TJPEGImage>(); };
        TPicture::RegisterFileFormat("jpg", "JPEG Image File", "TJPEGImage", jpeg);
        TPicture::RegisterFileFormat("jpeg", "JPEG Image File", "TJPEGImage", jpeg);
        TPicture::RegisterFileFormat("ico", "Icons", "TIcon",
                                     [] { return std::make_unique<TIcon>(); });
        TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", "TMetafile", [] {
            auto metafile = std::make_unique<TMetafile>();
            metafile->SetEnhanced(true);
            return metafile;
        });
        TPicture::RegisterFileFormat("wmf", "Metafiles", "TMetafile", [] {
            auto metafile = std::make_unique<TMetafile>();
            metafile->SetEnhanced(false);
            return metafile;
        });
    });
}
