// One frame of a GIF: its extensions, image descriptor, local colour table and pixel indices.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/color_map.h"
#include "gif/extension.h"
#include "gif/gif_item.h"
#include "platform/progress.h"

class TGIFGraphicControlExtension;

// The 10-byte image descriptor, kept as read.
struct TGIFFrameRecord {
    uint8_t Separator = 0x2C; // whatever byte introduced the descriptor on load
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Packed = 0; // bit 7 local table, bit 6 interlace, bit 5 sort, bits 0-2 table size

    static constexpr int Size = 10;
    void Decode(const uint8_t* Bytes);
    void Encode(uint8_t* Bytes) const;
};

class TGIFSubImage : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFImage* OwnerImage);
    // Unlinks itself from the image's frame list.
    ~TGIFSubImage() override;

    // Colour indices, one byte per pixel, rows top to bottom, de-interlaced; null when empty.
    uint8_t* PixelData() { return pixels_.get(); }
    const uint8_t* PixelData() const { return pixels_.get(); }
    int64_t PixelDataSize() const { return pixelDataSize_; }

    TGIFLocalColorMap& LocalTable() { return localTable_; }
    const TGIFLocalColorMap& LocalTable() const { return localTable_; }
    TGIFFrameRecord& FrameRecord() { return record_; }
    const TGIFFrameRecord& FrameRecord() const { return record_; }
    TGIFExtensionList& FrameExtensions() { return extensions_; }
    const TGIFExtensionList& FrameExtensions() const { return extensions_; }

    bool HasTransparency() const { return hasTransparency_; }
    void SetHasTransparency(bool Value) { hasTransparency_ = Value; }
    // The first graphic control extension made for this frame; owned by the extension list.
    TGIFGraphicControlExtension* ControlBlock() const { return controlBlock_; }
    void SetControlBlock(TGIFGraphicControlExtension* Block) { controlBlock_ = Block; }

    int Left() const { return record_.Left; }
    int Top() const { return record_.Top; }
    int Width() const { return record_.Width; }
    int Height() const { return record_.Height; }
    bool InterlaceFlag() const { return record_.Packed & 0x40; }
    TRect FrameBounds() const;

    void SetFrameBounds(int Left, int Top, int Width, int Height);
    void SetLeft(int Value) { SetFrameBounds(Value, Top(), Width(), Height()); }
    void SetTop(int Value) { SetFrameBounds(Left(), Value, Width(), Height()); }
    void SetWidth(int Value) { SetFrameBounds(Left(), Top(), Value, Height()); }
    void SetHeight(int Value) { SetFrameBounds(Left(), Top(), Width(), Value); }

    // The local table when it has entries, else the global one when that has entries, else the
    // (empty) local table.
    const TGIFColorMap& ActiveTable() const;
    TGIFColorMap& ActiveTable();

    bool IsEmptyFrame() const;
    // Replaces the buffer with width x height zero bytes (none when that is 0).
    void AllocatePixels();
    void FreePixels();
    // Allocates when there is no buffer; raises "Image is empty" when there is still none.
    void RequirePixels();
    uint8_t* PixelRow(int Y);
    uint8_t PixelAt(int X, int Y);

    void ResetFrame();
    // Called by the local table after every change of its content.
    void LocalTableChanged() {}

    TGIFRevision RequiredRevision() const override;
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    std::string ClassName() const override { return "TGIFSubImage"; }

private:
    // Pixel bytes allocated and reserved in the image's pixel budget.
    void ReleasePixelBudget();

    std::unique_ptr<uint8_t[]> pixels_;
    int64_t pixelDataSize_ = 0;
    TGIFLocalColorMap localTable_;
    TGIFFrameRecord record_;
    TGIFExtensionList extensions_;
    bool hasTransparency_ = false;
    TGIFGraphicControlExtension* controlBlock_ = nullptr;
};

// Reads the frame's LZW image data (stream at the minimum code size byte) into its pixels:
// allocates them, fills them with the transparent index (or 0) and decodes.
void DecodeFramePixels(TGIFSubImage& Frame, TStream& Stream);
