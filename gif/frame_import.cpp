// Copying into a frame: from another frame, or importing a platform picture (its pixels become
// the frame's indices and colour table; a bitmap's transparent colour or a picture's transparent
// parts become the frame's transparent index).
#include <array>
#include <cstring>
#include <utility>

#include "gif/color/dib_writer.h"
#include "gif/color/reduce_colors.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/progress_scope.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/exceptions.h"
#include "platform/mul_div.h"
#include "platform/picture.h"
#include "platform/stream.h"

namespace {

const char* const ConvertingText = "Converting...";
// Progress is reported on rows whose index has its low five bits clear: rows 0, 32, 64 and so on.
constexpr int ProgressRowMask = 31;

// The pixels of a true-colour bitmap in at most 256 colours, as the image's reduction settings
// ask. Without reduction (method 0, also for a frame without an image) the copy keeps every
// colour; the import then fails with "Color table overflow" when there are more than 256. No
// palette is passed, so the given-palette method has no colours and gives an empty bitmap.
std::unique_ptr<TBitmap> ReduceForFrame(const TBitmap& Source, const TGIFImage* Image) {
    // Without an image the copy is made without reduction, at 8 bits.
    if (!Image)
        return ReduceColors(Source, redNone, ditherNearest, nullptr, 8);
    return ReduceColors(Source, static_cast<TReductionMethod>(Image->ReductionMethod()),
                        static_cast<TDitherKind>(Image->DitherKind()), nullptr,
                        Image->ReductionBitCount());
}

// The most recently entered colours of a 24-bit import, searched from the newest before the
// colour table is searched.
class TRecentColors {
public:
    // Walks back from the newest slot over the held entries; with newest 1, the fourth one looked
    // at (i = 3) is slot (1 - 3 + 8) % 8 = 6. Gives -1 on a miss.
    int Find(TColor Color) const {
        for (int i = 0; i < count_; ++i) {
            const Entry& entry = entries_[(newest_ - i + Size) % Size];
            if (entry.color == Color)
                return entry.index;
        }
        return -1;
    }
    // Advances first, so the first entry lands in slot 0; once eight are held, the oldest is
    // overwritten.
    void Add(TColor Color, int Index) {
        newest_ = (newest_ + 1) % Size;
        entries_[newest_] = {Color, Index};
        if (count_ < Size)
            ++count_;
    }

private:
    static constexpr int Size = 8;
    struct Entry {
        TColor color = 0;
        int index = 0;
    };
    std::array<Entry, Size> entries_{};
    int newest_ = Size - 1;
    int count_ = 0;
};

} // namespace

// Tried in order: itself (nothing), another frame (copied), a non-empty bitmap (imported), a
// picture (its graphic, through this dispatch again), any other non-empty graphic (imported
// through a 24-bit bitmap); an empty bitmap, a picture without a graphic and everything else go to
// the base class.
void TGIFSubImage::Assign(const TPersistent& Source) {
    if (&Source == this)
        return;
    if (const auto* frame = dynamic_cast<const TGIFSubImage*>(&Source)) {
        CopyFrame(const_cast<TGIFSubImage&>(*frame));
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&Source); bitmap && !bitmap->Empty()) {
        ImportBitmap(*bitmap);
        return;
    }
    if (const auto* picture = dynamic_cast<const TPicture*>(&Source)) {
        if (picture->Graphic()) {
            Assign(*picture->Graphic());
            return;
        }
    } else if (const auto* graphic = dynamic_cast<const TGraphic*>(&Source);
               graphic && !dynamic_cast<const TBitmap*>(graphic) && !graphic->Empty()) {
        ImportGraphic(const_cast<TGraphic&>(*graphic));
        return;
    }
    TGIFItem::Assign(Source);
}

void TGIFSubImage::AssignTo(TPersistent& Dest) const {
    // A bitmap receives the rendered frame, or is sized to 0 by 0 when none can be rendered; other
    // targets go to the base class.
    if (auto* bitmap = dynamic_cast<TBitmap*>(&Dest)) {
        TBitmap* rendered = const_cast<TGIFSubImage*>(this)->GetFrameBitmap();
        if (rendered)
            bitmap->Assign(*rendered);
        else
            bitmap->SetSize(0, 0);
        return;
    }
    TGIFItem::AssignTo(Dest);
}

