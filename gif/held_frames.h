// THeldFrameFinder: which frames of an animation show the same picture as the frame before them
// ("held" frames: a pause made of a frame that changes nothing, or a delay split over frames).
//
// The pictures are those plain playback shows, composed by a frame seeker of its own walking the
// frames in order, so the answer follows every disposal and transparency exactly as the painter
// plays them. The walk is done in slices (Advance), so that a window can run it while idle
// without holding up playback; it holds about three screen-sized bitmaps whatever the frame
// count while it walks, and none once it is done. Main thread only, like the seeker.
#pragma once

#include <memory>
#include <vector>

#include <QImage>

#include "gif/draw_flags.h"
#include "platform/color.h"

class TGIFFrameSeeker;
class TGIFImage;

class THeldFrameFinder {
public:
    // Flags and BackColor: as the view painter plays (see TGIFFrameSeeker).
    THeldFrameFinder(TGIFImage& Image, TGIFDrawFlags Flags, TColor BackColor);
    ~THeldFrameFinder();
    THeldFrameFinder(const THeldFrameFinder&) = delete;
    THeldFrameFinder& operator=(const THeldFrameFinder&) = delete;

    // Composes further frames for about BudgetMs milliseconds (at least one frame); true once
    // every playable frame is known.
    bool Advance(int BudgetMs);
    bool Done() const;
    // The frames known so far: 0 .. Known() - 1.
    int Known() const { return static_cast<int>(held_.size()); }
    // False for a frame not known yet and for frames past the end of a pass.
    bool Held(int Index) const;

private:
    // Both dropped once every frame is known: only the answers stay.
    std::unique_ptr<TGIFFrameSeeker> seeker_;
    QImage previous_;
    int frameCount_ = 0;
    std::vector<bool> held_;
};
