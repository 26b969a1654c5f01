/*
 * Describes the comment kind, which never refines itself, and reads or writes its block as
 * introducer and label, then one sub-block per line.
 */
#include "gif/comment_extension.h"

const TGIFExtensionClass TGIFCommentExtension::Class = {
    "TGIFCommentExtension",
    Label,
    &TGIFExtension::ResolveSelf,
    [](TGIFSubImage& Frame) -> std::unique_ptr<TGIFExtension> {
        return std::make_unique<TGIFCommentExtension>(Frame);
    },
};

void TGIFCommentExtension::LoadFromStream(TStream& Stream) {
    ReadCommonPart(Stream);
    ReadLinesFromSubBlocks(Stream, lines_);
}

void TGIFCommentExtension::SaveToStream(TStream& Stream) {
    WriteCommonPart(Stream);
    WriteLinesAsSubBlocks(Stream, lines_);
}