void TGIFSubImage::CopyFrame(TGIFSubImage& Source) {
    // The frame is reset first, so copying an empty frame leaves this one empty.
    ResetFrame();
    if (Source.IsEmptyFrame())
        return;
    SetFrameBounds(Source.Left(), Source.Top(), Source.Width(), Source.Height());
    record_.Packed = Source.record_.Packed;
    hasTransparency_ = Source.hasTransparency_;
    std::memcpy(pixels_.get(), std::as_const(Source).PixelData(),
                static_cast<size_t>(pixelDataSize_));
    localTable_.Assign(Source.localTable_);
    // Written out and read back, the extensions become new objects of this frame.
    TMemoryStream stream;
    Source.extensions_.SaveToStream(stream);
    stream.SetPosition(0);
    extensions_.LoadFromStream(stream, *this);
    // A rendered bitmap is copied only when the source has one; otherwise this frame keeps
    // whatever the reset left.
    if (Source.renderedBitmap_) {
        renderedBitmap_ = std::make_unique<TBitmap>();
        renderedBitmap_->Assign(*Source.renderedBitmap_);
    }
}

void TGIFSubImage::ImportBitmap(const TBitmap& Source) {
    ResetFrame();
    // Table changes during the import must not drop the bitmap being read.
    ReplaceFramePalette(nullptr);
    // The frame keeps its own place and takes the source's size.
    SetFrameBounds(Left(), Top(), Source.Width(), Source.Height());
    const TPixelFormat sourceFormat = Source.PixelFormat();
    // Palettised sources are copied as they are; others are reduced to at most 256 colours first.
    const bool palettised =
        sourceFormat == pf1bit || sourceFormat == pf4bit || sourceFormat == pf8bit;
    if (palettised) {
        renderedBitmap_ = std::make_unique<TBitmap>();
        renderedBitmap_->Assign(Source);
    } else {
        renderedBitmap_ = ReduceForFrame(Source, OwnerImage());
    }
    TBitmap& bitmap = *renderedBitmap_;
    RequirePixels();

    TProgressScope progress(OwnerImage(), this, ConvertingText, false);
    const TPixelFormat format = bitmap.PixelFormat();
    // A reduced bitmap that is still true colour, as with no reduction, is read as 24-bit.
    const TPixelFormat readFormat =
        format == pf1bit || format == pf4bit || format == pf8bit ? format : pf24bit;
    TDIBReader reader(bitmap, readFormat);
    // The table comes from the DIB's colour table for an 8-bit DIB and from the palette for other
    // palettised formats; for 24-bit it starts empty and grows as colours are met.
    if (readFormat == pf8bit && bitmap.HandleType() == bmDIB)
        localTable_.LoadFromDIBTable(bitmap.Canvas());
    else if (readFormat != pf24bit)
        localTable_.LoadFromPaletteHandle(bitmap.PaletteHandle());

    const int width = Width();
    const int height = Height();
    TRecentColors recent;
    for (int y = 0; y < height; ++y) {
        // Percent done is row over height: row 32 of 128 reports 25.
        if ((y & ProgressRowMask) == 0)
            progress.Running(static_cast<uint8_t>(MulDiv(y, 100, height)));
        const uint8_t* row = reader.RowAddress(y);
        // The offset is taken in 64 bits so that row times width cannot overflow int.
        uint8_t* target = PixelData() + static_cast<int64_t>(y) * width;
        switch (readFormat) {
        case pf8bit:
            std::memcpy(target, row, static_cast<size_t>(width));
            break;
        case pf4bit:
            // Two pixels per byte, high nibble first: a byte 0xA3 gives 10, then 3.
            for (int x = 0; x < width; ++x)
                target[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
            break;
        case pf1bit:
            // Eight pixels per byte, highest bit first: a byte 0x80 gives 1, then seven 0s.
            for (int x = 0; x < width; ++x)
                target[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        default:
            for (int x = 0; x < width; ++x, row += 3) {
                // Rows hold blue, green, red.
                const TColor color = RGBToColor(row[2], row[1], row[0]);
                // Runs of the same colour are answered from the recent colours without a table
                // search; an answer from the table is remembered.
                int index = recent.Find(color);
                if (index < 0) {
                    index = localTable_.FindOrAddColor(color);
                    recent.Add(color, index);
                }
                target[x] = static_cast<uint8_t>(index);
            }
            break;
        }
    }
    // Transparency is judged on the caller's bitmap, not on the reduced copy.
    if (Source.Transparent()) {
        std::unique_ptr<TBitmap> mask = Source.CreateTransparencyMask();
        MarkTransparentPixels(*mask);
    }
    progress.End(100, false);
}

void TGIFSubImage::ImportGraphic(TGraphic& Source) {
    const int width = Source.Width();
    const int height = Source.Height();
    TBitmap bitmap(width, height, pf24bit);
    // On a conversion failure the picture is drawn over white instead, so its transparent parts
    // turn white before the mask step below.
    try {
        bitmap.Assign(Source);
        bitmap.SetPixelFormat(pf24bit);
    } catch (const EConvertError&) {
        // The platform cannot convert it: draw it.
        bitmap.SetSize(width, height);
        bitmap.Canvas().Brush().Color = clWhite;
        bitmap.Canvas().FillRect({0, 0, width, height});
        bitmap.Canvas().StretchDraw({0, 0, width, height}, Source);
    }
    ImportBitmap(bitmap);
    if (!Source.Transparent())
        return;
    // What shows through a transparent picture differs between a white and a black
    // background; those pixels become transparent.
    TBitmap onWhite(width, height, pf24bit);
    TBitmap onBlack(width, height, pf24bit);
    onWhite.Canvas().Brush().Color = clWhite;
    onWhite.Canvas().FillRect({0, 0, width, height});
    onBlack.Canvas().Brush().Color = clBlack;
    onBlack.Canvas().FillRect({0, 0, width, height});
    onWhite.Canvas().StretchDraw({0, 0, width, height}, Source);
    onBlack.Canvas().StretchDraw({0, 0, width, height}, Source);
    TBitmap mask(width, height, pf8bit);
    for (int y = 0; y < height; ++y) {
        const uint8_t* white = onWhite.ScanLine(y);
        const uint8_t* black = onBlack.ScanLine(y);
        uint8_t* out = mask.ScanLine(y);
        // A mask byte is 1 where the two renderings differ: a fully transparent pixel shows white
        // on one and black on the other, while an opaque pixel matches on both.
        for (int x = 0; x < width; ++x)
            out[x] = std::memcmp(white + 3 * x, black + 3 * x, 3) != 0;
    }
    MarkTransparentPixels(mask);
}

void TGIFSubImage::MarkTransparentPixels(TBitmap& Mask) {
    localTable_.OptimizeTable();
    const int count = localTable_.EntryCount();
    // With no entries, or with 256 and no free index, after the optimization, no transparent entry
    // is added.
    if (count < 1 || count > 255)
        return;
    // The index of this extra entry is what marks a pixel transparent.
    const int extra = localTable_.AddColor(RGBToColor(0, 0, 0));
    TDIBReader reader(Mask, pf8bit);
    bool any = false;
    const int width = Width();
    uint8_t* pixels = PixelData();
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* row = reader.RowAddress(y);
        uint8_t* target = pixels + static_cast<int64_t>(y) * width;
        for (int x = 0; x < width; ++x)
            if (row[x] != 0) {
                target[x] = static_cast<uint8_t>(extra);
                any = true;
            }
    }
    // When no mask byte was set, the extra entry is removed and no control block is made.
    if (!any) {
        localTable_.DeleteEntry(extra);
        return;
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(*this);
    // The reference is taken before the move empties the pointer; the list owns the block from
    // then on.
    TGIFGraphicControlExtension& block = *control;
    extensions_.AppendItem(std::move(control));
    block.SetTransparentEntry(extra);
    block.SetTransparencyOn(true);
}
