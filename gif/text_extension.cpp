/*
 * Registers the plain text extension's class record, whose factory makes one for a frame, and
 * reads and writes the common extension part, then the fixed 13-byte record, then the text lines,
 * always in that order.
 */
#include "gif/text_extension.h"

#include "platform/stream.h"

const TGIFExtensionClass TGIFTextExtension::Class = {
    "TGIFTextExtension",
    Label,
    &TGIFExtension::ResolveSelf,
    [](TGIFSubImage& Frame) -> std::unique_ptr<TGIFExtension> {
        return std::make_unique<TGIFTextExtension>(Frame);
    },
};

void TGIFTextExtension::LoadFromStream(TStream& Stream) {
    ReadCommonPart(Stream);
    ReadExact(Stream, record_.data(), static_cast<int64_t>(record_.size()));
    ReadLinesFromSubBlocks(Stream, lines_);
}

void TGIFTextExtension::SaveToStream(TStream& Stream) {
    WriteCommonPart(Stream);
    Stream.WriteBuffer(record_.data(), static_cast<int64_t>(record_.size()));
    WriteLinesAsSubBlocks(Stream, lines_);
}
