// TLZWEncoder: LZW image data, with the code table kept as a hash of (prefix code, pixel) keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>

#include "gif/gif_encoder.h"

// Open-addressed table from key = prefix code * 256 + pixel (20 bits) to the code of that
// string (12 bits); a slot holds key * 4096 + code.
class THashTable {
public:
    static constexpr int Size = 8009; // prime, about twice the 4096 codes
    static constexpr uint32_t EmptySlot = 0xFFFFFFFF;
    static constexpr uint32_t EmptyKey = EmptySlot >> 12; // no real key: prefixes stay below 4095

    THashTable() { Clear(); }

    void Clear() { std::fill(std::begin(slots_), std::end(slots_), EmptySlot); }

    // Walks from the start slot of key = Prefix * 256 + Pixel to the slot that holds the key or
    // to the first empty one, and sets Slot to it; returns the key's code when found, otherwise
    // -1 (and Store may put the key at Slot). The walk from a slot reaches at most about half of
    // the table (2 has order 4004 modulo 8009), so that half can fill up while the other has
    // room: a walk that has taken Size steps has gone round a full cycle, and sets Slot to -1.
    int Find(uint32_t Prefix, uint32_t Pixel, int& Slot) const {
        const uint32_t key = Prefix << 8 | Pixel;
        int i = StartSlot(Prefix, Pixel);
        for (int steps = 0; steps < Size; ++steps) {
            const uint32_t entry = slots_[i];
            if (entry >> 12 == key) {
                Slot = i;
                return static_cast<int>(entry & 0xFFF);
            }
            if (entry >> 12 == EmptyKey) {
                Slot = i;
                return -1;
            }
            i = NextSlot(i);
        }
        Slot = -1;
        return -1;
    }

    void Store(int Slot, uint32_t Key, int Code) {
        slots_[Slot] = Key << 12 | static_cast<uint32_t>(Code);
    }

    // (key xor key >> 4) mod Size for key = Prefix * 256 + Pixel.
    static int StartSlot(uint32_t Prefix, uint32_t Pixel) {
        const int slot =
            kPrefixSlots[Prefix] + static_cast<int>((Prefix << 4 & 0xF0) ^ Pixel ^ Pixel >> 4);
        return slot >= Size ? slot - Size : slot;
    }

    static int NextSlot(int Slot) {
        int next = Slot == 0 ? Slot - 1 : Slot - (Size - Slot);
        if (next < 0)
            next += Size;
        return next;
    }

private:
    // The start slot sits on the path of every pixel, so it is computed without a division.
    // With P = prefix * 256 xor prefix * 16, the mixed key is P xor (pixel xor pixel >> 4); the
    // second part fits in the low byte, so the mixed key is (P without its low byte) + (the low
    // byte of P xor pixel xor pixel >> 4). The first part's remainder comes from this table, and
    // the sum stays below 2 * Size.
    static constexpr std::array<uint16_t, 4096> kPrefixSlots = [] {
        std::array<uint16_t, 4096> slots{};
        for (uint32_t prefix = 0; prefix < 4096; ++prefix)
            slots[prefix] = static_cast<uint16_t>(((prefix << 8 ^ prefix << 4) & ~0xFFu) % Size);
        return slots;
    }();

    uint32_t slots_[Size];
};

class TLZWEncoder : public TGIFEncoder {
protected:
    void EmitCode(int Code) override;
    void ResetCodes() override;
    void CompressPixels() override;

private:
    // The table holds codes up to this one; the next string starts a new table.
    static constexpr int LastTableCode = 4094;

    // After a code is written: once the next free code no longer fits the width, codes get one
    // bit wider. The limit a code of Width bits holds is 2^Width - 1, except that at 12 bits it
    // is 4096, which the free code never passes; both make the test below.
    static void GrowCodeWidth(int FreeCode, int& Width) {
        if (FreeCode >> Width != 0)
            ++Width;
    }

    // False when an index of the row is at or above the table size.
    bool RowInTable(const uint8_t* Row) const;

    std::unique_ptr<THashTable> table_;
};
