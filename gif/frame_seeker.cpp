#include "gif/frame_seeker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/painter.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/painter_clock.h"
#include "platform/palette.h"

namespace {

// Kept states are spread so that there are about this many, however long the animation...
constexpr int TargetKeyframeCount = 64;
// ...but never closer than this, nor further apart than the longest replay a step may take.
constexpr int MinimumKeyframeInterval = 8;
constexpr int MaximumKeyframeInterval = 64;

// Time for a replay that must not wait: every wait and sleep returns at once, moving the clock by
// its length, and no message is served (a step must not run other user-interface code).
class TInstantClock final : public TPainterClock {
public:
    uint64_t Tick() override { return now_; }
    TWaitResult WaitForWake(TAutoResetEvent&, uint32_t TimeoutMs) override {
        now_ += TimeoutMs;
        return wrTimeout;
    }
    void Sleep(uint32_t Ms) override { now_ += Ms; }
    void ProcessMessages() override {}

private:
    uint64_t now_ = 0;
};

// Copies Source's pixels into Bitmap, which has the same size and format.
void Load(TBitmap& Bitmap, const QImage& Source) {
    const size_t bytes = std::min<size_t>(static_cast<size_t>(Bitmap.BytesPerScanLine()),
                                          static_cast<size_t>(Source.bytesPerLine()));
    const int rows = std::min(Bitmap.Height(), Source.height());
    for (int y = 0; y < rows; ++y)
        std::memcpy(Bitmap.ScanLine(y), Source.constScanLine(y), bytes);
}

int64_t BytesOf(const QImage& Image) {
    return Image.isNull() ? 0 : static_cast<int64_t>(Image.sizeInBytes());
}

// The fastest zlib level: a state is compressed once, while the window is idle or as a step
// first passes it, and level 1 already packs a GIF's composite to about a sixth.
constexpr int StateCompression = 1;

} // namespace

TGIFFrameSeeker::TGIFFrameSeeker(TGIFImage& Image, TGIFDrawFlags Flags, TColor BackColor,
                                 int KeyframeInterval)
    : image_(Image),
      flags_(static_cast<TGIFDrawFlags>((Flags & ~(dfThreaded | dfCheckCanvas)) | dfAnimate)),
      backColor_(BackColor) {
    const TGIFImageList& frames = Image.FrameList();
    while (playableCount_ < frames.ItemCount() && !frames.Frame(playableCount_).IsEmptyFrame())
        ++playableCount_;

    // The painter composes in buffers exactly when it is to restore something.
    buffered_ = flags_ & dfClearOnLoop;
    for (int i = 0; i < frames.ItemCount() && !buffered_; ++i)
        if (const auto* control = frames.Frame(i).ControlBlock())
            buffered_ = control->DisposalMode() == dispRestoreBackground ||
                        control->DisposalMode() == dispRestorePrevious;

    interval_ = KeyframeInterval > 0
                    ? KeyframeInterval
                    : std::clamp((playableCount_ + TargetKeyframeCount - 1) / TargetKeyframeCount,
                                 MinimumKeyframeInterval, MaximumKeyframeInterval);
    const TRect area = CompositeArea(Image.Width(), Image.Height());
    width_ = area.Width();
    height_ = area.Height();
    if (width_ <= 0 || height_ <= 0)
        playableCount_ = 0; // nothing a painter could paint on
    if (playableCount_ > 0)
        keyframes_.resize(static_cast<size_t>((playableCount_ - 1) / interval_) + 1);

    target_ = std::make_unique<TBitmap>();
    try {
        target_->SetPalette(CopyPalette(Image.GetPalette()));
    } catch (const Exception&) {
        // No table to make a palette from: the frames bring their own.
    }
    // Sized by the first step: a seeker made for a picture nobody steps through (a still
    // picture of a large logical screen) costs no screen-sized bitmap.
}

TGIFFrameSeeker::~TGIFFrameSeeker() = default;

