/*
 * Reads and writes an image's frames in file order and handles the one-byte trailer that ends the
 * file. Loading takes each extension-introducer or image-separator byte as the start of a new
 * frame, which then reads its own blocks. Progress on load is the share of the stream consumed so
 * far; on save it is the share of frames written.
 */
#include "gif/image_list.h"

#include <cmath>

#include "gif/codec/block_codes.h"
#include "gif/codec/stream_io.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/progress_scope.h"
#include "platform/stream.h"

namespace {

// Reads the next byte, skipping zero bytes; false at the end of the data.
bool ReadBlockStart(TStream& Stream, uint8_t& Byte) {
    // Zero bytes between blocks are passed over, so stray padding does not end reading.
    do {
        if (!TryReadByte(Stream, Byte))
            return false;
    } while (Byte == 0);
    return true;
}

uint8_t Percent(int64_t Done, int64_t Total) {
    // An unknown or empty stream size gives 0 rather than a division by zero.
    if (Total <= 0)
        return 0;
    return static_cast<uint8_t>(
        std::lround(static_cast<double>(Done) * 100.0 / static_cast<double>(Total)));
}

} // namespace

void TGIFImageList::LoadFromStream(TStream& Stream, TGIFImage& Image) {
    uint8_t byte = 0;
    if (!ReadBlockStart(Stream, byte))
        return;
    const int64_t size = Stream.Size();
    while (byte != GIFBlock::Trailer) {
        // The start byte goes back so the frame reads its block from the first byte.
        PutBackByte(Stream);
        if (byte != GIFBlock::ExtensionIntroducer && byte != GIFBlock::ImageSeparator) {
            ReportWarning(rlWarning, GIFMessages::UnknownBlockType);
            // Frames already appended are kept; only reading stops.
            return;
        }
        // Owned here while it reads itself, so a failure destroys it.
        auto frame = std::make_unique<TGIFSubImage>(&Image);
        frame->LoadFromStream(Stream);
        AppendItem(std::move(frame));
        Image.ReportProgress(this, psRunning, Percent(Stream.Position(), size), RenderOnLoad,
                             LoadingProgressText);
        if (!ReadBlockStart(Stream, byte))
            return;
    }
    // The trailer byte is left unread in the stream.
    PutBackByte(Stream);
}

void TGIFImageList::SaveToStream(TStream& Stream) {
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        // Progress counts frames written: frame 2 of 4 gives Percent(2, 4) = 50.
        Frame(i).SaveToStream(Stream);
        if (TGIFImage* image = OwnerImage())
            image->ReportProgress(this, psRunning, Percent(i + 1, count), false,
                                  SavingProgressText);
    }
}

void TGIFTrailer::LoadFromStream(TStream& Stream) {
    uint8_t byte = 0;
    // Running out of data gives no warning; only a byte other than the trailer does.
    if (TryReadByte(Stream, byte) && byte != GIFBlock::Trailer)
        ReportWarning(rlWarning, GIFMessages::InvalidTrailer);
}

void TGIFTrailer::SaveToStream(TStream& Stream) {
    WriteByteRaw(Stream, GIFBlock::Trailer);
}
