#include "gif/codec/lzw_encoder.h"

#include <algorithm>

void TLZWEncoder::EmitCode(int Code) {
    TGIFEncoder::EmitCode(Code);
    GrowCodeWidth(firstFreeCode_, packer_.CodeWidth);
}

void TLZWEncoder::ResetCodes() {
    TGIFEncoder::ResetCodes();
    table_->Clear();
}

namespace {

// IfTrue when A == B, otherwise IfFalse. Where the outcome is as good as random from pixel to
// pixel, a branch is mispredicted about half the time, and the compiler turns a plain
// conditional into a branch all the same; on x86-64 this is a compare and a conditional move.
uint32_t SelectIfEqual(uint32_t A, uint32_t B, uint32_t IfTrue, uint32_t IfFalse) {
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("cmpl %[b], %[a]\n\tcmovel %[ifTrue], %[result]"
            : [result] "+r"(IfFalse)
            : [a] "r"(A), [b] "ri"(B), [ifTrue] "r"(IfTrue)
            : "cc");
    return IfFalse;
#else
    return A == B ? IfTrue : IfFalse;
#endif
}

} // namespace

bool TLZWEncoder::RowInTable(const uint8_t* Row) const {
    // A table of 256 colours holds every byte.
    return tableSize_ >= 256 || *std::max_element(Row, Row + width_) < tableSize_;
}

void TLZWEncoder::PutPending(int From, int To) {
    for (int code = From; code < To; ++code) {
        packer_.Put(pending_[static_cast<size_t>(code & PendingMask)]);
        if (StageFull(packer_.Out))
            DrainStage();
    }
}

void TLZWEncoder::CompressPixels() {
    table_ = std::make_unique<THashTable>();
    pending_ = std::make_unique<uint16_t[]>(PendingMask + 1);
    ResetCodes();
    THashTable& table = *table_;
    uint16_t* const pending = pending_.get();

    // The loop keeps the free code in a local, so that it stays in a register; the member is
    // current again before anything that reads it.
    int freeCode = firstFreeCode_;
    int pendingFrom = freeCode; // pending[pendingFrom .. freeCode) are still to be written
    // A miss whose free code passes this takes the slow path: 2^width before the width grows,
    // and 4095 (one past LastTableCode) before a new table.
    const auto codeLimit = [](int Width) { return Width < 12 ? 1 << Width : LastTableCode + 1; };
    int freeCodeLimit = codeLimit(packer_.CodeWidth);
    const auto putPending = [&] {
        PutPending(pendingFrom, freeCode);
        firstFreeCode_ = freeCode;
    };
    const auto restart = [&] {
        ResetCodes();
        freeCode = firstFreeCode_;
        pendingFrom = freeCode;
        freeCodeLimit = codeLimit(packer_.CodeWidth);
    };

    // The indices are checked a row at a time, ahead of the row, which keeps the test out of
    // the loop over the pixels.
    const uint8_t* row = FirstRow();
    if (!RowInTable(row))
        RaiseColorNotInTable();
    uint32_t prefix = row[0];
    for (const uint8_t* p = row + 1;; p = row) {
        for (const uint8_t* const end = row + width_; p != end; ++p) {
            const uint32_t pixel = *p;
            const uint32_t key = prefix << 8 | pixel;
            // A quarter of the walks end on a hit at the start slot, half on an empty start
            // slot, and half the rest on the second slot; both slots are read at once.
            const THashTable::TFirstSlots firstSlots = THashTable::FirstSlots(prefix, pixel);
            const uint32_t firstEntry = table.Entry(firstSlots.First);
            const uint32_t secondEntry = table.Entry(firstSlots.Second);
            if (THashTable::Holds(firstEntry, key)) {
                prefix = firstEntry & 0xFFF;
                continue;
            }
            // Whether the walk stops at an empty start slot or goes on to the second is as
            // good as random, so it is picked without a branch.
            constexpr uint32_t empty = THashTable::EmptySlot;
            uint32_t slot = SelectIfEqual(firstEntry, empty, firstSlots.First, firstSlots.Second);
            uint32_t entry = SelectIfEqual(firstEntry, empty, empty, secondEntry);
            if (entry != empty) {
                if (THashTable::Holds(entry, key)) {
                    prefix = entry & 0xFFF;
                    continue;
                }
                // The walk goes on past the second slot.
                const int walkEnd = table.WalkOn(key, static_cast<int>(firstSlots.Second), 1);
                if (walkEnd < 0) [[unlikely]] {
                    // The walk went round, so the string cannot be stored; a new table is as
                    // good for a decoder as the one that could not grow.
                    putPending();
                    EmitCode(static_cast<int>(prefix));
                    restart();
                    prefix = pixel;
                    continue;
                }
                slot = static_cast<uint32_t>(walkEnd);
                entry = table.Entry(slot);
                if (entry != empty) {
                    prefix = entry & 0xFFF;
                    continue;
                }
            }
            // The prefix's code is written, and the string of prefix and pixel takes the free
            // code.
            pending[freeCode & PendingMask] = static_cast<uint16_t>(prefix);
            table.SetEntry(slot, key << 12 | static_cast<uint32_t>(freeCode++));
            prefix = pixel;

            if (freeCode > freeCodeLimit) [[unlikely]] {
                // The codes so far took the width they had; the decoder widens codes once the
                // free code before this miss no longer fits.
                putPending();
                pendingFrom = freeCode;
                const int storedCode = freeCode - 1;
                GrowCodeWidth(storedCode, packer_.CodeWidth);
                freeCodeLimit = codeLimit(packer_.CodeWidth);
                // A new table once code 4094 is taken; the entry just stored goes with it.
                if (storedCode > LastTableCode)
                    restart();
            }
        }
        row = NextRow();
        if (!row)
            break;
        if (!RowInTable(row)) {
            putPending();
            RaiseColorNotInTable();
        }
    }
    putPending();
    EmitCode(static_cast<int>(prefix));
    table_.reset();
    pending_.reset();
}