TGIFFrameSeeker::TKeptState TGIFFrameSeeker::Keep(const TState& State) {
    const auto pack = [](const QImage& Image) {
        TPackedBitmap packed;
        if (Image.isNull())
            return packed;
        packed.Pixels = qCompress(Image.constBits(), static_cast<qsizetype>(Image.sizeInBytes()),
                                  StateCompression);
        // qCompress writes into a buffer of the worst case's size and keeps it.
        packed.Pixels.squeeze();
        packed.Size = Image.size();
        packed.Format = Image.format();
        packed.ColorTable = Image.colorTable();
        return packed;
    };
    TKeptState kept;
    kept.Compose = pack(State.Compose);
    kept.ShownIsCompose = !State.Compose.isNull() && State.Shown == State.Compose;
    if (!kept.ShownIsCompose)
        kept.Shown = pack(State.Shown);
    kept.Disposal = State.Disposal;
    kept.Valid = State.Valid;
    return kept;
}

TGIFFrameSeeker::TState TGIFFrameSeeker::Restore(const TKeptState& Kept) {
    const auto unpack = [](const TPackedBitmap& Packed) {
        if (Packed.Pixels.isEmpty())
            return QImage();
        QImage image(Packed.Size, Packed.Format);
        image.setColorTable(Packed.ColorTable);
        const QByteArray pixels = qUncompress(Packed.Pixels);
        if (image.isNull() || pixels.size() != image.sizeInBytes())
            throw std::bad_alloc();
        std::memcpy(image.bits(), pixels.constData(), static_cast<size_t>(pixels.size()));
        return image;
    };
    TState state;
    state.Compose = unpack(Kept.Compose);
    state.Shown = Kept.ShownIsCompose ? state.Compose : unpack(Kept.Shown);
    state.Disposal = Kept.Disposal;
    state.Valid = Kept.Valid;
    return state;
}

void TGIFFrameSeeker::Reset() {
    for (TKeptState& state : keyframes_)
        state = TKeptState{};
    restored_ = TState{};
    restoredIndex_ = -1;
    compose_ = QImage();
    current_ = -1;
}

int64_t TGIFFrameSeeker::HeldBytes() const {
    int64_t bytes = BytesOf(target_->Image()) + BytesOf(compose_);
    for (const TKeptState& state : keyframes_)
        bytes += state.Compose.Pixels.size() + state.Shown.Pixels.size();
    bytes += BytesOf(restored_.Compose);
    // An unpacked shown picture equal to the compose buffer shares its pixels.
    if (restored_.Shown.constBits() != restored_.Compose.constBits())
        bytes += BytesOf(restored_.Shown);
    return bytes;
}

uint8_t TGIFFrameSeeker::DisposalOf(int Index) const {
    // As the painter reads it: the last graphic control extension of the frame, else dispKeep.
    uint8_t disposal = dispKeep;
    const TGIFExtensionList& extensions = image_.FrameList().Frame(Index).FrameExtensions();
    for (int i = 0; i < extensions.ItemCount(); ++i)
        if (const auto* control =
                dynamic_cast<const TGIFGraphicControlExtension*>(&extensions.Extension(i)))
            disposal = static_cast<uint8_t>(control->DisposalMode());
    return disposal;
}

TGIFFrameSeeker::TState TGIFFrameSeeker::CurrentState() const {
    TState state;
    state.Compose = compose_;
    state.Shown = target_->Image().copy();
    state.Disposal = disposal_;
    state.Valid = true;
    return state;
}

void TGIFFrameSeeker::Seed(const TState& State) {
    Load(*target_, State.Shown);
    compose_ = State.Compose;
    disposal_ = State.Disposal;
}

const TBitmap* TGIFFrameSeeker::Composite(int Index) {
    if (playableCount_ == 0)
        return nullptr;
    Index = std::clamp(Index, 0, playableCount_ - 1);
    if (Index == current_)
        return target_.get();
    if (target_->Width() != width_ || target_->Height() != height_)
        target_->SetSize(width_, height_);

    // Start from the nearest kept state at or before Index, or from the state shown now when
    // that is nearer.
    int from = 0;
    int kept = -1;
    for (int k = Index / interval_; k >= 0; --k) {
        if (keyframes_[static_cast<size_t>(k)].Valid) {
            from = k * interval_ + 1;
            kept = k;
            break;
        }
    }
    const TState* start = nullptr;
    TState here;
    if (current_ >= 0 && current_ < Index && current_ + 1 >= from) {
        here = CurrentState();
        from = current_ + 1;
        start = &here;
    } else if (kept >= 0) {
        if (restoredIndex_ != kept) {
            restored_ = Restore(keyframes_[static_cast<size_t>(kept)]);
            restoredIndex_ = kept;
        }
        start = &restored_;
    }
    if (start != nullptr && from > Index) {
        // Index is a kept frame.
        Seed(*start);
        current_ = Index;
        return target_.get();
    }
    Replay(from, start, Index);
    return target_.get();
}

