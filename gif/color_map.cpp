/*
 * Holds a GIF colour table as packed RGB triples and keeps frame pixels, transparent indices and
 * the screen background consistent when entries are reordered. The base class owns storage,
 * lookup, loading and writing, and calls virtual hooks. CountUse and RemapIndices let SortByUse
 * count and rewrite the indices held by frames using the table. TableChanged tells the owning
 * image or frame about edits, and ReportWarning routes warnings to the image. The global table
 * reaches every frame whose active table it is, through its header; the local table reaches only
 * its own frame.
 */
#include "gif/color_map.h"

#include <algorithm>
#include <cstring>

#include "gif/codec/stream_io.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/header.h"
#include "gif/sub_image.h"
#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/stream.h"

namespace {

// Counts the pixels of one frame into the histogram; indices outside the table are not counted.
void CountFramePixels(const TGIFSubImage& Frame, int EntryCount, TColorHistogram& Histogram) {
    const uint8_t* pixels = Frame.PixelData();
    if (!pixels)
        return;
    // Every byte value is counted first, then only the first EntryCount buckets reach the
    // histogram, so indices past the table are dropped.
    uint32_t counts[256] = {};
    for (int64_t i = 0, n = Frame.PixelDataSize(); i < n; ++i)
        ++counts[pixels[i]];
    for (int i = 0; i < EntryCount; ++i)
        Histogram[i].Count += counts[i];
}

void RemapFramePixels(TGIFSubImage& Frame, const TColorIndexMap& Map) {
    if (uint8_t* pixels = Frame.PixelData()) {
        for (int64_t i = 0, n = Frame.PixelDataSize(); i < n; ++i)
            pixels[i] = Map[pixels[i]];
    }
    // The transparent index is remapped along with the pixels, so it still names the same colour.
    if (Frame.HasTransparency() && Frame.ControlBlock()) {
        TGIFGraphicControlExtension& control = *Frame.ControlBlock();
        control.SetTransparentEntry(Map[control.TransparentEntry()]);
    }
}

} // namespace

// Gives the smallest bit count, at least 1, whose power of two covers the entries: 5 entries give
// 3 bits, 1 or 2 give 1, 256 give 8, and an empty table gives 0.
int TGIFColorMap::BitsPerEntry() const {
    if (entryCount_ == 0)
        return 0;
    int bits = 1;
    while ((1 << bits) < entryCount_)
        ++bits;
    return bits;
}

void TGIFColorMap::EmptyTable() {
    entries_.reset();
    entryCount_ = 0;
    entryCapacity_ = 0;
    sortedByUse_ = false;
}

void TGIFColorMap::EnsureCapacity(int Needed) {
    if (Needed < entryCapacity_)
        return;
    // Up to 16 entries get 16 slots; larger requests round up to a multiple of 32, capped at
    // MaxEntries: 17 gives 32, 33 gives 64. Existing entries are copied into the new buffer.
    const int capacity = Needed <= 16 ? 16 : std::min(MaxEntries, (Needed + 31) / 32 * 32);
    auto entries = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity) * 3);
    if (entryCount_ > 0)
        std::memcpy(entries.get(), entries_.get(), static_cast<size_t>(entryCount_) * 3);
    entries_ = std::move(entries);
    entryCapacity_ = capacity;
}

void TGIFColorMap::ReadEntries(TStream& Stream, int Count) {
    EmptyTable();
    EnsureCapacity(Count);
    ReadExact(Stream, entries_.get(), static_cast<int64_t>(Count) * 3);
    // The count is stored only after the read returns, so the table stays empty until all Count*3
    // bytes are in.
    entryCount_ = Count;
}

void TGIFColorMap::WriteEntries(TStream& Stream) const {
    if (entryCount_ == 0)
        return;
    Stream.WriteBuffer(entries_.get(), static_cast<int64_t>(entryCount_) * 3);
    // A GIF colour table holds a power-of-two number of entries, so the table is padded with zero
    // triples: 5 entries at 3 bits add 3.
    const int padding = (1 << BitsPerEntry()) - entryCount_;
    if (padding > 0) {
        const uint8_t zeros[3 * 256] = {};
        Stream.WriteBuffer(zeros, static_cast<int64_t>(padding) * 3);
    }
}

int TGIFColorMap::FindColor(TColor Color) const {
    const uint8_t r = ColorRed(Color), g = ColorGreen(Color), b = ColorBlue(Color);
    auto matches = [&](int i) {
        const uint8_t* entry = entries_.get() + i * 3;
        return entry[0] == r && entry[1] == g && entry[2] == b;
    };
    // A table sorted by use is searched from the front, so the most used match wins; otherwise it
    // is searched from the back, so among duplicates the latest entry is found.
    if (sortedByUse_) {
        for (int i = 0; i < entryCount_; ++i)
            if (matches(i))
                return i;
    } else {
        for (int i = entryCount_ - 1; i >= 0; --i)
            if (matches(i))
                return i;
    }
    return -1;
}

