#include "gif/codec/rle_encoder.h"

#include <cmath>

void TRLEEncoder::ResetCodes() {
    TGIFEncoder::ResetCodes();
    emittedCount_ = 0;
    nextWidthBump_ = widthBumpStart_;
    clearThreshold_ = clearThresholdStart_;
    longestRun_ = 0;
}

void TRLEEncoder::EmitPlain(int Code) {
    EmitCode(Code);
    ++emittedCount_;
    if (emittedCount_ >= nextWidthBump_) {
        nextWidthBump_ += 1 << packer_.CodeWidth;
        ++packer_.CodeWidth;
    }
    if (emittedCount_ >= clearThreshold_)
        ResetCodes();
}

void TRLEEncoder::RestoreClearThreshold() {
    clearThreshold_ = clearThresholdStart_;
    if (emittedCount_ >= clearThreshold_)
        ResetCodes();
}

int64_t TRLEEncoder::Cost(int64_t Count) const {
    // A fresh table writes runs 1, 2, ..., k with k codes (a triangle of k(k+1)/2 pixels) before
    // it is full; the rest of the last triangle needs the smallest m with m(m+1)/2 >= rest.
    const int64_t k = maxRunCodes_;
    const int64_t triangle = k * (k + 1) / 2;
    const int64_t cost = Count / triangle * k;
    const int64_t rest = Count % triangle;
    auto m = static_cast<int64_t>(std::sqrt(2.0 * static_cast<double>(rest)));
    while (m > 0 && m * (m + 1) >= 2 * rest)
        --m;
    while (m * (m + 1) < 2 * rest)
        ++m;
    return cost + m;
}

void TRLEEncoder::FlushFromClear(int64_t Count) {
    RaiseClearThreshold();
    tablePixel_ = pixel_;
    // The table state is set before each code goes out: when that code fills the table, the
    // clear it causes must find the state it resets.
    int64_t step = 1;
    while (Count > 0) {
        if (step == 1) {
            longestRun_ = 1;
            EmitPlain(pixel_);
            --Count;
        } else if (Count >= step) {
            // Each run code is the code the decoder is about to define: the previous run plus
            // one pixel.
            longestRun_ = step;
            EmitPlain(RunCode(step));
            Count -= step;
        } else {
            // What is left is shorter than the next run, so its code exists; reading it adds
            // one more run to the decoder's table.
            ++longestRun_;
            EmitPlain(Count == 1 ? pixel_ : RunCode(Count));
            Count = 0;
        }
        step = emittedCount_ == 0 ? 1 : step + 1;
    }
    RestoreClearThreshold();
}

void TRLEEncoder::FlushClearOrRepeat(int64_t Count) {
    if (1 + Cost(Count) < Count) {
        ResetCodes();
        FlushFromClear(Count);
        return;
    }
    for (; Count > 0; --Count)
        EmitPlain(pixel_);
}

void TRLEEncoder::FlushWithTable(int64_t Count) {
    int64_t repeats = Count / longestRun_;
    int64_t leftover = Count % longestRun_;
    int64_t leftoverCost = leftover > 0 ? 1 : 0;
    if (emittedCount_ + repeats + leftoverCost > maxRunCodes_) {
        // The table fills first: after the repeats that fit, a clear and runs from it.
        repeats = maxRunCodes_ - emittedCount_;
        leftover = Count - repeats * longestRun_;
        leftoverCost = 1 + Cost(leftover);
    }
    if (1 + Cost(Count) < repeats + leftoverCost) {
        ResetCodes();
        FlushFromClear(Count);
        return;
    }
    RaiseClearThreshold();
    const int longestCode = RunCode(longestRun_);
    for (; repeats > 0; --repeats)
        EmitPlain(longestCode);
    if (leftover > 0) {
        if (emittedCount_ == 0)
            FlushFromClear(leftover);
        else
            EmitPlain(leftover == 1 ? pixel_ : RunCode(leftover));
    }
    RestoreClearThreshold();
}

void TRLEEncoder::FlushRun() {
    if (runLength_ == 1)
        EmitPlain(pixel_);
    else if (emittedCount_ == 0)
        FlushFromClear(runLength_);
    else if (longestRun_ > 1 && tablePixel_ == pixel_)
        FlushWithTable(runLength_);
    else
        FlushClearOrRepeat(runLength_);
    runLength_ = 0;
}

void TRLEEncoder::CompressPixels() {
    runBaseCode_ = clearCode_ + 2;
    widthBumpStart_ = clearCode_ - 1;
    clearThresholdStart_ = bitsPerPixel_ > 3 ? clearCode_ - 2 : 9;
    maxRunCodes_ = 4095 - (clearCode_ + 2);
    tablePixel_ = -1;
    pixel_ = -1;
    runLength_ = 0;
    ResetCodes();

    const auto tableSize = static_cast<uint32_t>(tableSize_);
    for (const uint8_t* row = FirstRow(); row; row = NextRow()) {
        const uint8_t* const end = row + width_;
        for (const uint8_t* p = row; p != end;) {
            const uint32_t pixel = *p;
            if (pixel >= tableSize)
                RaiseColorNotInTable();
            if (runLength_ > 0 && static_cast<int>(pixel) != pixel_)
                FlushRun();
            pixel_ = static_cast<int>(pixel);
            const uint8_t* runEnd = p + 1;
            while (runEnd != end && *runEnd == pixel)
                ++runEnd;
            runLength_ += runEnd - p;
            p = runEnd;
        }
    }
    if (runLength_ > 0)
        FlushRun();
}
