// Logical palettes: an immutable table of up to 256 colours. A palette is shared through a
// handle and compared by identity, so "the same palette" means the same object, as the callers
// that cache palettes and compare them expect.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QList>
#include <QtGui/qrgb.h>

// Entry flags.
inline constexpr uint8_t pcReserved = 0x01;
inline constexpr uint8_t pcExplicit = 0x02;
inline constexpr uint8_t pcNoCollapse = 0x04;

struct TPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;
    bool operator==(const TPaletteEntry&) const = default;
};

class TLogicalPalette {
public:
    static constexpr int MaxEntries = 256;

    explicit TLogicalPalette(std::vector<TPaletteEntry> Entries);

    int EntryCount() const { return static_cast<int>(entries_.size()); }
    const TPaletteEntry& Entry(int Index) const { return entries_.at(static_cast<size_t>(Index)); }
    std::span<const TPaletteEntry> Entries() const { return entries_; }
    // The colours as Qt holds them (opaque), for an indexed image's colour table.
    QList<QRgb> ColorTable() const;

private:
    std::vector<TPaletteEntry> entries_;
};

// "No palette" is the null handle.
using TPaletteHandle = std::shared_ptr<const TLogicalPalette>;

// A new palette with the given entries (at most 256 are taken); null when there are none.
TPaletteHandle CreateLogicalPalette(std::span<const TPaletteEntry> Entries);
// A new palette from a colour table; every entry gets Flags.
TPaletteHandle CreatePaletteFromColors(const QList<QRgb>& Colors, uint8_t Flags = 0);
// A new palette with the same entries as Palette (null for null).
TPaletteHandle CopyPalette(const TPaletteHandle& Palette);
// Copies up to Count entries from Start into Out; returns how many were copied (0 for null).
int GetPaletteEntries(const TPaletteHandle& Palette, int Start, int Count, TPaletteEntry* Out);

// Fixed tables the platform always has. Each call returns the same handle.
// The 16 colours of a 4-bit display.
const TPaletteHandle& SystemPalette16();
// The 20 static colours of a palette display: 10 at the start, 10 at the end of its table.
const TPaletteHandle& SystemPalette20();
// 256 colours spread over the colour space: the 20 static colours around a 6x6x6 colour cube
// and a ramp of greys.
const TPaletteHandle& HalftonePalette();
