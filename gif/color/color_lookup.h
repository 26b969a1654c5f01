// Colour lookups: map a true colour to the index of a palette entry and to that entry's colour.
//
// Every lookup is `final`, so a ditherer instantiated on the concrete lookup type calls
// LookupColor directly (and inlines it) in its per-pixel loop; the virtual operation serves callers
// that only hold a TColorLookup.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/color.h"

class TColorLookup {
public:
    explicit TColorLookup(int Colors) : colors_(Colors) {}
    virtual ~TColorLookup() = default;
    TColorLookup(const TColorLookup&) = delete;
    TColorLookup& operator=(const TColorLookup&) = delete;

    // Number of palette entries the lookup chooses from.
    int Colors() const { return colors_; }

    // Index of the entry chosen for the colour; Red, Green and Blue become that entry's colour.
    virtual uint8_t LookupColor(uint8_t& Red, uint8_t& Green, uint8_t& Blue) = 0;

protected:
    int colors_;
};

// Nearest colour of an arbitrary palette of up to 256 entries, cached per 15-bit colour cell.
class TFastColorLookup final : public TColorLookup {
public:
    static constexpr int MaxEntries = 256;
    static constexpr int CellCount = 32 * 32 * 32;

    // Palette colours as 0x00BBGGRR; entries past the 256th are ignored.
    explicit TFastColorLookup(std::span<const TColor> Palette);

    uint8_t LookupColor(uint8_t& Red, uint8_t& Green, uint8_t& Blue) override {
        const int cell = (Red >> 3) | ((Green >> 3) << 5) | ((Blue >> 3) << 10);
        int index = cells_[cell];
        if (index < 0) {
            // The first colour that falls into an empty cell decides the cell for all later ones.
            index = NearestEntry(Red, Green, Blue);
            cells_[cell] = static_cast<int16_t>(index);
        }
        const Entry& entry = entries_[index];
        Red = entry.Red;
        Green = entry.Green;
        Blue = entry.Blue;
        return static_cast<uint8_t>(index);
    }

    // Entry with the smallest sum of absolute channel differences; the first of equals wins.
    int NearestEntry(int Red, int Green, int Blue) const;

private:
    struct Entry {
        uint8_t Red;
        uint8_t Green;
        uint8_t Blue;
    };

    Entry entries_[MaxEntries] = {};
    // Entry index per cell, addressed by the top 5 bits of red (lowest), green and blue; -1
    // unknown.
    std::unique_ptr<int16_t[]> cells_;
};

// The 216-colour cube: six levels per channel, 51 apart.
class TNetscapeColorLookup final : public TColorLookup {
public:
    TNetscapeColorLookup() : TColorLookup(216) {}

    static int Level(int Channel) { return (Channel + 3) / 51; }

    uint8_t LookupColor(uint8_t& Red, uint8_t& Green, uint8_t& Blue) override {
        const int red = Level(Red);
        const int green = Level(Green);
        const int blue = Level(Blue);
        Red = static_cast<uint8_t>(red * 51);
        Green = static_cast<uint8_t>(green * 51);
        Blue = static_cast<uint8_t>(blue * 51);
        return static_cast<uint8_t>(red * 36 + green * 6 + blue);
    }
};

// 256 greys; entry i is (i, i, i).
class TGrayScaleLookup final : public TColorLookup {
public:
    TGrayScaleLookup() : TColorLookup(256) {}

    uint8_t LookupColor(uint8_t& Red, uint8_t& Green, uint8_t& Blue) override {
        // The weights add up to 256, so the grey never exceeds 255.
        const auto gray = static_cast<uint8_t>((77 * Red + 150 * Green + 29 * Blue) >> 8);
        Red = Green = Blue = gray;
        return gray;
    }
};

// Black (index 0) and white (index 1).
class TMonochromeLookup final : public TColorLookup {
public:
    static constexpr int Threshold = 32513;

    TMonochromeLookup() : TColorLookup(2) {}

    uint8_t LookupColor(uint8_t& Red, uint8_t& Green, uint8_t& Blue) override {
        const bool white = 77 * Red + 150 * Green + 29 * Blue >= Threshold;
        Red = Green = Blue = white ? 255 : 0;
        return white ? 1 : 0;
    }
};
