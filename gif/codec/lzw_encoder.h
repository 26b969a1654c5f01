// TLZWEncoder: LZW image data, with the code table kept as a hash of (prefix code, pixel) keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>

#include "gif/codec/gif_encoder.h"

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
        Slot = WalkOn(Prefix << 8 | Pixel, StartSlot(Prefix, Pixel), 0);
        const uint32_t entry = Slot < 0 ? EmptySlot : slots_[Slot];
        return entry == EmptySlot ? -1 : static_cast<int>(entry & 0xFFF);
    }

    // Goes on with the walk of Key at Slot, the walk's step Steps (the start slot is step 0):
    // returns the slot where the walk ends, or -1 when it goes round.
    int WalkOn(uint32_t Key, int Slot, int Steps) const {
        for (; Steps < Size; ++Steps) {
            const uint32_t entry = slots_[Slot];
            if (Holds(entry, Key) || entry == EmptySlot)
                return Slot;
            Slot = NextSlot(Slot);
        }
        return -1;
    }

    uint32_t Entry(uint32_t Slot) const { return slots_[Slot]; }
    void SetEntry(uint32_t Slot, uint32_t Entry) { slots_[Slot] = Entry; }

    void Store(int Slot, uint32_t Key, int Code) {
        slots_[Slot] = Key << 12 | static_cast<uint32_t>(Code);
    }

    // True when Entry is Key's.
    static bool Holds(uint32_t Entry, uint32_t Key) { return (Entry ^ Key << 12) < 4096; }

    // The first two slots of a walk, which most walks end on.
    struct TFirstSlots {
        uint32_t First;
        uint32_t Second;
    };

    static TFirstSlots FirstSlots(uint32_t Prefix, uint32_t Pixel) {
        const auto first = static_cast<uint32_t>(StartSlot(Prefix, Pixel));
        // Twice the first modulo Size, without a branch on the sign, which is random; only a
        // start at slot 0 doubles to 0, and its walk goes on at Size - 1.
        const int doubled = static_cast<int>(2 * first) - Size;
        auto second = static_cast<uint32_t>(doubled + (doubled >> 31 & Size));
        if (second == 0) [[unlikely]]
            second = Size - 1;
        return {first, second};
    }

    // (key xor key >> 4) mod Size for key = Prefix * 256 + Pixel.
    static int StartSlot(uint32_t Prefix, uint32_t Pixel) {
        const uint32_t slot = kPrefixSlots[Prefix] + ((Prefix << 4 & 0xF0) ^ Pixel ^ Pixel >> 4);
        return static_cast<int>(slot >= Size ? slot - Size : slot);
    }

    // Slot * 2 - Size, plus Size when negative; from slot 0, which only a walk's start can be,
    // Size - 1. The sign is taken without a branch: it is random from pixel to pixel.
    static int NextSlot(int Slot) {
        if (Slot == 0) [[unlikely]]
            return Size - 1;
        const int next = 2 * Slot - Size;
        return next + (next >> 31 & Size);
    }

private:
    // The start slot sits on the path of every pixel, so it is computed without a division.
    // With P = prefix * 256 xor prefix * 16, the mixed key is P xor (pixel xor pixel >> 4); the
    // second part fits in the low byte, so the mixed key is (P without its low byte) + (the low
    // byte of P xor pixel xor pixel >> 4). The first part's remainder comes from this table, and
    // the sum stays below 2 * Size.
    static constexpr std::array<uint16_t, 4096> kPrefixSlots = [] {
        std::array<uint16_t, 4096> prefixSlots{};
        for (uint32_t prefix = 0; prefix < 4096; ++prefix)
            prefixSlots[prefix] =
                static_cast<uint16_t>(((prefix << 8 ^ prefix << 4) & ~0xFFu) % Size);
        return prefixSlots;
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

    // Writes the codes pending_[From .. To) at the current width.
    void PutPending(int From, int To);

    std::unique_ptr<THashTable> table_;
    // The codes written since the width last changed, each at the index of the free code its
    // string took: a pixel stores its prefix there whether it ends the string or not, which
    // spares the loop a branch, and packing them waits until the width changes.
    std::unique_ptr<uint16_t[]> pending_;
    // pending_ is indexed by the free code modulo 2048: no width lasts longer than 2048 codes
    // (from 2048 to the new table after 4094, at 12 bits), and the table stays small beside
    // the hash table, which the hot loop wants in the first-level cache.
    static constexpr int PendingMask = 2047;
};
