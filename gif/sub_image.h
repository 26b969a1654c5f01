// One frame of a GIF: its extensions, image descriptor, local colour table and pixel indices.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/codec/block_codes.h"
#include "gif/color_map.h"
#include "gif/extension.h"
#include "gif/gif_item.h"
#include "platform/palette.h"
#include "platform/progress.h"

class TBitmap;
class TCanvas;
class TGIFGraphicControlExtension;

// The 10-byte image descriptor, kept as read.
struct TGIFFrameRecord {
    static constexpr uint8_t ImageSeparator = GIFBlock::ImageSeparator;

    // Whatever byte introduced the descriptor on load; Encode writes ImageSeparator.
    uint8_t Separator = ImageSeparator;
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
    // A plain rendering shares these bytes instead of copying them (see RenderedBitmap), so the
    // writable accessors (PixelData, PixelRow) first give the frame a copy of its own while
    // anything else still holds them: a bitmap keeps showing what it was made from. A pointer
    // for writing is therefore fetched again after a rendering.
    //
    // With KeepFramesPacked the frame may hold its indices packed (as the LZW data they were read
    // from) and unpacks them on the first access; writing to them drops the packed copy, which no
    // longer matches.
    uint8_t* PixelData();
    const uint8_t* PixelData() const;
    int64_t PixelDataSize() const { return pixelDataSize_; }

    // Packed indices (KeepFramesPacked). Data is the frame's LZW data from its minimum code size
    // byte to its block terminator; Fill the index the pixels it leaves undecoded keep. The
    // frame keeps its unpacked indices too until the image packs it again (UnpackedFrames).
    void KeepPackedPixels(std::vector<uint8_t> Data, uint8_t Fill);
    bool HasPackedPixels() const { return packed_ != nullptr; }
    // Whether the indices are unpacked now (or were never packed).
    bool PixelsUnpacked() const { return pixels_ != nullptr; }
    // Bytes of the packed copy; 0 without one.
    int64_t PackedPixelSize() const;
    // Frees the unpacked indices and what was rendered from them, when a packed copy can bring
    // them back.
    void PackPixels();
    void UnpackPixels() const;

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
    // The transparent index when the frame declares one, else -1.
    int TransparentIndex() const;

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
    // Called by the local table after every change of its content: the frame's palette is
    // dropped, and the bitmap with it when it was made with another palette.
    void LocalTableChanged();

    // Rendering (frame_renderer.cpp): the frame as an 8-bit bitmap with its palette and a mask
    // of its transparent pixels, made on first use and kept until their source changes. A plain
    // (not dithered) bitmap is made over the frame's own indices, rows PixelData's width apart,
    // and holds them alive; Qt copies them into the bitmap's own rows before anything writes to
    // the bitmap.
    TBitmap* RenderedBitmap() const { return renderedBitmap_.get(); }
    // 1 bit per pixel, bit 1 = transparent; only when some pixel really is transparent.
    TBitmap* FrameMask() const { return frameMask_.get(); }
    bool MaskPending() const { return maskPending_; }
    const TPaletteHandle& CachedPalette() const { return cachedPalette_; }

    // RenderedBitmap, rendered first when missing; null for an empty frame.
    TBitmap* GetFrameBitmap();
    // The palette to draw the frame with.
    TPaletteHandle FramePalette();
    void ReplaceFramePalette(TPaletteHandle Palette);
    // Renders again when the mask is still to be built; whether there is a mask.
    bool HasMask();
    void DropFrameBitmap();
    // Also marks the mask to be built by the next rendering.
    void DropFrameMask();
    // Replaces the bitmap with a new, empty one.
    void NewFrameBitmap();

    // Drawing (frame_drawing.cpp). Without tiling the frame is scaled into Rect at its place on
    // the logical screen; with tiling it is repeated at its natural size across Rect.
    void DrawFrame(TCanvas& Canvas, const TRect& Rect, bool Transparent, bool Tile);
    // The frame stretched into Rect (or tiled across it), through its mask when Transparent.
    void StretchFrame(TCanvas& Canvas, const TRect& Rect, bool Transparent, bool Tile);
    // Where the frame lands when the logical screen is scaled into Rect.
    TRect ScaleFrameRect(const TRect& Rect) const;

    // Copying (frame_import.cpp): from another frame, a bitmap, any other picture or a picture
    // holder.
    void Assign(const TPersistent& Source) override;

    // Recomputes the packed byte of the descriptor for writing.
    void RefreshImagePacked();

    TGIFRevision RequiredRevision() const override;
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    std::string ClassName() const override { return "TGIFSubImage"; }

protected:
    // A bitmap receives a copy of GetFrameBitmap().
    void AssignTo(TPersistent& Dest) const override;

private:
    void RenderPlain(TBitmap& Bitmap);
    void RenderDithered(TBitmap& Bitmap);
    void CopyFrame(TGIFSubImage& Source);
    void ImportBitmap(const TBitmap& Source);
    void ImportGraphic(class TGraphic& Source);
    void MarkTransparentPixels(TBitmap& Mask);

    // Pixel bytes allocated and reserved in the image's pixel budget.
    void ReleasePixelBudget();
    // Copies the indices into a buffer of the frame's own when a bitmap shares them.
    void UnsharePixels();

    void DropPackedPixels();
    // Moves the frame to the most recently used end of its image's unpacked frames.
    void NoteUnpackedUse() const;

    struct TPackedPixels {
        std::vector<uint8_t> Data;
        uint8_t Fill = 0;
        // As the data was decoded: a later change of the descriptor must not change what the
        // same bytes unpack to.
        uint16_t Width = 0;
        uint16_t Height = 0;
        bool Interlaced = false;
    };

    // Shared with the plain renderings made from it (see PixelData). Unpacking fills it in from
    // const accessors, which is why it is mutable.
    mutable std::shared_ptr<uint8_t[]> pixels_;
    // Written only while the frame is loaded or changed, never while it is played: a painter
    // thread asks IsEmptyFrame, which looks at pixels_ only for a frame without a packed copy.
    std::unique_ptr<TPackedPixels> packed_;
    int64_t pixelDataSize_ = 0;
    TGIFLocalColorMap localTable_;
    TGIFFrameRecord record_;
    TGIFExtensionList extensions_;
    bool hasTransparency_ = false;
    TGIFGraphicControlExtension* controlBlock_ = nullptr;

    std::unique_ptr<TBitmap> renderedBitmap_;
    std::unique_ptr<TBitmap> frameMask_;
    bool maskPending_ = true;
    TPaletteHandle cachedPalette_;
};

// Reads the frame's LZW image data (stream at the minimum code size byte) into its pixels:
// allocates them, fills them with the transparent index (or 0) and decodes.
void DecodeFramePixels(TGIFSubImage& Frame, TStream& Stream);
