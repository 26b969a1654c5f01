// TGIFPainter: plays the frames of one TGIFImage onto one rectangle of one canvas.
//
// A painter is made only by its image (TGIFImage::CreatePainter). Threaded (dfThreaded), it is a
// thread of its own that waits out the frame delays and hands every rendering, every paint step
// and every event to the main thread (Synchronize), waiting until it has run: frames are
// rendered and progress is reported on the main thread only. Synchronous, the whole run happens in
// the caller, which keeps its message queue served while it waits, and the painter destroys
// itself at the end of the run.
//
// All waiting and time keeping goes through a TPainterClock, so that a run can be played against
// virtual time.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "gif/draw_flags.h"
#include "gif/gif_types.h"
#include "platform/auto_reset_event.h"
#include "platform/color.h"
#include "platform/painter_clock.h"
#include "platform/progress.h"
#include "platform/thread.h"

class TBitmap;
class TCanvas;
class TGIFImage;
class TGIFSubImage;

// Milliseconds per delay unit of the file (12, not 10).
inline constexpr int DelayUnitMs = 12;
// With browser timing: a delay unit is 10 ms, and delays below BrowserMinimumDelay units play as
// BrowserDefaultDelay units, as web browsers play them.
inline constexpr int BrowserDelayUnitMs = 10;
inline constexpr int BrowserMinimumDelay = 2;
inline constexpr int BrowserDefaultDelay = 10;
// Units used when a frame has no control extension or its delay is 0.
inline constexpr int DefaultFrameDelay = 10;
// Smaller non-zero delays are raised to this.
inline constexpr int MinimumFrameDelay = 3;
// Larger delays are cut to this, in synchronous mode only; also the longest synchronous wait.
inline constexpr int MaximumFrameDelay = 1000;

// The delay, in units of the file's timing, that a painter plays for a frame whose control block
// stores StoredDelay (0 without one): small delays raised as the timing asks. The synchronous
// painter's cut to MaximumFrameDelay is not applied here.
int PlayedDelayUnits(int StoredDelay, bool BrowserTiming);
// Units of the timing as milliseconds at SpeedPercent (100: as stored); 0 for a speed below 1
// (the painter then waits without end).
int64_t DelayUnitsToMs(int64_t Units, bool BrowserTiming, int SpeedPercent);
// The milliseconds a threaded painter waits for a frame whose control block stores StoredDelay.
int64_t PlayedDelayMs(int StoredDelay, bool BrowserTiming, int SpeedPercent);

// The image's FillColor when the painters are to choose their fill colour themselves.
inline constexpr TColor FillColorNone = 0x1FFFFFFF;

class TGIFPainter : public TThread {
public:
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    // Created suspended, freeing itself on termination, with DetachFromImage as its end handler.
    // OwnerSlot, when given, is made to name the new painter and cleared when it ends. Clock null
    // means the system clock.
    TGIFPainter(TGIFImage& Image, TCanvas& Canvas, const TRect& Rect, TGIFDrawFlags Flags,
                TGIFPainter** OwnerSlot, TPainterClock* Clock = nullptr);
    ~TGIFPainter() override;

    // Threaded: resumes the thread (first start and every resume after a pause). Synchronous:
    // nothing.
    void Start();
    // Asks the run to end. A threaded painter is woken from its wait, set back to normal
    // priority and resumed as often as it was suspended, so that it can run to its end.
    void Stop();

    // The run. Synchronous: called by the image once, in the caller; the painter destroys itself
    // when the run is over and then raises the error the run caught, if any.
    void Execute() override;

    int PlaybackSpeed() const { return playbackSpeed_.load(); }
    bool BrowserTiming() const { return browserTiming_.load(); }
    // Takes effect with the next frame's delay; the frame waited for now keeps its time, so the
    // picture does not jump.
    void SetBrowserTiming(bool Value) { browserTiming_ = Value; }
    // Clamped to 0..1000. A change ends the wait under way (threaded) or restarts the run at the
    // first frame (when there is nothing to wake).
    void SetPlaybackSpeed(int Percent);

    // The frame shown or being shown; -1 when not playing. While the painter waits before a
    // frame this is already the frame that comes next: what the target holds is PaintedFrame.
    int CurrentFrame() const { return currentFrame_.load(); }
    // The frame whose picture the target holds: the frame painted last, or the one a caller
    // seeded the target with (SetPaintedFrame); -1 before either.
    int PaintedFrame() const { return paintedFrame_.load(); }
    // For a caller that seeds the target with the picture of frame Index (see
    // SetPreviousDisposal).
    void SetPaintedFrame(int Index) { paintedFrame_ = Index; }
    // Chooses the frame shown next; indices outside the frame list are ignored.
    void SetCurrentFrame(int Index);

