/*
 * Keeps a loaded file's bytes beside the decoded picture a subclass makes of them: LoadFromStream
 * has the subclass check and decode before storing the bytes, SaveToStream writes them back, and
 * Assign copies bytes and decoded state between pictures of one kind.
 */
#include "platform/pictures/raw_bytes_graphic.h"

#include <algorithm>
#include <utility>

#include "platform/stream.h"

TRawBytesGraphic::TRawBytesGraphic() = default;
TRawBytesGraphic::~TRawBytesGraphic() = default;

void TRawBytesGraphic::CheckFileSize(int64_t Size) const {
    (void)Size;
}

void TRawBytesGraphic::LoadFromStream(TStream& Stream) {
    const int64_t size = Stream.Size() - Stream.Position();
    CheckFileSize(size);
    // A stream positioned past its end gives a negative size, read as zero bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, size)));
    Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    DecodeFile(bytes);
    // Moving cannot fail, so the bytes and the decoded picture change together.
    rawBytes_ = std::move(bytes);
    Changed(this);
}

void TRawBytesGraphic::SaveToStream(TStream& Stream) {
    Stream.WriteBuffer(rawBytes_.data(), static_cast<int64_t>(rawBytes_.size()));
}

void TRawBytesGraphic::Assign(const TPersistent& Source) {
    if (&Source == this)
        return;
    const auto* source = dynamic_cast<const TRawBytesGraphic*>(&Source);
    if (!source || !CopyDecodedFrom(*source)) {
        TGraphic::Assign(Source);
        return;
    }
    rawBytes_ = source->rawBytes_;
    Changed(this);
}
