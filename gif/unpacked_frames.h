// TGIFUnpackedFrames: which of an image's packed frames hold their indices unpacked, in the order
// they were last used, and the packing of the least recently used ones once the unpacked indices
// pass UnpackedFrameBudget.
//
// A frame that is in use while another one unpacks (the painter draws one frame over the
// previous ones, the seeker replays a run of frames) must not lose its indices under its user,
// so a few frames always stay unpacked whatever their size. Used by the thread that uses the
// image, as the frames themselves are.
#pragma once

#include <cstdint>
#include <vector>

class TGIFSubImage;

class TGIFUnpackedFrames {
public:
    // The most recently used frames that stay unpacked even past the budget.
    static constexpr int KeptFrames = 4;

    // Frame unpacked its indices or is being used: it becomes the most recently used one, and
    // the least recently used others are packed while the budget is passed.
    void Touch(TGIFSubImage& Frame);
    // Frame no longer has indices to pack again (packed, emptied, changed or destroyed).
    void Forget(const TGIFSubImage& Frame);

    int Count() const { return static_cast<int>(frames_.size()); }
    // Bytes of indices the listed frames hold.
    int64_t UnpackedBytes() const;

private:
    std::vector<TGIFSubImage*> frames_; // least recently used first
};
