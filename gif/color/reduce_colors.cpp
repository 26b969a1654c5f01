/*
 * Builds a palette for a chosen method, then dithers a 24-bit view of the source into a new 8-bit
 * bitmap with it. MethodEntries produces the palette entries: some are fixed, and some are
 * quantized from the picture by TColorQuantizer. ReduceColors turns the entries into a logical
 * palette and picks a colour lookup that matches the method. DitherWith fixes the ditherer type
 * before the row loop runs in DitherSource. Source and its converted copy are only read.
 */
#include "gif/color/reduce_colors.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "gif/color/color_lookup.h"
#include "gif/color/cube_palette.h"
#include "gif/color/dib_writer.h"
#include "gif/color/ditherers.h"
#include "gif/color/octree_quantizer.h"

namespace {

// A result for a picture above this many pixels starts as a 1-bit bitmap, so that no large
// intermediate image is made before it is filled.
constexpr int64_t LargePictureLimit = 500000;

// Rows of a 24-bit bitmap: blue, green, red.
constexpr TPixelLayout SourceLayout = {3, 2, 1, 0};

// The system palette's static colours: the first half at its start, the second at its end.
constexpr int SystemHalf = 10;
// With 10 colours kept at each end, 236 slots remain for quantized colours.
constexpr int OctreeSystemColors = 256 - 2 * SystemHalf;

// Greys are marked pcNoCollapse, whereas colours written by Quantize carry flags 0.
std::vector<TPaletteEntry> Grays(std::initializer_list<int> Levels) {
    std::vector<TPaletteEntry> entries;
    for (int level : Levels) {
        const auto gray = static_cast<uint8_t>(level);
        entries.push_back({gray, gray, gray, pcNoCollapse});
    }
    return entries;
}

std::vector<TPaletteEntry> GrayRamp() {
    std::vector<TPaletteEntry> entries(256);
    for (int i = 0; i < 256; ++i) {
        const auto gray = static_cast<uint8_t>(i);
        entries[i] = {gray, gray, gray, pcNoCollapse};
    }
    return entries;
}

std::vector<TPaletteEntry> EntriesOf(const TPaletteHandle& Palette) {
    // A null handle yields no entries.
    if (!Palette)
        return {};
    const auto entries = Palette->Entries();
    return {entries.begin(), entries.end()};
}

// The quantized colours of the whole picture, as palette entries from First on.
void Quantize(const TBitmap& Source, int MaxColors, std::vector<TPaletteEntry>& Entries,
              int First) {
    // The quantizer sees every pixel of every row before its table is read, so the colours reflect
    // the whole picture.
    TColorQuantizer quantizer(MaxColors);
    for (int y = 0; y < Source.Height(); ++y)
        quantizer.AddPixels(Source.ScanLine(y), Source.Width(), SourceLayout.RedOffset,
                            SourceLayout.BlueOffset);
    const std::vector<TColor> colors = quantizer.ColorTable();
    // Both bounds apply: if there are fewer quantized colours, the rest of Entries keeps its
    // earlier values, and colours that would land past the end of Entries are dropped.
    for (size_t i = 0; i < colors.size() && First + i < Entries.size(); ++i)
        Entries[First + i] = {ColorRed(colors[i]), ColorGreen(colors[i]), ColorBlue(colors[i]), 0};
}

std::vector<TPaletteEntry> MethodEntries(TReductionMethod Method, const TBitmap& Source,
                                         const TPaletteHandle& Given, int BitCount) {
    switch (Method) {
    case redSystem20:
        return EntriesOf(SystemPalette20());
    case redHalftone:
        return EntriesOf(HalftonePalette());
    case redGray4:
        return Grays({0, 128, 192, 255});
    case redMono:
        return Grays({0, 255});
    case redGray256:
        return GrayRamp();
    case redCube216:
        return EntriesOf(MakeCubePalette());
    case redOctree: {
        // BitCount is clamped to 1..8, so BitCount 4 asks for 16 colours, and 0 or 12 give 2 or
        // 256.
        std::vector<TPaletteEntry> entries(size_t{1} << std::clamp(BitCount, 1, 8));
        Quantize(Source, static_cast<int>(entries.size()), entries, 0);
        return entries;
    }
    case redOctreeSystem: {
        std::vector<TPaletteEntry> entries(256);
        const std::vector<TPaletteEntry> system = EntriesOf(SystemPalette20());
        // With a full 20-colour system palette, entries 0-9 take its first ten and 246-255 its
        // last ten; Quantize then fills entries 10-245.
        const int half = std::min<int>(SystemHalf, static_cast<int>(system.size()) / 2);
        std::copy_n(system.begin(), half, entries.begin());
        std::copy_n(system.end() - half, half, entries.end() - half);
        Quantize(Source, OctreeSystemColors, entries, SystemHalf);
        return entries;
    }
    case redGivenPalette:
        return EntriesOf(Given);
    case redNone:
        break;
    }
    return {};
}

template <template <class> class TDitherer, class TLookup>
void DitherSource(TLookup& Lookup, const TBitmap& Source, TDIBWriter& Target) {
    // The ditherer is built for one row width and gets rows through callbacks, reading a source
    // row and writing the target row of the same index.
    TDitherer<TLookup> ditherer(Lookup, Source.Width());
    DitherRows(
        ditherer, Source.Height(), SourceLayout, [&](int y) { return Source.ScanLine(y); },
        [&](int y) { return Target.RowAddress(y); });
}

// The dither kind is chosen here, once, so the pixel loop runs on concrete types.
template <class TLookup>
void DitherWith(TLookup& Lookup, TDitherKind Kind, const TBitmap& Source, TDIBWriter& Target) {
    // There is no default case: unknown kinds are rejected by KnownDitherKind before this runs.
    switch (Kind) {
    case ditherNearest:
        return DitherSource<TDitherEngine>(Lookup, Source, Target);
    case ditherFloydSteinberg:
        return DitherSource<TFloydSteinbergDitherer>(Lookup, Source, Target);
    case ditherStucki:
        return DitherSource<TStuckiDitherer>(Lookup, Source, Target);
    case ditherSierra:
        return DitherSource<TSierraDitherer>(Lookup, Source, Target);
    case ditherJarvisJudiceNinke:
        return DitherSource<TJaJuNiDitherer>(Lookup, Source, Target);
    case ditherStevensonArce:
        return DitherSource<TSteveArcheDitherer>(Lookup, Source, Target);
    case ditherBurkes:
        return DitherSource<TBurkesDitherer>(Lookup, Source, Target);
    }
}

// The enums are 8-bit codes, so any byte value can arrive; values after the last named one are
// refused.
bool KnownMethod(TReductionMethod Method) {
    return Method <= redGivenPalette;
}

bool KnownDitherKind(TDitherKind Kind) {
    return Kind <= ditherBurkes;
}

} // namespace

