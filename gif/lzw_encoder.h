// TLZWEncoder: LZW image data, with the code table kept as a hash of (prefix code, pixel) keys.
#pragma once

#include <algorithm>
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

    // Walks from the key's start slot to the slot that holds the key or to the first empty one,
    // and sets Slot to it; returns the key's code when found, otherwise -1 (and Store may put
    // the key at Slot). The walk from a slot reaches at most about half of the table (2 has
    // order 4004 modulo 8009), so that half can fill up while the other has room: a walk that
    // has taken Size steps has gone round a full cycle, and sets Slot to -1.
    int Find(uint32_t Key, int& Slot) const {
        int i = StartSlot(Key);
        for (int steps = 0; steps < Size; ++steps) {
            const uint32_t entry = slots_[i];
            if (entry >> 12 == Key) {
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

    // (Key xor Key >> 4) mod Size, for keys of 20 bits. Below 2^20 the quotient by 8009 is
    // exactly a multiply by 134067 and a shift by 30 (the tests check every value), which is
    // shorter than what a compiler makes of a 32-bit modulo; this sits on the path of every pixel.
    static int StartSlot(uint32_t Key) {
        const uint32_t mixed = Key ^ (Key >> 4);
        const auto quotient = static_cast<uint32_t>(uint64_t{mixed} * 134067 >> 30);
        return static_cast<int>(mixed - quotient * Size);
    }

    static int NextSlot(int Slot) {
        int next = Slot == 0 ? Slot - 1 : Slot - (Size - Slot);
        if (next < 0)
            next += Size;
        return next;
    }

private:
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