bool TGIFFrameSeeker::Prepare(int BudgetMs) {
    using TClock = std::chrono::steady_clock;
    const auto until = TClock::now() + std::chrono::milliseconds(BudgetMs);
    for (size_t k = 0; k < keyframes_.size(); ++k) {
        if (keyframes_[k].Valid)
            continue;
        if (TClock::now() >= until)
            return false;
        // Replaying up to the missing state keeps it (and every state met on the way).
        Composite(static_cast<int>(k) * interval_);
    }
    return true;
}

void TGIFFrameSeeker::Replay(int From, const TState* State, int To) {
    TState start;
    if (State != nullptr)
        start = *State;

    // A kept state cannot hand the painter its previous disposal code: a fresh painter takes
    // dispKeep. That matters only to a first frame with code 3, which the painter lays on the
    // compose buffer (previous code 2 or 3) or does not draw (previous code 4 to 7) instead of
    // drawing it on the target. Not drawing is done here; laying on the compose buffer is what
    // drawing on a target that shows the compose buffer gives, so the target is seeded with it.
    bool showCompose = false;
    if (State != nullptr && buffered_) {
        while (From <= To && DisposalOf(From) == dispRestorePrevious &&
               start.Disposal > dispRestorePrevious) {
            start.Disposal = dispRestorePrevious;
            if (From % interval_ == 0 && !keyframes_[static_cast<size_t>(From / interval_)].Valid)
                keyframes_[static_cast<size_t>(From / interval_)] = Keep(start);
            ++From;
        }
        if (From > To) {
            Seed(start);
            current_ = To;
            return;
        }
        showCompose =
            DisposalOf(From) == dispRestorePrevious && start.Disposal >= dispRestoreBackground;
    }

    if (State == nullptr) {
        TCanvas& canvas = target_->Canvas();
        canvas.Brush().Color = backColor_;
        canvas.Brush().Style = bsSolid;
        canvas.FillRect({0, 0, width_, height_});
    }

    TInstantClock clock;
    auto* painter = new TGIFPainter(image_, target_->Canvas(), {0, 0, width_, height_}, flags_,
                                    nullptr, &clock);
    bool first = true;
    bool reached = false;
    painter->OnAnimationStart = [&](TObject*) {
        if (State == nullptr)
            return;
        if (TBitmap* compose = painter->ComposeBuffer(); compose && !start.Compose.isNull())
            Load(*compose, start.Compose);
        // The painter took what lies behind the picture from its target, which shows a frame.
        if (TBitmap* background = painter->BackgroundSnapshot()) {
            background->Canvas().Brush().Color = backColor_;
            background->Canvas().Brush().Style = bsSolid;
            background->Canvas().FillRect({0, 0, width_, height_});
        }
        Load(*target_, showCompose ? start.Compose : start.Shown);
    };
    painter->OnBeforeFrame = [&](TObject*) {
        if (first && From > 0)
            painter->SetCurrentFrame(From);
        first = false;
    };
    painter->OnAfterFrame = [&](TObject*) {
        const int index = painter->CurrentFrame();
        const TBitmap* compose = painter->ComposeBuffer();
        if (index % interval_ == 0) {
            TKeptState& kept = keyframes_[static_cast<size_t>(index / interval_)];
            if (!kept.Valid) {
                TState state;
                // Compressed from the painter's own bitmaps: no copy of them is made.
                if (compose)
                    state.Compose = compose->Image();
                state.Shown = target_->Image();
                state.Disposal = painter->Disposal();
                state.Valid = true;
                kept = Keep(state);
            }
        }
        if (index >= To) {
            compose_ = compose ? compose->Image().copy() : QImage();
            disposal_ = painter->Disposal();
            reached = true;
            painter->Stop();
        }
    };
    current_ = -1;
    painter->Execute(); // frees the painter
    if (reached)
        current_ = To;
}
