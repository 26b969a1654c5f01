/*
 * Registers the GIF picture kind only once per process, since std::call_once runs the lambda just
 * the first time. One factory serves both the file extension and the clipboard format.
 */
#include "gif/gif_kind.h"

#include <memory>
#include <mutex>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "platform/clipboard_format.h"
#include "platform/picture.h"

void RegisterGIFKind() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto factory = [] { return std::make_unique<TGIFImage>(); };
        TPicture::RegisterFileFormat("gif", "GIF Image", "TGIFImage", factory);
        // Set before the clipboard registration that passes it on.
        GIFClipboardFormat = RegisterClipboardFormat("GIF Image");
        TPicture::RegisterClipboardFormat(GIFClipboardFormat, "TGIFImage", factory);
    });
}
