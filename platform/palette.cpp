/*
 * Builds logical palettes and the fixed system tables. Every creator here ends in
 * CreateLogicalPalette, which copies at most 256 entries and returns null for an empty list, so
 * these functions never hand out an empty palette. Each fixed table is built on the first call of
 * its accessor and kept in a function-local static.
 */
#include "platform/palette.h"

#include <algorithm>

TLogicalPalette::TLogicalPalette(std::vector<TPaletteEntry> Entries)
    : entries_(std::move(Entries)) {
    // The constructor truncates as well, so a palette built directly also holds at most MaxEntries
    // entries.
    if (entries_.size() > MaxEntries)
        entries_.resize(MaxEntries);
}

QList<QRgb> TLogicalPalette::ColorTable() const {
    QList<QRgb> colors;
    colors.reserve(EntryCount());
    for (const TPaletteEntry& entry : entries_)
        colors.append(qRgb(entry.Red, entry.Green, entry.Blue));
    return colors;
}

TPaletteHandle CreateLogicalPalette(std::span<const TPaletteEntry> Entries) {
    if (Entries.empty())
        return nullptr;
    // Only the first 256 entries are copied; a span of 300 gives a 256-entry palette.
    const size_t count = std::min<size_t>(Entries.size(), TLogicalPalette::MaxEntries);
    return std::make_shared<const TLogicalPalette>(std::vector<TPaletteEntry>(
        Entries.begin(), Entries.begin() + static_cast<std::ptrdiff_t>(count)));
}

TPaletteHandle CreatePaletteFromColors(const QList<QRgb>& Colors, uint8_t Flags) {
    std::vector<TPaletteEntry> entries;
    entries.reserve(static_cast<size_t>(Colors.size()));
    for (QRgb color : Colors)
        entries.push_back({static_cast<uint8_t>(qRed(color)), static_cast<uint8_t>(qGreen(color)),
                           static_cast<uint8_t>(qBlue(color)), Flags});
    // An empty Colors list reaches CreateLogicalPalette empty and so yields null.
    return CreateLogicalPalette(entries);
}

TPaletteHandle CopyPalette(const TPaletteHandle& Palette) {
    if (!Palette)
        return nullptr;
    // A fresh object with equal entries, so it is a different palette from Palette when compared
    // by identity.
    return CreateLogicalPalette(Palette->Entries());
}

int GetPaletteEntries(const TPaletteHandle& Palette, int Start, int Count, TPaletteEntry* Out) {
    // A null palette, a negative or past-the-end Start or a non-positive Count returns 0 without
    // writing to Out.
    if (!Palette || Start < 0 || Count <= 0 || Start >= Palette->EntryCount())
        return 0;
    // Clamps to what remains: with 256 entries, Start 250 and Count 10, n is 6. Out must have room
    // for n entries.
    const int n = std::min(Count, Palette->EntryCount() - Start);
    std::copy_n(Palette->Entries().begin() + Start, n, Out);
    return n;
}

namespace {

// The static colours of a palette display; the first 10 lead its table, the last 10 end it.
constexpr TPaletteEntry StaticColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// Handed whole to CreateLogicalPalette, which takes the array as a span of its 16 entries.
constexpr TPaletteEntry Colors16[16] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
};

// Lays out 10 static colours, the 216 cube colours at levels 0, 51, ..., 255, the grey ramp and
// the last 10 static colours: 10 + 216 + 20 + 10 = 256 entries.
TPaletteHandle MakeHalftone() {
    std::vector<TPaletteEntry> entries(StaticColors, StaticColors + 10);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                entries.push_back({static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g),
                                   static_cast<uint8_t>(51 * b), 0});
    // A ramp of greys that falls between the cube's levels, so grey pictures keep some shading.
    const int greys = 256 - 20 - 216;
    for (int i = 1; i <= greys; ++i) {
        // greys is 20, so the divisor is 21: i = 1 gives 255 / 21 = 12 and i = 20 gives 5100 / 21
        // = 242, in steps of about 12.
        const auto level = static_cast<uint8_t>(i * 255 / (greys + 1));
        entries.push_back({level, level, level, 0});
    }
    // The closing ten static colours land at indexes 246 to 255.
    entries.insert(entries.end(), StaticColors + 10, StaticColors + 20);
    return CreateLogicalPalette(entries);
}

} // namespace

// Function-local static initialisation runs once even under concurrent first calls, so all callers
// share one palette object.
const TPaletteHandle& SystemPalette16() {
    static const TPaletteHandle palette = CreateLogicalPalette(Colors16);
    return palette;
}

const TPaletteHandle& SystemPalette20() {
    static const TPaletteHandle palette = CreateLogicalPalette(StaticColors);
    return palette;
}

const TPaletteHandle& HalftonePalette() {
    static const TPaletteHandle palette = MakeHalftone();
    return palette;
}
