// GIF colour tables: the global table of the header and the local table of a frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "gif/gif_types.h"
#include "platform/color.h"
#include "platform/palette.h"
#include "platform/persistent.h"

class TCanvas;
class TStream;
class TGIFHeader;
class TGIFSubImage;

// One entry of a use histogram: how often a colour index is used and where it stood before
// sorting.
struct TColorUse {
    uint32_t Count = 0;
    int Index = 0;
};
using TColorHistogram = std::array<TColorUse, 256>;
using TColorIndexMap = std::array<uint8_t, 256>;

class TGIFColorMap : public TPersistent {
public:
    static constexpr int MaxEntries = 256;

    ~TGIFColorMap() override = default;

    int EntryCount() const { return entryCount_; }
    int EntryCapacity() const { return entryCapacity_; }
    bool SortedByUse() const { return sortedByUse_; }
    // Red, green, blue of each entry, in table order.
    const uint8_t* EntryData() const { return entries_.get(); }

    // Smallest b >= 1 with 2^b >= EntryCount; 0 for an empty table.
    int BitsPerEntry() const;

    void EmptyTable();
    void ReadEntries(TStream& Stream, int Count);
    // The entries, then zero triples up to 2^BitsPerEntry entries; nothing for an empty table.
    void WriteEntries(TStream& Stream) const;

    int FindColor(TColor Color) const;
    int AddColor(TColor Color);
    int FindOrAddColor(TColor Color);
    void DeleteEntry(int Index);
    TColor ColorAt(int Index);

    // Copies Count quads (blue, green, red, reserved) as entries.
    void LoadFromRGBQuads(const uint8_t* Quads, int Count);
    // The entries of a palette (up to 256); a palette without entries leaves the table empty
    // and raises no notification.
    void LoadFromPaletteHandle(const TPaletteHandle& Palette);
    // The colour table of the device-independent bitmap DC draws on; notifies once more after
    // the copy (so twice when entries were copied).
    void LoadFromDIBTable(TCanvas& DC);
    // A new palette of the entries, each flagged pcNoCollapse; none for an empty table. The
    // caller owns it.
    TPaletteHandle MakePaletteHandle() const;

    // Reorders the table by frequency of use and drops colours no pixel uses; true when the order
    // changed.
    bool SortByUse();

    void Assign(const TPersistent& Source) override;
    std::string ClassName() const override { return "TGIFColorMap"; }

    virtual void ReportWarning(TGIFReportLevel Level, const std::string& Message) = 0;
    virtual void CountUse(TColorHistogram& Histogram) = 0;
    virtual void RemapIndices(const TColorIndexMap& Map) = 0;
    virtual bool OptimizeTable() = 0;
    virtual void TableChanged() = 0;

protected:
    TGIFColorMap() = default;

private:
    void EnsureCapacity(int Needed);

    std::unique_ptr<uint8_t[]> entries_;
    int entryCount_ = 0;
    int entryCapacity_ = 0;
    bool sortedByUse_ = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
public:
    explicit TGIFGlobalColorMap(TGIFHeader& OwnerHeader) : ownerHeader_(OwnerHeader) {}

    TGIFHeader& OwnerHeader() const { return ownerHeader_; }

    void ReportWarning(TGIFReportLevel Level, const std::string& Message) override;
    void CountUse(TColorHistogram& Histogram) override;
    void RemapIndices(const TColorIndexMap& Map) override;
    bool OptimizeTable() override;
    void TableChanged() override;
    std::string ClassName() const override { return "TGIFGlobalColorMap"; }

private:
    TGIFHeader& ownerHeader_;
};

class TGIFLocalColorMap : public TGIFColorMap {
public:
    explicit TGIFLocalColorMap(TGIFSubImage& OwnerFrame) : ownerFrame_(OwnerFrame) {}

    TGIFSubImage& OwnerFrame() const { return ownerFrame_; }

    void ReportWarning(TGIFReportLevel Level, const std::string& Message) override;
    void CountUse(TColorHistogram& Histogram) override;
    void RemapIndices(const TColorIndexMap& Map) override;
    bool OptimizeTable() override;
    void TableChanged() override;
    std::string ClassName() const override { return "TGIFLocalColorMap"; }

private:
    TGIFSubImage& ownerFrame_;
};
