// TGIFImage::Optimize: makes an image smaller before it is written, step by step in a fixed
// order, each step chosen by one option bit.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "gif/application_extension.h"
#include "gif/comment_extension.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/reduce_colors.h"
#include "gif/text_extension.h"

namespace {

const char* const OptimizingText = "Optimizing...";

constexpr int dispNone = 0;
constexpr int dispBackground = 2;
constexpr int dispPrevious = 3;

int DisposalOf(const TGIFSubImage& Frame) {
    const TGIFGraphicControlExtension* control = Frame.ControlBlock();
    return control != nullptr ? control->DisposalMode() : dispNone;
}

// The frame's transparent index, or -1 when it has none.
int TransparentIndexOf(const TGIFSubImage& Frame) {
    if (!Frame.HasTransparency() || Frame.ControlBlock() == nullptr)
        return -1;
    return Frame.ControlBlock()->TransparentEntry();
}

bool Contains(const TRect& Outer, const TRect& Inner) {
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

TRect Intersection(const TRect& A, const TRect& B) {
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

bool SameEntry(const TGIFColorMap& TableA, int IndexA, const TGIFColorMap& TableB, int IndexB) {
    if (&TableA == &TableB && IndexA == IndexB)
        return true;
    if (IndexA >= TableA.EntryCount() || IndexB >= TableB.EntryCount())
        return false;
    return std::memcmp(TableA.EntryData() + IndexA * 3, TableB.EntryData() + IndexB * 3, 3) == 0;
}

class TImageOptimizer {
public:
    TImageOptimizer(TGIFImage& Image, TGIFOptimizeOptions Options, uint8_t ReductionMethod)
        : image_(Image), frames_(Image.FrameList()), options_(Options),
          reductionMethod_(ReductionMethod), totalSteps_(6 * Image.FrameList().ItemCount()) {}

    void Run() {
        if (options_ & ooTables)
            OptimizeTables();
        if (options_ & ooCleanup) {
            DropUnusedTransparency();
            KeepCoveredFrames();
        }
        if (options_ & ooMerge)
            MergeWithEarlierFrames();
        if (options_ & ooCrop)
            CropTransparentFrames();
        if (options_ & ooCleanup)
            DropUnneededBlocks();
        else if ((options_ & ooReduceColors) && reductionMethod_ == redGivenPalette)
            throw GIFException(GIFMessages::InvalidReductionMethod);
    }

private:
    // One frame visited by one step.
    void StepDone() {
        ++stepsDone_;
        image_.ReportProgress(&image_, psRunning,
                              static_cast<uint8_t>(std::min(100, stepsDone_ * 100 / totalSteps_)),
                              false, OptimizingText);
    }

    void OptimizeTables() {
        if (image_.FileHeader().GlobalTable().EntryCount() > 0)
            image_.FileHeader().GlobalTable().OptimizeTable();
        for (int i = 0; i < frames_.ItemCount(); ++i) {
            TGIFLocalColorMap& table = frames_.Frame(i).LocalTable();
            if (table.EntryCount() > 0)
                table.OptimizeTable();
            StepDone();
        }
    }

    // A transparent index no pixel holds makes nothing transparent.
    void DropUnusedTransparency() {
        for (int i = 0; i < frames_.ItemCount(); ++i) {
            TGIFSubImage& frame = frames_.Frame(i);
            const int transparent = TransparentIndexOf(frame);
            if (transparent >= 0) {
                const uint8_t* pixels = std::as_const(frame).PixelData();
                const uint8_t* end = pixels + frame.PixelDataSize();
                if (pixels == nullptr || std::find(pixels, end, transparent) == end)
                    frame.ControlBlock()->SetTransparencyOn(false);
            }
            StepDone();
        }
    }

    // A frame whose successor is opaque and lies inside it needs no disposal of its own.
    void KeepCoveredFrames() {
        for (int i = 0; i + 1 < frames_.ItemCount(); ++i) {
            TGIFSubImage& frame = frames_.Frame(i);
            const int disposal = DisposalOf(frame);
            if (disposal == dispBackground || disposal == dispPrevious) {
                const TGIFSubImage& next = frames_.Frame(i + 1);
                if (!next.HasTransparency() && Contains(frame.FrameBounds(), next.FrameBounds()))
                    frame.ControlBlock()->SetDisposalMode(dispNone);
            }
            StepDone();
        }
    }

    void MergeWithEarlierFrames() {
        for (int i = frames_.ItemCount() - 1; i >= 1; --i) {
            int earlier = i - 1;
            while (earlier > 0 && DisposalOf(frames_.Frame(earlier)) == dispPrevious)
                --earlier;
            MergeWith(frames_.Frame(i), frames_.Frame(earlier));
            StepDone();
        }
    }

    // Later's pixels that repeat what Earlier left on the screen become transparent.
    void MergeWith(TGIFSubImage& Later, TGIFSubImage& Earlier) {
        if (Later.IsEmptyFrame() || Earlier.IsEmptyFrame())
            return;
        const int earlierDisposal = DisposalOf(Earlier);
        if (earlierDisposal == dispBackground || earlierDisposal == dispPrevious)
            return;
        const TRect overlap = Intersection(Later.FrameBounds(), Earlier.FrameBounds());
        if (overlap.IsEmpty())
            return;
        if (!Later.HasTransparency()) {
            const int colors = Later.ActiveTable().EntryCount();
            if (colors < 1 || colors > 255)
                return;
        }

        int transparent = TransparentIndexOf(Later);
        const int earlierTransparent = TransparentIndexOf(Earlier);
        bool changed = false;
        for (int y = overlap.Top; y < overlap.Bottom; ++y) {
            uint8_t* laterRow = Later.PixelRow(y - Later.Top());
            const uint8_t* earlierRow = Earlier.PixelRow(y - Earlier.Top());
            for (int x = overlap.Left; x < overlap.Right; ++x) {
                uint8_t& pixel = laterRow[x - Later.Left()];
                const uint8_t below = earlierRow[x - Earlier.Left()];
                if (pixel == transparent || below == earlierTransparent)
                    continue;
                if (!SameEntry(Later.ActiveTable(), pixel, Earlier.ActiveTable(), below))
                    continue;
                if (transparent < 0)
                    transparent = MakeTransparent(Later);
                pixel = static_cast<uint8_t>(transparent);
                changed = true;
            }
        }
        if (changed) {
            Later.DropFrameBitmap();
            Later.DropFrameMask();
        }
    }

    // Gives an opaque frame a transparent index: the one of another transparent frame on the
    // global table when the frame has no local table, else black appended to its table.
    int MakeTransparent(TGIFSubImage& Frame) {
        int index = -1;
        if (Frame.LocalTable().EntryCount() == 0) {
            for (int i = 0; i < frames_.ItemCount() && index < 0; ++i) {
                const TGIFSubImage& other = frames_.Frame(i);
                if (&other != &Frame && other.LocalTable().EntryCount() == 0)
                    index = TransparentIndexOf(other);
            }
        }
        if (index < 0)
            index = Frame.ActiveTable().AddColor(clBlack);
        TGIFGraphicControlExtension* control = Frame.ControlBlock();
        if (control == nullptr) {
            auto added = std::make_unique<TGIFGraphicControlExtension>(Frame);
            control = added.get();
            Frame.FrameExtensions().AppendItem(std::move(added));
        }
        control->SetTransparencyOn(true);
        control->SetTransparentEntry(index);
        return index;
    }

    void CropTransparentFrames() {
        for (int i = frames_.ItemCount() - 1; i >= 0; --i) {
            TGIFSubImage& frame = frames_.Frame(i);
            const int transparent = TransparentIndexOf(frame);
            if (!frame.IsEmptyFrame() && transparent >= 0)
                CropFrame(i, static_cast<uint8_t>(transparent));
            StepDone();
        }
    }

    void CropFrame(int Index, uint8_t Transparent) {
        TGIFSubImage& frame = frames_.Frame(Index);
        const int width = frame.Width();
        const int height = frame.Height();
        const uint8_t* pixels = std::as_const(frame).PixelData();
        int left = width, top = height, right = 0, bottom = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[static_cast<int64_t>(y) * width + x] != Transparent) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }

        if (left >= right) {
            // Nothing visible: the frame goes, its time goes to the frame before when that one
            // is transparent.
            const uint16_t delay = frame.ControlBlock()->FrameDelay();
            frame.ResetFrame();
            frames_.DeleteItemAt(Index);
            if (Index > 0) {
                TGIFSubImage& previous = frames_.Frame(Index - 1);
                if (TransparentIndexOf(previous) >= 0) {
                    TGIFGraphicControlExtension& control = *previous.ControlBlock();
                    control.SetFrameDelay(
                        static_cast<uint16_t>(std::min(0xFFFF, control.FrameDelay() + delay)));
                }
            }
            return;
        }
        if (left == 0 && top == 0 && right == width && bottom == height)
            return;

        std::vector<uint8_t> kept;
        kept.reserve(static_cast<size_t>(right - left) * (bottom - top));
        for (int y = top; y < bottom; ++y) {
            const uint8_t* row = pixels + static_cast<int64_t>(y) * width;
            kept.insert(kept.end(), row + left, row + right);
        }
        // A new size allocates a new buffer (and drops the bitmap and the mask).
        frame.SetFrameBounds(frame.Left() + left, frame.Top() + top, right - left, bottom - top);
        std::memcpy(frame.PixelData(), kept.data(), kept.size());
    }

    void DropUnneededBlocks() {
        for (int i = frames_.ItemCount() - 1; i >= 0; --i) {
            TGIFSubImage& frame = frames_.Frame(i);
            const bool keepLoop = i == 0 && frames_.ItemCount() > 1;
            TGIFExtensionList& extensions = frame.FrameExtensions();
            for (int e = extensions.ItemCount() - 1; e >= 0; --e) {
                const TGIFExtensionClass& kind = extensions.Extension(e).ExtensionClass();
                const bool loop = &kind == &TGIFAppExtNSLoop::Class;
                if (&kind == &TGIFCommentExtension::Class || &kind == &TGIFTextExtension::Class ||
                    &kind == &TGIFUnknownAppExtension::Class || (loop && !keepLoop))
                    extensions.DeleteItemAt(e);
            }

            if (TGIFGraphicControlExtension* control = frame.ControlBlock();
                control != nullptr && !control->TransparencyOn() && !control->WaitForInput() &&
                (frames_.ItemCount() == 1 ||
                 (control->FrameDelay() == 0 && control->DisposalMode() < dispBackground)))
                extensions.DeleteItemAt(extensions.IndexOf(control));

            if (frame.IsEmptyFrame() && extensions.ItemCount() == 0)
                frames_.DeleteItemAt(i);
            StepDone();
        }
    }

    TGIFImage& image_;
    TGIFImageList& frames_;
    const TGIFOptimizeOptions options_;
    const uint8_t reductionMethod_;
    const int totalSteps_;
    int stepsDone_ = 0;
};

} // namespace

void TGIFImage::Optimize(TGIFOptimizeOptions Options, uint8_t ReductionMethod,
                         uint8_t /*DitherKind*/, int /*ReductionBits*/) {
    if (Empty())
        return;
    StopAllPainters();
    auto painters = painterList_.LockList();
    ReportProgress(this, psStarting, 0, false, OptimizingText);
    try {
        TImageOptimizer(*this, Options, ReductionMethod).Run();
    } catch (...) {
        ReportProgress(this, psEnding, 0, false, OptimizingText);
        throw;
    }
    ReportProgress(this, psEnding, 100, false, OptimizingText);
}

void TGIFImage::WriteData(TStream& Stream) {
    if (OptimizeOnWrite)
        Optimize(ooAll, redNone, ditherKind_, reductionBitCount_);
    TGraphic::WriteData(Stream);
}