int TGIFColorMap::AddColor(TColor Color) {
    // A full table throws instead of growing.
    if (entryCount_ >= MaxEntries)
        throw GIFException(GIFMessages::ColorTableOverflow);
    EnsureCapacity(entryCount_ + 1);
    uint8_t* entry = entries_.get() + entryCount_ * 3;
    entry[0] = ColorRed(Color);
    entry[1] = ColorGreen(Color);
    entry[2] = ColorBlue(Color);
    const int index = entryCount_++;
    // Adding or removing an entry clears sortedByUse_, since the order no longer follows use, and
    // TableChanged notifies the owner.
    sortedByUse_ = false;
    TableChanged();
    return index;
}

int TGIFColorMap::FindOrAddColor(TColor Color) {
    const int index = FindColor(Color);
    return index >= 0 ? index : AddColor(Color);
}

void TGIFColorMap::DeleteEntry(int Index) {
    if (Index < 0 || Index >= entryCount_)
        throw GIFException(GIFMessages::InvalidColorIndex);
    uint8_t* entry = entries_.get() + Index * 3;
    // Each later entry moves down one index.
    std::memmove(entry, entry + 3, static_cast<size_t>(entryCount_ - Index - 1) * 3);
    --entryCount_;
    sortedByUse_ = false;
    TableChanged();
}

TColor TGIFColorMap::ColorAt(int Index) {
    // An index out of range is reported and replaced by 0; only an empty table throws.
    if (Index < 0 || Index >= entryCount_) {
        ReportWarning(rlWarning, GIFMessages::InvalidColorIndex);
        if (entryCount_ == 0)
            throw GIFException(GIFMessages::ColorTableEmpty);
        Index = 0;
    }
    const uint8_t* entry = entries_.get() + Index * 3;
    return RGBToColor(entry[0], entry[1], entry[2]);
}

void TGIFColorMap::LoadFromRGBQuads(const uint8_t* Quads, int Count) {
    EmptyTable();
    if (Count <= 0)
        return;
    Count = std::min(Count, MaxEntries);
    EnsureCapacity(Count);
    for (int i = 0; i < Count; ++i) {
        // RGB quads are stored blue, green, red, reserved; each is reordered into an RGB triple
        // and the fourth byte is skipped. Counts above MaxEntries are cut to MaxEntries.
        entries_[i * 3 + 0] = Quads[i * 4 + 2];
        entries_[i * 3 + 1] = Quads[i * 4 + 1];
        entries_[i * 3 + 2] = Quads[i * 4 + 0];
    }
    entryCount_ = Count;
    TableChanged();
}

void TGIFColorMap::LoadFromPaletteHandle(const TPaletteHandle& Palette) {
    EmptyTable();
    TPaletteEntry entries[MaxEntries];
    // At most MaxEntries entries are read; a palette that yields none leaves the table empty.
    const int count = GetPaletteEntries(Palette, 0, MaxEntries, entries);
    if (count == 0)
        return;
    EnsureCapacity(count);
    for (int i = 0; i < count; ++i) {
        entries_[i * 3 + 0] = entries[i].Red;
        entries_[i * 3 + 1] = entries[i].Green;
        entries_[i * 3 + 2] = entries[i].Blue;
    }
    entryCount_ = count;
    TableChanged();
}

void TGIFColorMap::LoadFromDIBTable(TCanvas& DC) {
    EmptyTable();
    uint8_t quads[MaxEntries * 4] = {};
    // The quad buffer starts zeroed and is parsed for the count the device context returned.
    const int count = GetDIBColorTable(DC, 0, MaxEntries, quads);
    LoadFromRGBQuads(quads, count);
    TableChanged();
}

TPaletteHandle TGIFColorMap::MakePaletteHandle() const {
    // An empty table gives a null handle; otherwise each entry is flagged pcNoCollapse.
    if (entryCount_ == 0)
        return nullptr;
    std::vector<TPaletteEntry> entries(static_cast<size_t>(entryCount_));
    for (int i = 0; i < entryCount_; ++i)
        entries[i] = {entries_[i * 3], entries_[i * 3 + 1], entries_[i * 3 + 2], pcNoCollapse};
    return CreateLogicalPalette(entries);
}

