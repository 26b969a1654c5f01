/*
 * Reads and writes the GIF header: the signature, the 7-byte logical screen descriptor and an
 * optional global colour table. Loading keeps the descriptor as read and reads the table that its
 * packed byte announces. Saving first recomputes that packed byte from the tables and takes the
 * signature from the image's revision, so the written header can differ from the one that was
 * read.
 */
#include "gif/header.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "gif/codec/stream_io.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "platform/stream.h"

namespace {

constexpr int SignatureSize = 6;

bool IsGifSignature(const uint8_t* Bytes) {
    // Only the first three bytes are checked, ignoring case; the version bytes are never looked
    // at.
    return std::toupper(Bytes[0]) == 'G' && std::toupper(Bytes[1]) == 'I' &&
           std::toupper(Bytes[2]) == 'F';
}

} // namespace

void TGIFScreenRecord::Decode(const uint8_t* Bytes) {
    Width = static_cast<uint16_t>(Bytes[0] | (Bytes[1] << 8));
    Height = static_cast<uint16_t>(Bytes[2] | (Bytes[3] << 8));
    Packed = Bytes[4];
    BackgroundIndex = Bytes[5];
    AspectRatio = Bytes[6];
}

void TGIFScreenRecord::Encode(uint8_t* Bytes) const {
    Bytes[0] = Width & 0xFF;
    Bytes[1] = Width >> 8;
    Bytes[2] = Height & 0xFF;
    Bytes[3] = Height >> 8;
    Bytes[4] = Packed;
    Bytes[5] = BackgroundIndex;
    Bytes[6] = AspectRatio;
}

TGIFHeader::TGIFHeader(TGIFImage* OwnerImage) : TGIFItem(OwnerImage), globalTable_(*this) {}

TColor TGIFHeader::ScreenBackColor() {
    return globalTable_.ColorAt(screen_.BackgroundIndex);
}

void TGIFHeader::ResetHeader() {
    globalTable_.EmptyTable();
    screen_ = TGIFScreenRecord{};
}

void TGIFHeader::RefreshScreenPacked() {
    // Without an owner image, only the global table's depth counts.
    const int largestBits =
        OwnerImage() ? OwnerImage()->LargestTableBits() : globalTable_.BitsPerEntry();
    uint8_t packed = 0;
    if (globalTable_.EntryCount() > 0) {
        packed |= 0x80;
        if (globalTable_.SortedByUse())
            packed |= 0x08;
    }
    // The colour resolution goes in bits 4-6, so a largest depth of 8 bits gives 7 << 4 = 0x70.
    // Without a global table, the size bits still carry largestBits - 1.
    packed |= ((largestBits - 1) & 7) << 4;
    const int sizeBits =
        globalTable_.EntryCount() > 0 ? globalTable_.BitsPerEntry() - 1 : largestBits - 1;
    packed |= sizeBits & 7;
    screen_.Packed = packed;
}

void TGIFHeader::LoadFromStream(TStream& Stream) {
    uint8_t signature[SignatureSize];
    const int64_t start = Stream.Position();
    ReadExact(Stream, signature, SignatureSize);
    if (!IsGifSignature(signature)) {
        // Some writers put 4 bytes before the signature.
        Stream.SetPosition(start + 4);
        ReadExact(Stream, signature, SignatureSize);
        if (!IsGifSignature(signature))
            throw GIFException(GIFMessages::InvalidSignature);
    }

    uint8_t screen[TGIFScreenRecord::Size];
    ReadExact(Stream, screen, sizeof screen);
    screen_.Decode(screen);

    if (screen_.Packed & 0x80) {
        // Bits 0-2 hold n, and the table has 2 << n entries; for example, n = 3 gives 16 entries
        // and n = 7 gives 256.
        const int count = 2 << (screen_.Packed & 7);
        if (count < 2 || count > TGIFColorMap::MaxEntries)
            throw GIFException(GIFMessages::InvalidScreenColors);
        globalTable_.ReadEntries(Stream, count);
    } else {
        globalTable_.EmptyTable();
    }
}

void TGIFHeader::SaveToStream(TStream& Stream) {
    // An image whose frames need no revision (revNone, as with no frames) cannot be saved.
    const TGIFRevision revision = OwnerImage() ? OwnerImage()->Revision() : revNone;
    if (revision == revNone)
        throw GIFException(GIFMessages::UnsupportedVersion);
    RefreshScreenPacked();

    uint8_t bytes[SignatureSize + TGIFScreenRecord::Size];
    // The signature comes from the computed revision, not from the one that was read.
    std::memcpy(bytes, revision == rev87a ? "GIF87a" : "GIF89a", SignatureSize);
    screen_.Encode(bytes + SignatureSize);
    Stream.WriteBuffer(bytes, sizeof bytes);
    // The table is written only when the recomputed packed byte announces it, that is, when the
    // global table is not empty.
    if (screen_.Packed & 0x80)
        globalTable_.WriteEntries(Stream);
}

void TGIFHeader::Assign(const TPersistent& Source) {
    if (const auto* header = dynamic_cast<const TGIFHeader*>(&Source)) {
        // Assigning a header to itself changes nothing.
        if (header != this) {
            globalTable_.Assign(header->globalTable_);
            screen_ = header->screen_;
        }
        return;
    }
    if (const auto* table = dynamic_cast<const TGIFColorMap*>(&Source)) {
        // From a colour table, the screen record goes back to all zeros and the table becomes the
        // global one.
        ResetHeader();
        globalTable_.Assign(*table);
        return;
    }
    TGIFItem::Assign(Source);
}
