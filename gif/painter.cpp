#include "gif/painter.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "gif/application_extension.h"
#include "gif/frame_drawing.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/main_thread.h"
#include "platform/message_loop.h"
#include "platform/mul_div.h"

namespace {

// The colour of a window's background where no picture says otherwise.
constexpr TColor SystemWindowColor = clWhite;
// The longest slice a synchronous wait sleeps before it serves the message queue again.
constexpr int64_t SynchronousSliceMs = 100;

// A bitmap of Rect's size filled from Rect of Canvas.
std::unique_ptr<TBitmap> SnapshotOf(TCanvas& Canvas, const TRect& Rect, TColor Fill) {
    auto bitmap = std::make_unique<TBitmap>(Rect.Width(), Rect.Height());
    TCanvas& canvas = bitmap->Canvas();
    canvas.Brush().Color = Fill;
    canvas.SetCopyMode(cmSrcCopy);
    canvas.CopyRect({0, 0, Rect.Width(), Rect.Height()}, Canvas, Rect);
    return bitmap;
}

} // namespace

// What a run keeps from pass to pass; a restart begins with a fresh one.
struct TGIFPainter::TRunState {
    int LoopCount = 1;     // passes still to play; -1 endless
    int LoopStart = 0;     // first frame of every pass after the first
    bool LoopSeen = false; // the first loop extension of the run has been met
    int Delay = 0;         // delay before the next frame, in file units
    // The schedule: every frame is due at a time counted from where the schedule was anchored
    // (the run's start, a wake, a stall), never from when the frame before it was painted, so
    // the time spent painting does not add up into a slower rate.
    uint64_t Due = 0;  // when the frame waited for is due
    int64_t Carry = 0; // what rounding Due to whole milliseconds left over, in 1/Speed ms
    int Speed = 0;     // the speed Carry was counted at
};

TGIFPainter::TGIFPainter(TGIFImage& Image, TCanvas& Canvas, const TRect& Rect, TGIFDrawFlags Flags,
                         TGIFPainter** OwnerSlot, TPainterClock* Clock)
    : TThread(true), image_(&Image), targetCanvas_(&Canvas), targetRect_(Rect), drawFlags_(Flags),
      playbackSpeed_(Image.PlaybackSpeed()), browserTiming_(Image.BrowserTiming()),
      ownerSlot_(OwnerSlot), clock_(Clock != nullptr ? Clock : &SystemPainterClock()) {
    SetFreeOnTerminate(true);
    OnTerminate = [this](TObject*) { DetachFromImage(); };

    const int frameCount = Image.FrameList().ItemCount();
    if ((Flags & dfThreaded) && (Flags & dfAnimate) && frameCount > 1 && PlaybackSpeed() >= 0)
        wakeEvent_ = std::make_unique<TAutoResetEvent>(false);

    if (Image.FillColor() != FillColorNone)
        fillColor_ = Image.FillColor() & 0xFFFFFF;
    else if (Image.FileHeader().GlobalTable().EntryCount() > 0)
        fillColor_ = Image.FileHeader().ScreenBackColor();
    else
        fillColor_ = SystemWindowColor;

    std::set<int> disposals;
    if (Flags & dfClearOnLoop)
        disposals.insert(dispRestoreBackground);
    for (int i = 0; i < frameCount; ++i)
        if (const auto* control = Image.FrameList().Frame(i).ControlBlock())
            disposals.insert(control->DisposalMode());

    const bool restoresBackground = disposals.contains(dispRestoreBackground);
    if (restoresBackground && (Flags & dfTransparent))
        backgroundSnapshot_ = SnapshotOf(Canvas, Rect, fillColor_);
    if (restoresBackground || disposals.contains(dispRestorePrevious)) {
        composeBuffer_ = SnapshotOf(Canvas, Rect, fillColor_);
        scratchBuffer_ = std::make_unique<TBitmap>(Rect.Width(), Rect.Height());
        scratchBuffer_->Canvas().Brush().Color = fillColor_;
        scratchBuffer_->Canvas().SetCopyMode(cmSrcCopy);
    }

    if (ownerSlot_ != nullptr)
        *ownerSlot_ = this;
}

TGIFPainter::~TGIFPainter() {
    if (!Threaded())
        DetachFromImage();
    // A threaded run's error cannot leave a destructor: it goes to the main thread's queue and is
    // raised by whatever serves that queue next.
    if (pendingError_ && Threaded())
        QueueOnMainThread([error = pendingError_] { std::rethrow_exception(error); });
}

void TGIFPainter::Start() {
    if (Threaded())
        Resume();
}

void TGIFPainter::Stop() {
    Terminate();
    if (!Threaded())
        return;
    if (wakeEvent_)
        wakeEvent_->Set();
    SetPriority(tpNormal);
    while (Suspended())
        Resume();
}