bool TGIFColorMap::SortByUse() {
    // With one entry or none there is nothing to sort, and false is returned.
    if (entryCount_ <= 1)
        return false;
    sortedByUse_ = true;

    // Every slot starts with its own index before CountUse adds the counts. The stable sort on
    // descending count keeps equal counts in table order.
    TColorHistogram histogram{};
    for (int i = 0; i < MaxEntries; ++i)
        histogram[i].Index = i;
    CountUse(histogram);
    std::stable_sort(histogram.begin(), histogram.begin() + entryCount_,
                     [](const TColorUse& a, const TColorUse& b) { return a.Count > b.Count; });

    bool unchanged = true;
    for (int i = 0; i < entryCount_; ++i)
        unchanged = unchanged && histogram[i].Index == i;
    // If the order already matches use, entries and pixels are left untouched.
    if (unchanged)
        return true;

    // The map sends each old index to its new position, and indices past entryCount_ map to
    // themselves. Example: counts 0, 5, 2 sort to old indices 1, 2, 0, so 1 maps to 0, 2 to 1 and
    // 0 to 2.
    TColorIndexMap map;
    for (int i = 0; i < MaxEntries; ++i)
        map[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < entryCount_; ++i)
        map[histogram[i].Index] = static_cast<uint8_t>(i);
    // Pixels are remapped before the entries move, using the map built from the old order.
    RemapIndices(map);

    auto sorted = std::make_unique<uint8_t[]>(static_cast<size_t>(entryCapacity_) * 3);
    int used = entryCount_;
    for (int i = 0; i < entryCount_; ++i) {
        std::memcpy(sorted.get() + i * 3, entries_.get() + histogram[i].Index * 3, 3);
        // used becomes the first sorted position with no uses, so trailing unused entries are
        // dropped: in the example above entryCount_ becomes 2.
        if (histogram[i].Count == 0 && used == entryCount_)
            used = i;
    }
    entries_ = std::move(sorted);
    entryCount_ = used;
    TableChanged();
    return true;
}

void TGIFColorMap::Assign(const TPersistent& Source) {
    // A source that is not a colour map goes to the base Assign; assigning a table to itself does
    // nothing.
    const auto* source = dynamic_cast<const TGIFColorMap*>(&Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this)
        return;
    entries_.reset();
    if (source->entryCapacity_ > 0) {
        // The full capacity is allocated, but only the filled entries are copied.
        entries_ = std::make_unique<uint8_t[]>(static_cast<size_t>(source->entryCapacity_) * 3);
        std::memcpy(entries_.get(), source->entries_.get(),
                    static_cast<size_t>(source->entryCount_) * 3);
    }
    entryCapacity_ = source->entryCapacity_;
    entryCount_ = source->entryCount_;
    sortedByUse_ = source->sortedByUse_;
    TableChanged();
}

// Global table

void TGIFGlobalColorMap::ReportWarning(TGIFReportLevel Level, const std::string& Message) {
    if (TGIFImage* image = ownerHeader_.OwnerImage())
        image->ReportWarning(this, Level, Message);
}

void TGIFGlobalColorMap::CountUse(TColorHistogram& Histogram) {
    TGIFImage* image = ownerHeader_.OwnerImage();
    if (!image)
        return;
    // Only frames whose active table is this one are counted.
    for (int i = 0; i < image->FrameList().ItemCount(); ++i) {
        const TGIFSubImage& frame = image->FrameList().Frame(i);
        if (&frame.ActiveTable() == this)
            CountFramePixels(frame, EntryCount(), Histogram);
    }
    // The screen's background colour is in use even when no pixel holds it.
    if (const int background = ownerHeader_.ScreenRecord().BackgroundIndex;
        background < EntryCount())
        ++Histogram[background].Count;
}

void TGIFGlobalColorMap::RemapIndices(const TColorIndexMap& Map) {
    TGIFImage* image = ownerHeader_.OwnerImage();
    if (!image)
        return;
    for (int i = 0; i < image->FrameList().ItemCount(); ++i) {
        TGIFSubImage& frame = image->FrameList().Frame(i);
        if (&frame.ActiveTable() == this)
            RemapFramePixels(frame, Map);
    }
    // The background index goes through the same map, so it keeps its colour.
    uint8_t& background = ownerHeader_.ScreenRecord().BackgroundIndex;
    background = Map[background];
}

bool TGIFGlobalColorMap::OptimizeTable() {
    TGIFImage* image = ownerHeader_.OwnerImage();
    // Nothing is sorted without an owning image or when it has no frames.
    if (!image || image->FrameList().ItemCount() == 0)
        return false;
    return SortByUse();
}

void TGIFGlobalColorMap::TableChanged() {
    if (TGIFImage* image = ownerHeader_.OwnerImage())
        image->GlobalTableChanged();
}

// Local table

void TGIFLocalColorMap::ReportWarning(TGIFReportLevel Level, const std::string& Message) {
    if (TGIFImage* image = ownerFrame_.OwnerImage())
        image->ReportWarning(this, Level, Message);
}

void TGIFLocalColorMap::CountUse(TColorHistogram& Histogram) {
    // A local table is counted only over its own frame.
    CountFramePixels(ownerFrame_, EntryCount(), Histogram);
}

void TGIFLocalColorMap::RemapIndices(const TColorIndexMap& Map) {
    RemapFramePixels(ownerFrame_, Map);
}

bool TGIFLocalColorMap::OptimizeTable() {
    return SortByUse();
}

void TGIFLocalColorMap::TableChanged() {
    ownerFrame_.LocalTableChanged();
}