    TGIFImage* Image() const { return image_.load(); }
    TCanvas* TargetCanvas() const { return targetCanvas_; }
    const TRect& TargetRect() const { return targetRect_; }
    TGIFDrawFlags DrawFlags() const { return drawFlags_; }
    bool HasPainted() const { return hasPainted_.load(); }
    bool RestartRequested() const { return restartRequested_.load(); }
    uint8_t Disposal() const { return disposal_; }
    uint8_t PreviousDisposal() const { return previousDisposal_; }
    // For a painter that goes on from a picture composed elsewhere (its target and compose buffer
    // seeded by the caller): the disposal code the next frame it paints takes as its
    // predecessor's, in place of the code of the frame it painted last itself.
    void SetPreviousDisposal(uint8_t Code) { seededPreviousDisposal_ = Code; }
    TColor FillColor() const { return fillColor_; }
    TBitmap* ComposeBuffer() const { return composeBuffer_.get(); }
    TBitmap* ScratchBuffer() const { return scratchBuffer_.get(); }
    TBitmap* BackgroundSnapshot() const { return backgroundSnapshot_.get(); }
    bool HasWakeEvent() const { return wakeEvent_ != nullptr; }
    // The wait the painter computed before the frame it is about to show, in milliseconds (0 for
    // the first frame of a threaded run, -1 for an endless wait).
    int64_t LastWait() const { return lastWait_.load(); }

    // Leaves the image: clears the owner slot, leaves the image's painter list and frees the
    // buffers. Main thread only.
    void DetachFromImage();
    // The image is going away: the painter forgets it without touching its list.
    void ImageDestroyed() { image_ = nullptr; }

    TNotifyEvent OnAnimationStart;
    TNotifyEvent OnBeforeFrame;
    TNotifyEvent OnAfterFrame;
    TNotifyEvent OnLoopPass;
    TNotifyEvent OnAnimationEnd;

    std::string ClassName() const override { return "TGIFPainter"; }

private:
    struct TRunState;

    bool Threaded() const { return drawFlags_ & dfThreaded; }
    bool Interrupted() const { return Terminated() || restartRequested_.load(); }
    void Run();
    void PlayFrames(TRunState& State);
    void WaitBeforeFrame(TRunState& State);
    void WaitThreaded(TRunState& State, int64_t Wait, bool Endless);
    // Starts the schedule of frame times again at Tick, at the current speed.
    void AnchorSchedule(TRunState& State, uint64_t Tick) const;
    void WaitSynchronous(int64_t Wait);
    void ReadFrameExtensions(TGIFSubImage& Frame, TRunState& State);
    int NextDelay(TGIFSubImage& Frame) const;
    int DelayUnit() const { return browserTiming_.load() ? BrowserDelayUnitMs : DelayUnitMs; }

    void PaintFrameDirect(int Index);
    void PaintFrameBuffered(int Index);
    void RestoreFrameArea(TGIFSubImage& Frame);
    void RunOnMainThread(const std::function<void()>& Step);
    void Fire(const TNotifyEvent& Handler);
    TGIFSubImage* FrameAt(int Index) const;
    int FrameCount() const;

    std::atomic<TGIFImage*> image_;
    TCanvas* targetCanvas_;
    TRect targetRect_;
    TGIFDrawFlags drawFlags_;
    std::atomic<int> playbackSpeed_;
    std::atomic<bool> browserTiming_;
    std::atomic<int> currentFrame_{-1};
    std::atomic<int> paintedFrame_{-1};
    uint8_t disposal_ = dispKeep;
    uint8_t previousDisposal_ = dispKeep;
    std::atomic<int> seededPreviousDisposal_{-1}; // taken by the next paint; -1: none
    TColor fillColor_ = clWhite;
    std::unique_ptr<TBitmap> composeBuffer_;
    std::unique_ptr<TBitmap> scratchBuffer_;
    std::unique_ptr<TBitmap> backgroundSnapshot_;
    std::atomic<bool> restartRequested_{false};
    std::atomic<bool> hasPainted_{false};
    TGIFPainter** ownerSlot_;
    std::unique_ptr<TAutoResetEvent> wakeEvent_;
    std::exception_ptr pendingError_;
    TNotifyEvent delivering_; // the handler RunOnMainThread is about to call
    TPainterClock* clock_;
    std::atomic<int64_t> lastWait_{0};
};