void TGIFPainter::SetPlaybackSpeed(int Percent) {
    Percent = std::clamp(Percent, 0, 1000);
    if (Percent == playbackSpeed_.load())
        return;
    playbackSpeed_ = Percent;
    if (wakeEvent_)
        wakeEvent_->Set();
    else
        restartRequested_ = true;
}

void TGIFPainter::SetCurrentFrame(int Index) {
    if (Index >= 0 && Index < FrameCount())
        currentFrame_ = Index;
}

int TGIFPainter::FrameCount() const {
    const TGIFImage* image = image_.load();
    return image != nullptr ? image->FrameList().ItemCount() : 0;
}

TGIFSubImage* TGIFPainter::FrameAt(int Index) const {
    const TGIFImage* image = image_.load();
    if (image == nullptr || Index < 0 || Index >= image->FrameList().ItemCount())
        return nullptr;
    return &image->FrameList().Frame(Index);
}

void TGIFPainter::Execute() {
    try {
        Run();
    } catch (const Exception&) {
        Terminate();
        pendingError_ = std::current_exception();
    }
    if (Threaded())
        return;
    // A synchronous run ends its painter; the caught error leaves with it.
    std::exception_ptr error = std::exchange(pendingError_, nullptr);
    delete this;
    if (error)
        std::rethrow_exception(error);
}

void TGIFPainter::Run() {
    restartRequested_ = true;
    while (restartRequested_.load() && !Terminated()) {
        currentFrame_ = 0;
        Fire(OnAnimationStart);
        hasPainted_ = false;
        restartRequested_ = false;

        TRunState state;
        state.Delay = Threaded() ? 0 : 1;
        previousDisposal_ = dispKeep;
        seededPreviousDisposal_ = -1;
        AnchorSchedule(state, clock_->Tick());

        while ((state.LoopCount != 0 || (drawFlags_ & dfLoopForever)) && !Interrupted()) {
            currentFrame_ = state.LoopStart;
            if (hasPainted_.load())
                Fire(OnLoopPass);
            PlayFrames(state);
            if (state.LoopCount > 0)
                --state.LoopCount;
            if (!(drawFlags_ & dfAnimate) || !(drawFlags_ & dfLoop))
                break;
        }
    }
    currentFrame_ = -1;
    Fire(OnAnimationEnd);
}

void TGIFPainter::PlayFrames(TRunState& State) {
    while (currentFrame_.load() < FrameCount() && !Interrupted()) {
        TGIFSubImage* frame = FrameAt(currentFrame_.load());
        if (frame == nullptr || frame->IsEmptyFrame())
            break;
        WaitBeforeFrame(State);
        if (Terminated())
            break;
        Fire(OnBeforeFrame);
        if (Terminated())
            break;
        // The frame may have been chosen anew while the painter waited. The index is taken once:
        // a frame chosen from here on comes next, after this one.
        const int shown = currentFrame_.load();
        frame = FrameAt(shown);
        if (frame == nullptr)
            break;

        ReadFrameExtensions(*frame, State);
        RunOnMainThread([this, shown] {
            // Taken here, on the main thread that seeded it, so that the code of the frame this
            // painter showed before a pause cannot overwrite it.
            if (const int seeded = seededPreviousDisposal_.exchange(-1); seeded >= 0)
                previousDisposal_ = static_cast<uint8_t>(seeded);
            if (composeBuffer_)
                PaintFrameBuffered(shown);
            else
                PaintFrameDirect(shown);
        });
        previousDisposal_ = disposal_;
        if (Terminated())
            break;

        State.Delay = NextDelay(*frame);
        Fire(OnAfterFrame);
        // A frame chosen meanwhile comes next, without the increment.
        int expected = shown;
        currentFrame_.compare_exchange_strong(expected, shown + 1);
        if (Terminated() || !(drawFlags_ & dfAnimate))
            break;
    }
}

void TGIFPainter::ReadFrameExtensions(TGIFSubImage& Frame, TRunState& State) {
    disposal_ = dispKeep;
    const TGIFExtensionList& extensions = Frame.FrameExtensions();
    for (int i = 0; i < extensions.ItemCount(); ++i) {
        TGIFExtension& extension = extensions.Extension(i);
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(&extension)) {
            if (State.LoopSeen)
                continue;
            State.LoopSeen = true;
            State.LoopCount = loop->LoopCount();
            if ((State.LoopCount == 0 || (drawFlags_ & dfLoopForever)) && Threaded())
                State.LoopCount = -1;
            State.LoopStart = currentFrame_.load();
        } else if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(&extension)) {
            disposal_ = static_cast<uint8_t>(control->DisposalMode());
        }
    }
}

