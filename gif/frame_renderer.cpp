// Frame rendering: a frame's colour indices become an 8-bit bitmap with the frame's palette (or
// dithered to the 216-colour cube), and its transparent pixels a 1-bit mask, in one pass. Both
// are kept in the frame until their source changes. A plain bitmap holds exactly the frame's
// indices, so it is made over the frame's own buffer rather than over a copy of it.
#include <cstring>
#include <vector>

#include "gif/color/color_lookup.h"
#include "gif/color/cube_palette.h"
#include "gif/color/dib_writer.h"
#include "gif/color/ditherers.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/progress_scope.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/mul_div.h"

namespace {

const char* const RenderingText = "Rendering...";
// Above this many pixels the new bitmap is set to 1 bit per pixel before it is filled, so that
// no large intermediate image is made.
constexpr int64_t LargeFramePixels = 500000;
// Progress is reported on every 32nd row.
constexpr int ProgressRowMask = 31;

// The mask being built: rows aligned to 16 bits, one bit per pixel, most significant first,
// bit 1 = transparent.
class TMaskBuffer {
public:
    TMaskBuffer(int Width, int Height)
        : stride_((Width + 15) / 16 * 2), bits_(static_cast<size_t>(stride_) * Height, 0) {}

    void Set(int X, int Y) {
        bits_[static_cast<size_t>(Y) * stride_ + (X >> 3)] |= static_cast<uint8_t>(0x80 >> (X & 7));
        any_ = true;
    }
    bool Any() const { return any_; }
    const uint8_t* Bits() const { return bits_.data(); }

private:
    int stride_;
    std::vector<uint8_t> bits_;
    bool any_ = false;
};

// The mask a rendering builds, or none: only when it is pending, the frame declares
// transparency, it has a transparent index and no mask exists yet. The pending flag is cleared
// either way.
std::unique_ptr<TMaskBuffer> TakeMaskBuffer(bool& MaskPending, bool HasTransparency, bool HasMask,
                                            int Transparent, int Width, int Height) {
    const bool wanted = MaskPending && HasTransparency;
    MaskPending = false;
    if (!wanted || HasMask || Transparent < 0)
        return nullptr;
    return std::make_unique<TMaskBuffer>(Width, Height);
}

// The 256 colours a device-independent 8-bit image of Palette has: the palette's entries, then
// black.
QList<QRgb> IndexedColors(const TPaletteHandle& Palette) {
    QList<QRgb> colors(256, qRgb(0, 0, 0));
    TPaletteEntry entries[256];
    const int count = GetPaletteEntries(Palette, 0, 256, entries);
    for (int i = 0; i < count; ++i)
        colors[i] = qRgb(entries[i].Red, entries[i].Green, entries[i].Blue);
    return colors;
}

// An 8-bit image over Rows (Width bytes apart) that holds them alive. The data is given to Qt as
// read-only: whatever asks the image for writable rows gets a copy, never the frame's bytes.
// Qt takes any row distance of at least the width here; only the constructor without one wants
// rows aligned to 32 bits.
QImage ImageOverRows(std::shared_ptr<uint8_t[]> Rows, int Width, int Height) {
    using THolder = std::shared_ptr<uint8_t[]>;
    auto holder = std::make_unique<THolder>(std::move(Rows));
    const uint8_t* rows = holder->get();
    QImage image(
        rows, Width, Height, Width, QImage::Format_Indexed8,
        [](void* Holder) { delete static_cast<THolder*>(Holder); }, holder.get());
    if (image.isNull())
        throw EOutOfResources("Out of system resources");
    static_cast<void>(holder.release()); // the image's now: freed with its last copy
    return image;
}

} // namespace

int TGIFSubImage::TransparentIndex() const {
    return hasTransparency_ && controlBlock_ ? controlBlock_->TransparentEntry() : -1;
}

void TGIFSubImage::LocalTableChanged() {
    ReplaceFramePalette(nullptr);
}

TBitmap* TGIFSubImage::GetFrameBitmap() {
    if (renderedBitmap_ || IsEmptyFrame()) {
        NoteUnpackedUse();
        return renderedBitmap_.get();
    }
    UnpackPixels();
    TGIFImage* image = OwnerImage();
    TProgressScope progress(image, this, RenderingText, false);
    const bool maskWasPending = maskPending_;
    try {
        auto bitmap = std::make_unique<TBitmap>();
        if (image && image->ShouldDither())
            RenderDithered(*bitmap);
        else
            RenderPlain(*bitmap);
        renderedBitmap_ = std::move(bitmap);
    } catch (const EAbort&) {
        // A silent abort (from a progress handler): the caller gets what was made, which is
        // no bitmap; the mask is still to be built.
        maskPending_ = maskWasPending;
    } catch (...) {
        renderedBitmap_.reset();
        maskPending_ = maskWasPending;
        progress.End(0, image && image->PaletteModified());
        throw;
    }
    const bool paletteModified = image && image->PaletteModified();
    progress.End(100, paletteModified);
    if (paletteModified)
        image->Changed(this);
    return renderedBitmap_.get();
}

