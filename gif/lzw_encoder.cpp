#include "gif/lzw_encoder.h"

#include <algorithm>

void TLZWEncoder::EmitCode(int Code) {
    TGIFEncoder::EmitCode(Code);
    GrowCodeWidth(firstFreeCode_, packer_.CodeWidth);
}

void TLZWEncoder::ResetCodes() {
    TGIFEncoder::ResetCodes();
    table_->Clear();
}

bool TLZWEncoder::RowInTable(const uint8_t* Row) const {
    // A table of 256 colours holds every byte.
    return tableSize_ >= 256 || *std::max_element(Row, Row + width_) < tableSize_;
}

void TLZWEncoder::CompressPixels() {
    table_ = std::make_unique<THashTable>();
    ResetCodes();

    // The loop works on copies of the hot state, passed by value so that they stay in
    // registers; the members are current again before anything that reads them (ResetCodes,
    // DrainStage, an error, the end).
    THashTable& table = *table_;
    TCodePacker packer = packer_;
    int freeCode = firstFreeCode_;
    const auto save = [this](TCodePacker Packer, int FreeCode) {
        packer_ = Packer;
        firstFreeCode_ = FreeCode;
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
            int slot;
            const int code = table.Find(prefix, pixel, slot);
            if (code >= 0) {
                prefix = static_cast<uint32_t>(code);
                continue;
            }
            packer.Put(prefix);
            GrowCodeWidth(freeCode, packer.CodeWidth);
            if (StageFull(packer.Out)) {
                save(packer, freeCode);
                DrainStage();
                packer = packer_;
            }
            prefix = pixel;
            // A walk that found no free slot cannot store the string either; a new table is as
            // good for a decoder as the one that could not grow.
            if (freeCode > LastTableCode || slot < 0) {
                save(packer, freeCode);
                ResetCodes();
                packer = packer_;
                freeCode = firstFreeCode_;
            } else {
                table.Store(slot, key, freeCode++);
            }
        }
        row = NextRow();
        if (!row)
            break;
        if (!RowInTable(row)) {
            save(packer, freeCode);
            RaiseColorNotInTable();
        }
    }
    packer.Put(prefix);
    GrowCodeWidth(freeCode, packer.CodeWidth);
    save(packer, freeCode);
    table_.reset();
}
