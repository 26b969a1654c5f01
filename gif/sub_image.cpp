/*
 * Reads, writes and holds one frame of an image: its descriptor record, local colour table,
 * extensions and one byte of colour index per pixel. The indices live either in an unpacked buffer
 * reserved against the owner image's pixel budget, or also as the frame's raw LZW bytes, which
 * PackPixels lets the frame fall back to and UnpackPixels decodes again on demand, with the
 * image's UnpackedFrames list told of each change. The buffer may be shared with rendered bitmaps,
 * so writable access copies it first. LoadFromStream resets the frame, reads extensions,
 * descriptor and table, then DecodeFramePixels fills the buffer and may keep the packed bytes.
 */
#include "gif/sub_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "gif/codec/frame_encoding.h"
#include "gif/codec/lzw_decoder.h"
#include "gif/codec/stream_io.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

// Ten bytes: the separator, then left, top, width and height as little-endian 16-bit values, then
// the flags byte; for example bytes 1 and 2 of 0x2C and 0x01 give Left 44 + 256 = 300.
void TGIFFrameRecord::Decode(const uint8_t* Bytes) {
    Separator = Bytes[0];
    Left = static_cast<uint16_t>(Bytes[1] | (Bytes[2] << 8));
    Top = static_cast<uint16_t>(Bytes[3] | (Bytes[4] << 8));
    Width = static_cast<uint16_t>(Bytes[5] | (Bytes[6] << 8));
    Height = static_cast<uint16_t>(Bytes[7] | (Bytes[8] << 8));
    Packed = Bytes[9];
}

void TGIFFrameRecord::Encode(uint8_t* Bytes) const {
    // Whatever byte the reader accepted, a descriptor in a file starts with the image separator:
    // any other byte after an extension is read back as a stray byte and drops the frame.
    Bytes[0] = ImageSeparator;
    Bytes[1] = Left & 0xFF;
    Bytes[2] = Left >> 8;
    Bytes[3] = Top & 0xFF;
    Bytes[4] = Top >> 8;
    Bytes[5] = Width & 0xFF;
    Bytes[6] = Width >> 8;
    Bytes[7] = Height & 0xFF;
    Bytes[8] = Height >> 8;
    Bytes[9] = Packed;
}

TGIFSubImage::TGIFSubImage(TGIFImage* OwnerImage)
    : TGIFItem(OwnerImage), localTable_(*this), extensions_(*this) {}

// The list hands ownership back on extraction; releasing it keeps that pointer from deleting a
// frame that is already being destroyed.
TGIFSubImage::~TGIFSubImage() {
    if (TGIFImage* image = OwnerImage())
        static_cast<void>(image->FrameList().ExtractItem(this).release());
    // A quiet reset: going through SetFrameBounds here could report warnings (and a warning
    // handler may raise) from a destructor.
    extensions_.ClearItems();
    localTable_.EmptyTable();
    FreePixels();
}

TRect TGIFSubImage::FrameBounds() const {
    return {Left(), Top(), Left() + Width(), Top() + Height()};
}

// Local table if it has entries, else the image's global table if it has entries, else the empty
// local table, so a reference is always returned, possibly to an empty table.
const TGIFColorMap& TGIFSubImage::ActiveTable() const {
    if (localTable_.EntryCount() > 0)
        return localTable_;
    if (const TGIFImage* image = OwnerImage();
        image && image->FileHeader().GlobalTable().EntryCount() > 0)
        return image->FileHeader().GlobalTable();
    return localTable_;
}

TGIFColorMap& TGIFSubImage::ActiveTable() {
    return const_cast<TGIFColorMap&>(std::as_const(*this).ActiveTable());
}

// Empty when neither form of the indices exists, the size is zero or either side is zero; such a
// frame is saved as its extensions only.
bool TGIFSubImage::IsEmptyFrame() const {
    return (!packed_ && !pixels_) || pixelDataSize_ == 0 || Width() == 0 || Height() == 0;
}

void TGIFSubImage::ReleasePixelBudget() {
    if (TGIFImage* image = OwnerImage())
        image->ReleasePixels(pixelDataSize_);
}

// Freeing first returns the old reservation before the new one is made. The size is one byte per
// pixel, e.g. 640 × 480 gives 307200; a zero size leaves no buffer and reserves nothing.
void TGIFSubImage::AllocatePixels() {
    FreePixels();
    const int64_t size = static_cast<int64_t>(Width()) * Height();
    if (size == 0)
        return;
    if (TGIFImage* image = OwnerImage())
        image->ReservePixels(size);
    // Zeroed pages straight from the system (calloc maps large blocks): a buffer costs memory
    // only where it is written, so a frame that declares a large size and decodes little holds
    // little.
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
    // The reservation is handed back before throwing, so a failed allocation leaves the image's
    // budget as it was.
    if (block == nullptr) {
        if (TGIFImage* image = OwnerImage())
            image->ReleasePixels(size);
        throw std::bad_alloc();
    }
    pixels_ = std::shared_ptr<uint8_t[]>(block, [](uint8_t* Block) { std::free(Block); });
    pixelDataSize_ = size;
}

