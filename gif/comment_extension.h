// The comment extension: free text, one string per data sub-block.
#pragma once

#include "gif/codec/block_codes.h"
#include "gif/codec/stream_io.h"
#include "gif/extension.h"

class TGIFCommentExtension : public TGIFExtension {
public:
    static const TGIFExtensionClass Class;
    static constexpr uint8_t Label = GIFBlock::CommentLabel;

    using TGIFExtension::TGIFExtension;
    const TGIFExtensionClass& ExtensionClass() const override { return Class; }

    // One string per sub-block, each cut at its first zero byte.
    TStringList& CommentLines() { return lines_; }
    const TStringList& CommentLines() const { return lines_; }

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;

private:
    TStringList lines_;
};
