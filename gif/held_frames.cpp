#include "gif/held_frames.h"

#include <algorithm>
#include <chrono>

#include "gif/frame_seeker.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"

THeldFrameFinder::THeldFrameFinder(TGIFImage& Image, TGIFDrawFlags Flags, TColor BackColor) {
    // The walk only ever goes one frame forward, so the seeker needs no kept states on the way:
    // one interval over the whole animation keeps its memory at its working bitmaps.
    const int interval = std::max(Image.FrameList().ItemCount(), 1);
    seeker_ = std::make_unique<TGIFFrameSeeker>(Image, Flags, BackColor, interval);
    frameCount_ = seeker_->FrameCount();
    held_.reserve(static_cast<size_t>(frameCount_));
}

THeldFrameFinder::~THeldFrameFinder() = default;

bool THeldFrameFinder::Done() const {
    return Known() >= frameCount_;
}

bool THeldFrameFinder::Advance(int BudgetMs) {
    if (Done())
        return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(BudgetMs);
    if (frameCount_ == 1) {
        // A lone frame follows nothing: known without composing a picture of the screen's size.
        held_.push_back(false);
    }
    while (!Done()) {
        const int index = Known();
        const TBitmap* shown = seeker_->Composite(index);
        if (shown == nullptr)
            break;
        const QImage& picture = shown->Image();
        held_.push_back(index > 0 && picture == previous_);
        // A deep copy: the seeker paints the next frame into the same bitmap.
        previous_ = picture.copy();
        if (std::chrono::steady_clock::now() >= end)
            break;
    }
    if (Done()) {
        seeker_.reset();
        previous_ = QImage();
    }
    return Done();
}

bool THeldFrameFinder::Held(int Index) const {
    return Index >= 0 && Index < Known() && held_[static_cast<size_t>(Index)];
}