int PlayedDelayUnits(int StoredDelay, bool BrowserTiming) {
    if (BrowserTiming)
        return StoredDelay < BrowserMinimumDelay ? BrowserDefaultDelay : StoredDelay;
    if (StoredDelay == 0)
        return DefaultFrameDelay;
    return std::max(StoredDelay, MinimumFrameDelay);
}

int64_t DelayUnitsToMs(int64_t Units, bool BrowserTiming, int SpeedPercent) {
    if (SpeedPercent < 1)
        return 0;
    const int unitMs = BrowserTiming ? BrowserDelayUnitMs : DelayUnitMs;
    return Units * unitMs * 100 / SpeedPercent;
}

int64_t PlayedDelayMs(int StoredDelay, bool BrowserTiming, int SpeedPercent) {
    return DelayUnitsToMs(PlayedDelayUnits(StoredDelay, BrowserTiming), BrowserTiming,
                          SpeedPercent);
}

int TGIFPainter::NextDelay(TGIFSubImage& Frame) const {
    const TGIFGraphicControlExtension* control = Frame.ControlBlock();
    const int stored = control != nullptr ? control->FrameDelay() : 0;
    int delay = PlayedDelayUnits(stored, browserTiming_.load());
    if (delay > MaximumFrameDelay && !Threaded())
        delay = MaximumFrameDelay;
    return delay;
}

void TGIFPainter::WaitBeforeFrame(TRunState& State) {
    if (State.Delay < 1) {
        // The first frame of a threaded run: no wait and no early rendering.
        lastWait_ = 0;
        clock_->Sleep(0);
        return;
    }
    // Rendering before the time stamp makes it part of the time the wait takes up. It
    // runs on the main thread, like every other rendering: a frame's bitmap is never made by two
    // threads at once, and the progress it reports reaches its handler there.
    RunOnMainThread([this] {
        if (TGIFSubImage* frame = FrameAt(currentFrame_.load()))
            frame->GetFrameBitmap();
    });
    const uint64_t now = clock_->Tick();

    const int speed = playbackSpeed_.load();
    const bool endless = speed < 1 && Threaded();
    int64_t wait = 0;
    if (speed < 1) {
        wait = int64_t{MaximumFrameDelay} * DelayUnit();
    } else {
        if (speed != State.Speed)
            AnchorSchedule(State, now);
        // At most 65535 units of 12 ms times 100: no overflow.
        const int64_t scaled = int64_t{State.Delay} * DelayUnit() * 100 + State.Carry;
        const int64_t interval = scaled / speed;
        State.Carry = scaled % speed;
        State.Due += static_cast<uint64_t>(interval);
        wait = static_cast<int64_t>(State.Due - now);
        if (wait < -interval) {
            // More than a whole frame behind (a stall, frames slower to paint than their delay):
            // the schedule starts again from here instead of hurrying through the frames missed.
            AnchorSchedule(State, now);
            wait = 0;
        }
        wait = std::max<int64_t>(wait, 0);
    }
    lastWait_ = endless ? -1 : wait;

    if (Threaded())
        WaitThreaded(State, wait, endless);
    else
        WaitSynchronous(wait);
}

void TGIFPainter::WaitThreaded(TRunState& State, int64_t Wait, bool Endless) {
    const bool endless = Endless;
    if (!endless && Wait <= 0)
        return;
    const uint32_t timeout =
        endless ? InfiniteWait : static_cast<uint32_t>(std::min<int64_t>(Wait, InfiniteWait - 1));
    if (!wakeEvent_) {
        // Nothing can end the wait early (only a painter showing one frame lacks the event).
        if (!endless)
            clock_->Sleep(timeout);
        return;
    }
    if (clock_->WaitForWake(*wakeEvent_, timeout) != wrTimeout)
        AnchorSchedule(State, clock_->Tick());
}

void TGIFPainter::AnchorSchedule(TRunState& State, uint64_t Tick) const {
    State.Due = Tick;
    State.Speed = playbackSpeed_.load();
    // Half a millisecond to start with: the times are rounded to the nearest millisecond.
    State.Carry = std::max(State.Speed, 1) / 2;
}

void TGIFPainter::WaitSynchronous(int64_t Wait) {
    if (Wait < 1)
        Wait = 1;
    uint64_t mark = clock_->Tick();
    while (Wait > 0 && !Interrupted()) {
        clock_->Sleep(static_cast<uint32_t>(std::min(Wait, SynchronousSliceMs)));
        const uint64_t now = clock_->Tick();
        Wait -= static_cast<int64_t>(now - mark);
        mark = now;
        clock_->ProcessMessages();
        if (QuitRequested()) {
            // Leave the quit for the loop that waits for it, and end the run.
            PostQuitMessage(QuitExitCode());
            Stop();
        }
    }
}

