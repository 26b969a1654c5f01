// TGIFFrameSeeker: the picture plain playback shows at any frame of an animation, reached in a
// few milliseconds forward or backward.
//
// Playing from the first frame, a painter leaves on its target, after frame k, a picture that
// depends on every frame before k (disposal, transparency, background). The seeker replays that
// with the painter itself (a synchronous TGIFPainter on a clock that never waits), so the
// composition is the painter's own code and not a copy of it; to keep a step short it keeps the
// painter's state every KeyframeInterval frames (its compose buffer and what its target shows)
// and replays only from the nearest kept state at or before k.
//
// Kept states are made on the way, as steps reach them, and kept compressed: a composite of
// a GIF packs to a fraction of its bitmap, and unpacking one costs less than replaying a
// frame. The interval is chosen from the frame count so that the kept states stay few while a
// step replays a bounded number of frames.
//
// Main thread only, like every painter step. The seeker reads the image and renders its frames
// (their bitmaps are cached by the frames, as playback caches them); it must be dropped (or
// Reset) when the image's frames, flags or fill colour change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include "gif/draw_flags.h"
#include "platform/color.h"

class TBitmap;
class TGIFImage;

class TGIFFrameSeeker {
public:
    // Flags: the draw flags the view painter plays with (dfThreaded and dfCheckCanvas are
    // dropped and dfAnimate added for the replay; they change nothing in the composition).
    // BackColor: what lies behind the picture on the painter's target before the first frame
    // (the window's background), as the view painter finds it there. KeyframeInterval 0 chooses
    // one from the frame count.
    TGIFFrameSeeker(TGIFImage& Image, TGIFDrawFlags Flags, TColor BackColor,
                    int KeyframeInterval = 0);
    ~TGIFFrameSeeker();
    TGIFFrameSeeker(const TGIFFrameSeeker&) = delete;
    TGIFFrameSeeker& operator=(const TGIFFrameSeeker&) = delete;

    // The frames playback reaches: the frames before the first empty frame (a pass ends there).
    int FrameCount() const { return playableCount_; }
    int KeyframeInterval() const { return interval_; }

    // The picture playback shows once frame Index has been painted, of the size of the image's
    // composite bitmap. Index is clamped to 0 .. FrameCount() - 1. The bitmap is the seeker's and
    // stays valid until the next call; null when the image has no playable frame.
    const TBitmap* Composite(int Index);

    // The painter's state after Index, for a painter that is to go on from Index + 1: what its
    // compose buffer holds and the disposal code of frame Index. Valid after Composite(Index).
    const QImage& ComposeAfter() const { return compose_; }
    uint8_t DisposalAfter() const { return disposal_; }
    // The frame Composite last returned; -1 before the first call.
    int CurrentIndex() const { return current_; }

    // Makes the kept states that are still missing, in frame order, for about BudgetMs
    // milliseconds; true once all are made. A window calls it while idle, so that even the first
    // step to a far frame replays only a few frames.
    bool Prepare(int BudgetMs);

    // Bytes held by the kept states (as kept, compressed) and the working bitmaps (frame bitmaps
    // are the image's).
    int64_t HeldBytes() const;
    // Forgets every kept state (the image or the flags changed).
    void Reset();

private:
    struct TState {
        QImage Compose;       // the painter's compose buffer after the frame (null without buffers)
        QImage Shown;         // what its target shows after the frame
        uint8_t Disposal = 0; // disposal code of the frame, the next frame's previous one
        bool Valid = false;
    };
    // A bitmap's pixels compressed, with what it takes to make the bitmap again.
    struct TPackedBitmap {
        QByteArray Pixels; // empty for a null bitmap
        QSize Size;
        QImage::Format Format = QImage::Format_Invalid;
        QList<QRgb> ColorTable;
    };
    // A TState as it is kept between steps.
    struct TKeptState {
        TPackedBitmap Compose;
        TPackedBitmap Shown;
        bool ShownIsCompose = false; // equal pictures are kept once
        uint8_t Disposal = 0;
        bool Valid = false;
    };

    static TKeptState Keep(const TState& State);
    static TState Restore(const TKeptState& Kept);

    // Plays frames From .. To with the painter, starting from State (the state after frame
    // From - 1) or, when State is null and From is 0, from the empty target. Leaves the state
    // after To in target_, compose_ and disposal_, and keeps the states met on the way.
    void Replay(int From, const TState* State, int To);
    void Seed(const TState& State);
    TState CurrentState() const;
    uint8_t DisposalOf(int Index) const;

    TGIFImage& image_;
    TGIFDrawFlags flags_;
    TColor backColor_;
    int interval_ = 1;
    int playableCount_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool buffered_ = false;             // the painter composes in buffers (some frame restores)
    std::vector<TKeptState> keyframes_; // index i holds the state after frame i * interval_
    // The kept state last unpacked, as unpacked: steps backwards within one interval all start
    // from it.
    TState restored_;
    int restoredIndex_ = -1;
    std::unique_ptr<TBitmap> target_;
    QImage compose_;
    uint8_t disposal_ = 0;
    int current_ = -1;
};
