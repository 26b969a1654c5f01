#include "gif/gif_clipboard.h"

#include <memory>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "platform/clipboard.h"
#include "platform/stream.h"

bool OfferGIFFile(const TGIFImage& Image) {
    // Copying the frames takes a fraction of the time writing them takes (no LZW encoding), and
    // the copy shares no state with the image the window goes on playing.
    auto snapshot = std::make_shared<TGIFImage>();
    snapshot->Assign(Image);
    return Clipboard().SetDataLater(GIFClipboardFormat, [snapshot] {
        TMemoryStream stream;
        snapshot->SaveToStream(stream);
        return stream.TakeBytes();
    });
}