std::unique_ptr<TBitmap> ReduceColors(const TBitmap& Source, TReductionMethod Method,
                                      TDitherKind DitherKind, const TPaletteHandle& Palette,
                                      int BitCount) {
    auto result = std::make_unique<TBitmap>();
    // redNone neither checks the source nor builds a palette.
    if (Method == redNone) {
        result->Assign(Source);
        result->SetPixelFormat(pf24bit);
        return result;
    }
    // Width and height are multiplied as 64-bit values so a large picture cannot overflow int. The
    // 1-bit format set here stays in place when an early return follows.
    if (static_cast<int64_t>(Source.Width()) * Source.Height() > LargePictureLimit)
        result->SetPixelFormat(pf1bit);
    if (!KnownMethod(Method) || !KnownDitherKind(DitherKind) || Source.Empty())
        return result;

    TBitmap converted;
    // Only a source in another format is copied; a 24-bit source is used directly.
    if (Source.PixelFormat() != pf24bit) {
        converted.Assign(Source);
        converted.SetPixelFormat(pf24bit);
    }
    const TBitmap& source = Source.PixelFormat() == pf24bit ? Source : converted;

    const std::vector<TPaletteEntry> entries = MethodEntries(Method, source, Palette, BitCount);
    const TPaletteHandle palette = CreateLogicalPalette(entries);
    if (!palette)
        return result;

    // The written image carries its own copy of the palette's colours.
    TDIBWriter target(*result, palette, source.Height(), static_cast<uint32_t>(source.Width()),
                      pf8bit);
    // Mono, 256-grey and cube palettes have dedicated lookups. Every other method searches its
    // entries through a TFastColorLookup built from the same colours as the palette.
    switch (Method) {
    case redMono: {
        TMonochromeLookup lookup;
        DitherWith(lookup, DitherKind, source, target);
        break;
    }
    case redGray256: {
        TGrayScaleLookup lookup;
        DitherWith(lookup, DitherKind, source, target);
        break;
    }
    case redCube216: {
        TNetscapeColorLookup lookup;
        DitherWith(lookup, DitherKind, source, target);
        break;
    }
    default: {
        std::vector<TColor> colors;
        colors.reserve(entries.size());
        for (const TPaletteEntry& entry : entries)
            colors.push_back(RGBToColor(entry.Red, entry.Green, entry.Blue));
        TFastColorLookup lookup(colors);
        DitherWith(lookup, DitherKind, source, target);
        break;
    }
    }
    // Commit runs once, after all rows are dithered, as the last step before result is returned.
    target.Commit();
    return result;
}