// The packed bytes are dropped because the caller may write, after which they would no longer
// decode to these pixels; unpacking must come before that, and unsharing keeps bitmaps that share
// the buffer unchanged.
uint8_t* TGIFSubImage::PixelData() {
    UnpackPixels();
    DropPackedPixels();
    UnsharePixels();
    return pixels_.get();
}

// Reading only: the packed bytes and any sharing stay, so no copy is made.
const uint8_t* TGIFSubImage::PixelData() const {
    UnpackPixels();
    return pixels_.get();
}

// Width, height and interlace are stored with the bytes so a later decode uses the geometry they
// were read with.
void TGIFSubImage::KeepPackedPixels(std::vector<uint8_t> Data, uint8_t Fill) {
    if (!pixels_ || pixelDataSize_ == 0)
        return;
    auto packed = std::make_unique<TPackedPixels>();
    packed->Data = std::move(Data);
    packed->Data.shrink_to_fit();
    packed->Fill = Fill;
    packed->Width = record_.Width;
    packed->Height = record_.Height;
    packed->Interlaced = InterlaceFlag();
    packed_ = std::move(packed);
    NoteUnpackedUse();
}

int64_t TGIFSubImage::PackedPixelSize() const {
    return packed_ ? static_cast<int64_t>(packed_->Data.size()) : 0;
}

// Only a frame holding both forms is packed; pixelDataSize_ stays so UnpackPixels can rebuild a
// buffer of the same size.
void TGIFSubImage::PackPixels() {
    if (!packed_ || !pixels_)
        return;
    if (TGIFImage* image = OwnerImage())
        image->UnpackedFrames().Forget(*this);
    // The plain rendering shares the indices: it goes too, and is made again on the next use,
    // with its mask.
    DropFrameBitmap();
    DropFrameMask();
    pixels_.reset();
}

// The block is first set to the fill the frame was decoded on, so pixels the data does not reach
// come out as they did the first time.
void TGIFSubImage::UnpackPixels() const {
    if (pixels_ || !packed_)
        return;
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(pixelDataSize_)));
    if (block == nullptr)
        throw std::bad_alloc();
    std::shared_ptr<uint8_t[]> pixels(block, [](uint8_t* Block) { std::free(Block); });
    std::memset(block, packed_->Fill, static_cast<size_t>(pixelDataSize_));
    TConstMemoryStream stream(std::span<const uint8_t>(packed_->Data));
    // The warnings these bytes give were reported when the file was read.
    DecodeLZWPixels(stream, block, packed_->Width, packed_->Height, packed_->Interlaced,
                    [](const char*) {});
    pixels_ = std::move(pixels);
    NoteUnpackedUse();
}

void TGIFSubImage::DropPackedPixels() {
    if (!packed_)
        return;
    packed_.reset();
    if (TGIFImage* image = OwnerImage())
        image->UnpackedFrames().Forget(*this);
}

// Only frames with both forms are tracked, since only those can be packed again.
void TGIFSubImage::NoteUnpackedUse() const {
    if (!packed_ || !pixels_)
        return;
    if (TGIFImage* image = OwnerImage())
        image->UnpackedFrames().Touch(const_cast<TGIFSubImage&>(*this));
}

// A use count of 1 means no bitmap shares the buffer, so writing needs no copy.
void TGIFSubImage::UnsharePixels() {
    if (!pixels_ || pixels_.use_count() == 1)
        return;
    // The bitmaps that share the old buffer keep it; the budget already counts these bytes.
    auto own = std::make_shared_for_overwrite<uint8_t[]>(static_cast<size_t>(pixelDataSize_));
    std::memcpy(own.get(), pixels_.get(), static_cast<size_t>(pixelDataSize_));
    pixels_ = std::move(own);
}

// The budget is released before pixelDataSize_ is zeroed, because ReleasePixelBudget reads that
// size.
void TGIFSubImage::FreePixels() {
    DropPackedPixels();
    ReleasePixelBudget();
    pixels_.reset();
    pixelDataSize_ = 0;
}