void TGIFPainter::PaintFrameDirect(int Index) {
    TGIFSubImage* frame = FrameAt(Index);
    if (frame != nullptr)
        frame->DrawFrame(*targetCanvas_, targetRect_, drawFlags_ & dfTransparent,
                         drawFlags_ & dfTile);
    hasPainted_ = true;
    paintedFrame_ = Index;
}

void TGIFPainter::PaintFrameBuffered(int Index) {
    TGIFSubImage* frame = FrameAt(Index);
    if (frame == nullptr)
        return;
    if ((drawFlags_ & dfCheckCanvas) && targetCanvas_->Kind() != ckDisplay) {
        Stop();
        return;
    }
    const bool clearFirst = (drawFlags_ & dfClearOnLoop) && Index == 0;

    TCanvas* surface = nullptr;
    TRect area;
    bool copyToTarget = false;
    bool restoreAfter = false;
    const TRect whole{0, 0, composeBuffer_->Width(), composeBuffer_->Height()};
    switch (disposal_) {
    case dispUnspecified:
    case dispKeep:
    case dispRestoreBackground:
        surface = &composeBuffer_->Canvas();
        area = whole;
        copyToTarget = true;
        restoreAfter = disposal_ == dispRestoreBackground;
        break;
    case dispRestorePrevious:
        if (previousDisposal_ <= dispKeep) {
            surface = targetCanvas_;
            area = targetRect_;
        } else if (previousDisposal_ <= dispRestorePrevious) {
            surface = &scratchBuffer_->Canvas();
            area = whole;
            copyToTarget = true;
        }
        break;
    default:
        break;
    }

    if (clearFirst)
        RestoreFrameArea(*frame);
    if (surface == &scratchBuffer_->Canvas())
        surface->CopyRect(whole, composeBuffer_->Canvas(), whole);
    if (surface != nullptr)
        frame->DrawFrame(*surface, area, drawFlags_ & dfTransparent, drawFlags_ & dfTile);
    if (copyToTarget) {
        targetCanvas_->SetCopyMode(cmSrcCopy);
        targetCanvas_->CopyRect(targetRect_, *surface, area);
    }
    if (restoreAfter)
        RestoreFrameArea(*frame);
    hasPainted_ = true;
    paintedFrame_ = Index;
}

void TGIFPainter::RestoreFrameArea(TGIFSubImage& Frame) {
    TCanvas& canvas = composeBuffer_->Canvas();
    const TRect whole{0, 0, composeBuffer_->Width(), composeBuffer_->Height()};
    const bool transparent = drawFlags_ & dfTransparent;
    const bool tile = drawFlags_ & dfTile;
    const TGIFImage* image = image_.load();
    const int screenWidth = image != nullptr ? image->Width() : 0;
    const int screenHeight = image != nullptr ? image->Height() : 0;

    std::vector<TRect> tiles;
    if (tile && screenWidth > 0 && screenHeight > 0)
        tiles = TileRects(whole, Frame.FrameBounds(), screenWidth, screenHeight);

    canvas.SetCopyMode(cmSrcCopy);
    if (transparent && backgroundSnapshot_) {
        TCanvas& background = backgroundSnapshot_->Canvas();
        if (!tile) {
            const TRect area = Frame.ScaleFrameRect(whole);
            canvas.CopyRect(area, background, area);
        } else {
            for (const TRect& rect : tiles)
                canvas.CopyRect(rect, background, rect);
        }
        return;
    }
    canvas.Brush().Color = fillColor_;
    canvas.Brush().Style = bsSolid;
    if (!transparent && tile && Frame.Width() != screenWidth && Frame.Height() != screenHeight) {
        for (const TRect& rect : tiles)
            canvas.FillRect(rect);
        return;
    }
    canvas.FillRect(Frame.ScaleFrameRect(whole));
}

void TGIFPainter::RunOnMainThread(const std::function<void()>& Step) {
    if (Terminated())
        return;
    if (!Threaded()) {
        Step();
        return;
    }
    // A step handed over just before Stop must not run after it.
    Synchronize([this, &Step] {
        if (!Terminated())
            Step();
    });
}

void TGIFPainter::Fire(const TNotifyEvent& Handler) {
    if (!Handler)
        return;
    delivering_ = Handler;
    RunOnMainThread([this] {
        if (delivering_)
            delivering_(this);
    });
    delivering_ = nullptr;
}

void TGIFPainter::DetachFromImage() {
    if (TGIFImage* image = image_.load()) {
        auto list = image->PainterList().LockList();
        if (ownerSlot_ != nullptr && *ownerSlot_ == this)
            *ownerSlot_ = nullptr;
        std::erase(*list, this);
        image_ = nullptr;
    }
    composeBuffer_.reset();
    scratchBuffer_.reset();
    backgroundSnapshot_.reset();
    wakeEvent_.reset();
}