void TGIFSubImage::RenderPlain(TBitmap& Bitmap) {
    const int width = Width();
    const int height = Height();
    const TPaletteHandle palette = FramePalette();
    // Held from here on: a progress handler that changes the frame's indices gives the frame
    // new ones, and this bitmap and its mask stay those of the indices read.
    const std::shared_ptr<uint8_t[]> rows = pixels_;

    const int transparent = TransparentIndex();
    const std::unique_ptr<TMaskBuffer> mask = TakeMaskBuffer(
        maskPending_, hasTransparency_, frameMask_ != nullptr, transparent, width, height);

    TGIFImage* image = OwnerImage();
    const uint8_t* source = rows.get();
    for (int y = 0; y < height; ++y, source += width) {
        if (image && (y & ProgressRowMask) == 0)
            image->ReportProgress(this, psRunning, static_cast<uint8_t>(MulDiv(y, 100, height)),
                                  false, RenderingText);
        if (mask) {
            const auto key = static_cast<uint8_t>(transparent);
            for (const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(source, key, width));
                 hit; hit = static_cast<const uint8_t*>(
                          std::memchr(hit + 1, key, static_cast<size_t>(source + width - hit - 1))))
                mask->Set(static_cast<int>(hit - source), y);
        }
    }
    // The colours and palette the device-independent image would have had: its table of 256.
    const QList<QRgb> colors = IndexedColors(palette);
    QImage indexed = ImageOverRows(rows, width, height);
    indexed.setColorTable(colors);
    Bitmap.SetImage(std::move(indexed), pf8bit, CreatePaletteFromColors(colors));
    if (mask && mask->Any())
        frameMask_ = CreateMonoBitmap(width, height, mask->Bits());
}

void TGIFSubImage::RenderDithered(TBitmap& Bitmap) {
    const int width = Width();
    const int height = Height();
    if (static_cast<int64_t>(width) * height > LargeFramePixels)
        Bitmap.SetPixelFormat(pf1bit);
    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer<TNetscapeColorLookup> ditherer(lookup, width);
    TDIBWriter writer(Bitmap, FramePalette(), height, static_cast<uint32_t>(width), pf8bit);

    const int transparent = TransparentIndex();
    const std::unique_ptr<TMaskBuffer> mask = TakeMaskBuffer(
        maskPending_, hasTransparency_, frameMask_ != nullptr, transparent, width, height);

    // The colour of every index, looked up once. An index outside the table is reported once
    // and takes entry 0, as a single lookup would; an empty table raises at its first use.
    TGIFColorMap& table = ActiveTable();
    uint8_t colors[256][3] = {};
    const int entries = table.EntryCount();
    if (entries > 0) // an empty table has no entry data at all
        std::memcpy(colors, table.EntryData(), static_cast<size_t>(entries) * 3);
    bool reported = false;
    auto colorOf = [&](uint8_t Index) -> const uint8_t* {
        if (Index >= entries && !reported) {
            table.ColorAt(Index);
            reported = true;
        }
        return colors[Index < entries ? Index : 0];
    };

    // Transparent pixels keep the cube's neighbour of the transparent colour; the mask hides
    // them when drawn through it.
    uint8_t fill = 0;
    if (transparent >= 0) {
        const uint8_t* key = colorOf(static_cast<uint8_t>(transparent));
        fill =
            static_cast<uint8_t>(MulDiv(36, key[0], 51) + MulDiv(6, key[1], 51) + key[2] / 51 + 1);
    }

    TGIFImage* image = OwnerImage();
    for (int y = 0; y < height; ++y) {
        if (image && (y & ProgressRowMask) == 0)
            image->ReportProgress(this, psRunning, static_cast<uint8_t>(MulDiv(y, 100, height)),
                                  false, RenderingText);
        const uint8_t* source = pixels_.get() + static_cast<int64_t>(y) * width;
        uint8_t* target = writer.RowAddress(y);
        if (transparent >= 0)
            std::memset(target, fill, static_cast<size_t>(width));
        // Serpentine: left to right on even rows, right to left on odd rows.
        const int step = (y & 1) ? -1 : 1;
        for (int i = 0, x = step > 0 ? 0 : width - 1; i < width; ++i, x += step) {
            const uint8_t index = source[x];
            if (static_cast<int>(index) == transparent) {
                ditherer.SkipPixel();
                if (mask)
                    mask->Set(x, y);
                continue;
            }
            const uint8_t* color = colorOf(index);
            target[x] = ditherer.DitherPixel(color[0], color[1], color[2]);
        }
        ditherer.NextRow();
    }
    writer.Commit();
    if (mask && mask->Any())
        frameMask_ = CreateMonoBitmap(width, height, mask->Bits());
}

TPaletteHandle TGIFSubImage::FramePalette() {
    if (renderedBitmap_ && renderedBitmap_->PaletteHandle())
        return renderedBitmap_->PaletteHandle();
    if (cachedPalette_)
        return cachedPalette_;
    TGIFImage* image = OwnerImage();
    if (image && image->ShouldDither()) {
        cachedPalette_ = MakeCubePalette();
        return cachedPalette_;
    }
    if (localTable_.EntryCount() == 0)
        return image ? image->GetPalette() : nullptr;
    cachedPalette_ = localTable_.MakePaletteHandle();
    return cachedPalette_;
}

void TGIFSubImage::ReplaceFramePalette(TPaletteHandle Palette) {
    if (Palette == cachedPalette_)
        return;
    cachedPalette_ = std::move(Palette);
    if (renderedBitmap_ && renderedBitmap_->PaletteHandle() != cachedPalette_) {
        DropFrameBitmap();
        if (TGIFImage* image = OwnerImage()) {
            image->SetPaletteModified(true);
            image->Changed(this);
        }
    }
}

bool TGIFSubImage::HasMask() {
    if (maskPending_ && hasTransparency_) {
        DropFrameBitmap();
        GetFrameBitmap();
    }
    return frameMask_ != nullptr;
}

void TGIFSubImage::DropFrameBitmap() {
    renderedBitmap_.reset();
}

void TGIFSubImage::DropFrameMask() {
    frameMask_.reset();
    maskPending_ = true;
}

void TGIFSubImage::NewFrameBitmap() {
    renderedBitmap_ = std::make_unique<TBitmap>();
}
