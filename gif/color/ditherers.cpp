/*
 * Keeps the error rows in one block, each with margins, and rotates them per picture row so that
 * the next row's error becomes row 0.
 */
#include "gif/color/ditherers.h"

#include <algorithm>
#include <cassert>

TErrorRows::TErrorRows(int Count, int Width, int Margin)
    : count_(Count), stride_((Width + 2 * Margin) * 3), margin_(Margin) {
    assert(Count >= 1 && Count <= MaxRows);
    storage_ = std::make_unique<int32_t[]>(static_cast<size_t>(stride_) * Count);
    for (int i = 0; i < count_; ++i)
        rows_[i] = storage_.get() + static_cast<size_t>(stride_) * i + margin_ * 3;
}

void TErrorRows::Rotate() {
    int32_t* walked = rows_[0];
    // The margins are cleared too, so error spread past the edges does not come back.
    std::fill_n(walked - margin_ * 3, stride_, 0);
    std::rotate(rows_.begin(), rows_.begin() + 1, rows_.begin() + count_);
    rows_[count_ - 1] = walked;
}
