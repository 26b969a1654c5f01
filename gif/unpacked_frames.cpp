/*
 * Keeps an image's unpacked frames in least-recently-used order and packs the oldest when their
 * indices pass the budget.
 */
#include "gif/unpacked_frames.h"

#include <algorithm>

#include "gif/gif_defaults.h"
#include "gif/sub_image.h"

void TGIFUnpackedFrames::Touch(TGIFSubImage& Frame) {
    // A frame that is already the most recent one needs no move and cannot push another past the
    // budget.
    if (!frames_.empty() && frames_.back() == &Frame)
        return;
    Forget(Frame);
    frames_.push_back(&Frame);
    int64_t bytes = UnpackedBytes();
    // Both conditions must hold, so the KeptFrames newest frames stay unpacked even past the
    // budget.
    while (frames_.size() > static_cast<size_t>(KeptFrames) && bytes > UnpackedFrameBudget) {
        TGIFSubImage* oldest = frames_.front();
        frames_.erase(frames_.begin());
        bytes -= oldest->PixelDataSize();
        oldest->PackPixels();
    }
}

void TGIFUnpackedFrames::Forget(const TGIFSubImage& Frame) {
    const auto found = std::find(frames_.begin(), frames_.end(), &Frame);
    if (found != frames_.end())
        frames_.erase(found);
}

int64_t TGIFUnpackedFrames::UnpackedBytes() const {
    int64_t bytes = 0;
    for (const TGIFSubImage* frame : frames_)
        bytes += frame->PixelDataSize();
    return bytes;
}
