// TRLEEncoder: image data made of runs. It writes only literal pixel codes, clear codes and codes
// that a decoder's table is known to hold for runs of one pixel, and follows how the decoder's
// table and code width grow without keeping a table of its own. Any GIF decoder reads the
// result; it is larger than LZW's except for pictures of long runs.
#pragma once

#include <cstdint>

#include "gif/codec/gif_encoder.h"

class TRLEEncoder : public TGIFEncoder {
protected:
    void ResetCodes() override;
    void CompressPixels() override;

private:
    // Writes Code and follows the decoder: its table gains a code for every code after the
    // first since a clear, which widens the codes at every power of two and is cleared at the
    // current threshold.
    void EmitPlain(int Code);
    // Writes the finished run of pixel_.
    void FlushRun();
    // Right after a clear: builds runs 2, 3, ... of pixel_ in the decoder's table while writing
    // them.
    void FlushFromClear(int64_t Count);
    // Writes the run with the run codes the table holds for pixel_.
    void FlushWithTable(int64_t Count);
    // Writes the run as literals, or clears and builds the runs when that is shorter.
    void FlushClearOrRepeat(int64_t Count);
    // Codes needed to write Count pixels of one colour from a fresh table.
    int64_t Cost(int64_t Count) const;
    // The clear threshold goes up while runs are built, so the table holds out to its end...
    void RaiseClearThreshold() { clearThreshold_ = maxRunCodes_; }
    // ...and back afterwards; a count already at the threshold clears now.
    void RestoreClearThreshold();

    int RunCode(int64_t Length) const { return runBaseCode_ + static_cast<int>(Length) - 2; }

    // Per frame.
    int runBaseCode_ = 0;         // clear + 2: the run code of length 2 right after a clear
    int widthBumpStart_ = 0;      // codes after a clear until the width first grows
    int clearThresholdStart_ = 0; // codes after a clear until the next clear, between runs
    int maxRunCodes_ = 0;         // codes after a clear while the table still has room

    // Decoder tracking.
    int emittedCount_ = 0;   // codes since the last clear
    int nextWidthBump_ = 0;  // emittedCount_ at which the width grows
    int clearThreshold_ = 0; // emittedCount_ at which a clear is written
    int64_t longestRun_ = 0; // the table holds runs of tablePixel_ of length 2..longestRun_
    int tablePixel_ = -1;

    // The run being read.
    int pixel_ = -1;
    int64_t runLength_ = 0;
};
