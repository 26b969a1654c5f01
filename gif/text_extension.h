// The plain text extension: a text grid drawn over the picture, kept as read.
#pragma once

#include <array>

#include "gif/codec/block_codes.h"
#include "gif/codec/stream_io.h"
#include "gif/extension.h"

class TGIFTextExtension : public TGIFExtension {
public:
    static const TGIFExtensionClass Class;
    static constexpr uint8_t Label = GIFBlock::PlainTextLabel;

    using TGIFExtension::TGIFExtension;
    const TGIFExtensionClass& ExtensionClass() const override { return Class; }

    // Block size, grid left, top, width, height (2 bytes each), cell width, cell height,
    // foreground and background index.
    std::array<uint8_t, 13>& TextRecord() { return record_; }
    const std::array<uint8_t, 13>& TextRecord() const { return record_; }
    TStringList& TextLines() { return lines_; }
    const TStringList& TextLines() const { return lines_; }

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;

private:
    std::array<uint8_t, 13> record_ = {12};
    TStringList lines_;
};