// A frame with neither form gets a zeroed buffer; one whose width or height is zero still has size
// 0 and raises ImageEmpty.
void TGIFSubImage::RequirePixels() {
    UnpackPixels();
    if (!pixels_)
        AllocatePixels();
    if (pixelDataSize_ == 0)
        throw GIFException(GIFMessages::ImageEmpty);
}

// Bounds are checked before any allocation; the row starts at Y × Width, e.g. Y 3 of a 10-wide
// frame at offset 30, and the writable PixelData keeps writes through it away from shared bitmaps
// and stale packed bytes.
uint8_t* TGIFSubImage::PixelRow(int Y) {
    if (Y < 0 || Y > Height() - 1)
        throw GIFException(GIFMessages::InvalidPixelCoordinates);
    RequirePixels();
    return PixelData() + static_cast<int64_t>(Y) * Width();
}

uint8_t TGIFSubImage::PixelAt(int X, int Y) {
    if (X < 0 || X > Width() - 1 || Y < 0 || Y > Height() - 1)
        throw GIFException(GIFMessages::InvalidPixelCoordinates);
    RequirePixels();
    // Only read: a bitmap sharing the indices is no reason to copy them.
    return std::as_const(*this).PixelData()[static_cast<int64_t>(Y) * Width() + X];
}

// A change of size drops the renderings and puts in a new zeroed buffer, losing the old indices; a
// move alone keeps them.
void TGIFSubImage::SetFrameBounds(int Left, int Top, int Width, int Height) {
    const bool resized = Width != this->Width() || Height != this->Height();
    record_.Left = static_cast<uint16_t>(Left);
    record_.Top = static_cast<uint16_t>(Top);
    record_.Width = static_cast<uint16_t>(Width);
    record_.Height = static_cast<uint16_t>(Height);
    if (resized) {
        DropFrameBitmap();
        DropFrameMask();
        AllocatePixels();
    }

    TGIFImage* image = OwnerImage();
    if (!image)
        return;
    // The screen grows to hold the frame, capped at 0xFFFF, with a warning only when it already
    // had a size; e.g. a 100-wide screen and a frame at left 80, 40 wide gives right 120, a
    // warning and screen width 120.
    TGIFScreenRecord& screen = image->FileHeader().ScreenRecord();
    bool reported = false;
    const int right = this->Left() + this->Width();
    const int bottom = this->Top() + this->Height();
    if (screen.Width < right) {
        if (screen.Width >= 1) {
            ReportWarning(rlWarning, GIFMessages::ImageWidthTooSmall);
            reported = true;
        }
        screen.Width = static_cast<uint16_t>(std::min(right, 0xFFFF));
    }
    if (screen.Height < bottom) {
        if (screen.Height > 0) {
            ReportWarning(rlWarning, GIFMessages::ImageHeightTooSmall);
            reported = true;
        }
        screen.Height = static_cast<uint16_t>(std::min(bottom, 0xFFFF));
    }
    if (reported)
        ReportWarning(rlWarning, GIFMessages::ImageExceedsScreen);
}

// Clears extensions, table and pixels, then sets the size to zero, which leaves no pixel buffer or
// reservation while keeping the position.
void TGIFSubImage::ResetFrame() {
    extensions_.ClearItems();
    localTable_.EmptyTable();
    FreePixels();
    SetFrameBounds(Left(), Top(), Width(), 0);
    SetFrameBounds(Left(), Top(), 0, 0);
    hasTransparency_ = false;
    controlBlock_ = nullptr;
    DropFrameBitmap();
    DropFrameMask();
}

// 89a when the local table is marked sorted or any extension exists, else 87a.
TGIFRevision TGIFSubImage::RequiredRevision() const {
    return localTable_.SortedByUse() || extensions_.ItemCount() > 0 ? rev89a : rev87a;
}

// The reset first keeps nothing of a frame this object held before.
void TGIFSubImage::LoadFromStream(TStream& Stream) {
    ResetFrame();
    extensions_.LoadFromStream(Stream, *this);

    // A peeked byte decides whether a descriptor follows: end of stream, the ';' trailer or a 0
    // leave a frame of extensions only.
    uint8_t byte = 0;
    if (!TryReadByte(Stream, byte))
        return;
    PutBackByte(Stream);
    if (byte == ';' || byte == 0)
        return; // a frame of extensions only

    uint8_t descriptor[TGIFFrameRecord::Size];
    ReadExact(Stream, descriptor, sizeof descriptor);
    record_.Decode(descriptor);

    // A zero side takes the whole logical screen size.
    if (record_.Width == 0 || record_.Height == 0) {
        const TGIFScreenRecord& screen = OwnerImage()->FileHeader().ScreenRecord();
        record_.Height = screen.Height;
        record_.Width = screen.Width;
        ReportWarning(rlWarning, GIFMessages::ImageExceedsScreen);
    }

    // Flag 0x80 marks a local table of 2 << (low three bits) entries: 0 gives 2, 3 gives 16, 7
    // gives 256.
    if (record_.Packed & 0x80) {
        const int count = 2 << (record_.Packed & 7);
        if (count < 2 || count > TGIFColorMap::MaxEntries)
            throw GIFException(GIFMessages::InvalidImageColors);
        localTable_.ReadEntries(Stream, count);
    }

    DecodeFramePixels(*this, Stream);
}

// Without a local table the table, sorted and size bits are cleared and the other flags kept; with
// one the byte is rebuilt, e.g. 16 entries of 4 bits unsorted give 0x83.
void TGIFSubImage::RefreshImagePacked() {
    if (localTable_.EntryCount() == 0) {
        record_.Packed &= static_cast<uint8_t>(~(0x80 | 0x20 | 0x07));
        return;
    }
    // A frame with a local table is written row by row: the interlace bit is dropped.
    record_.Packed = static_cast<uint8_t>(0x80 | (localTable_.SortedByUse() ? 0x20 : 0) |
                                          ((localTable_.BitsPerEntry() - 1) & 7));
}

// Flags are refreshed before encoding so the descriptor matches the table written after it.
void TGIFSubImage::SaveToStream(TStream& Stream) {
    extensions_.SaveToStream(Stream);
    if (IsEmptyFrame())
        return; // a frame of extensions only

    RefreshImagePacked();
    uint8_t descriptor[TGIFFrameRecord::Size];
    record_.Encode(descriptor);
    Stream.WriteBuffer(descriptor, sizeof descriptor);
    localTable_.WriteEntries(Stream);

    // Code size comes from the local table, else from the image's largest table, e.g. 8 bits
    // giving a table size of 256.
    int bits = 0;
    int tableSize = 0;
    if (localTable_.EntryCount() > 0) {
        bits = localTable_.BitsPerEntry();
        tableSize = localTable_.EntryCount();
    } else {
        bits = OwnerImage() ? OwnerImage()->LargestTableBits() : 0;
        tableSize = 1 << bits;
    }
    const TGIFCompression kind =
        CompressionForKind(OwnerImage() ? OwnerImage()->CompressionKind() : 0);
    // The const PixelData is used so saving neither drops packed bytes nor copies a shared buffer.
    EncodeFramePixels(Stream, kind, bits, tableSize, std::as_const(*this).PixelData(),
                      InterlaceFlag(), Height(), Width());
}

namespace {

// Keeps the bytes the decoder read, from Start to where the stream stands now, as the frame's
// packed indices: unpacking them later gives exactly the pixels just decoded. A stream that
// cannot go back leaves the frame unpacked.
void KeepFrameDataPacked(TGIFSubImage& Frame, TStream& Stream, int64_t Start, uint8_t Fill) {
    // Nothing is kept when the start is negative or the decoder consumed nothing.
    const int64_t end = Stream.Position();
    if (Start < 0 || end <= Start)
        return;
    const int64_t size = end - Start;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    const bool read = Stream.Seek(Start, TSeekOrigin::Beginning) == Start &&
                      Stream.Read(data.data(), size) == size;
    // The position goes back to the end whether or not the re-read worked, so reading resumes
    // after the frame data.
    Stream.SetPosition(end);
    if (read)
        Frame.KeepPackedPixels(std::move(data), Fill);
}

} // namespace

void DecodeFramePixels(TGIFSubImage& Frame, TStream& Stream) {
    // The start is taken before decoding so the consumed bytes can be read back for the packed
    // form.
    const int64_t start = Stream.Position();
    Frame.AllocatePixels();
    uint8_t* pixels = Frame.PixelData();
    // With transparency the buffer is preset to the transparent entry, so pixels the data leaves
    // out come out transparent; fill 0 needs no memset, as calloc already zeroed the buffer.
    const uint8_t fill = Frame.HasTransparency() && Frame.ControlBlock()
                             ? Frame.ControlBlock()->TransparentEntry()
                             : 0;
    if (pixels && fill != 0)
        std::memset(pixels, fill, static_cast<size_t>(Frame.PixelDataSize()));
    DecodeLZWPixels(Stream, pixels, Frame.Width(), Frame.Height(), Frame.InterlaceFlag(),
                    [&Frame](const char* Message) { Frame.ReportWarning(rlWarning, Message); });
    if (KeepFramesPacked && pixels)
        KeepFrameDataPacked(Frame, Stream, start, fill);
}
