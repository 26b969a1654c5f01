// TGIFImage::Optimize: makes an image smaller before it is written, step by step in a fixed
// order, each step chosen by one option bit.
#include "gif/image_optimizer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "gif/application_extension.h"
#include "gif/color/reduce_colors.h"
#include "gif/comment_extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/header.h"
#include "gif/image_list.h"
#include "gif/painter.h"
#include "gif/progress_scope.h"
#include "gif/scoped_value.h"
#include "gif/text_extension.h"
#include "platform/stream.h"

namespace {

const char* const OptimizingText = "Optimizing...";

int DisposalOf(const TGIFSubImage& Frame) {
    const TGIFGraphicControlExtension* control = Frame.ControlBlock();
    return control != nullptr ? control->DisposalMode() : dispUnspecified;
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
            const int transparent = frame.TransparentIndex();
            if (transparent >= 0) {
                const uint8_t* pixels = std::as_const(frame).PixelData();
                const uint8_t* end = pixels + frame.PixelDataSize();
                if (pixels == nullptr || std::find(pixels, end, transparent) == end)
                    frame.ControlBlock()->SetTransparencyOn(false);
            }
            StepDone();
        }
    }

    // A frame whose successor is opaque and covers all of it needs no disposal of its own: what
    // the disposal would leave is painted over before anyone sees it. Not when the successor
    // restores what lay before it, which is what this frame's disposal left.
    void KeepCoveredFrames() {
        const TRect screen = ScreenRect();
        for (int i = 0; i + 1 < frames_.ItemCount(); ++i) {
            TGIFSubImage& frame = frames_.Frame(i);
            const int disposal = DisposalOf(frame);
            if (disposal == dispRestoreBackground || disposal == dispRestorePrevious) {
                const TGIFSubImage& next = frames_.Frame(i + 1);
                if (!next.IsEmptyFrame() && next.TransparentIndex() < 0 &&
                    DisposalOf(next) != dispRestorePrevious &&
                    Contains(Intersection(next.FrameBounds(), screen),
                             Intersection(frame.FrameBounds(), screen)))
                    frame.ControlBlock()->SetDisposalMode(dispUnspecified);
            }
            StepDone();
        }
    }

    TRect ScreenRect() const { return {0, 0, image_.Width(), image_.Height()}; }

    void MergeWithEarlierFrames() {
        for (int i = frames_.ItemCount() - 1; i >= 1; --i) {
            int earlier = i - 1;
            while (earlier > 0 && DisposalOf(frames_.Frame(earlier)) == dispRestorePrevious)
                --earlier;
            MergeWith(frames_.Frame(i), frames_.Frame(earlier));
            StepDone();
        }
    }

    // Later's pixels that repeat what Earlier left on the screen become transparent.
    void MergeWith(TGIFSubImage& Later, TGIFSubImage& Earlier) {
        if (Later.IsEmptyFrame() || Earlier.IsEmptyFrame())
            return;
        // Only a frame that is kept on the screen (codes 0 and 1) surely lies under Later.
        if (DisposalOf(Earlier) > dispKeep)
            return;
        const TRect overlap = Intersection(Later.FrameBounds(), Earlier.FrameBounds());
        if (overlap.IsEmpty())
            return;
        if (!Later.HasTransparency()) {
            const int colors = Later.ActiveTable().EntryCount();
            if (colors < 1 || colors > 255)
                return;
        }

        int transparent = Later.TransparentIndex();
        const int earlierTransparent = Earlier.TransparentIndex();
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
                if (transparent < 0)
                    return;
                pixel = static_cast<uint8_t>(transparent);
                changed = true;
            }
        }
        if (changed) {
            Later.DropFrameBitmap();
            Later.DropFrameMask();
        }
    }

    // Gives an opaque frame a transparent index no pixel of it holds: the one of another
    // transparent frame on the global table when the frame has no local table, else black
    // appended to its table. -1 when the table is full.
    int MakeTransparent(TGIFSubImage& Frame) {
        bool used[256] = {};
        const uint8_t* pixels = std::as_const(Frame).PixelData();
        for (int64_t p = 0, n = Frame.PixelDataSize(); p < n; ++p)
            used[pixels[p]] = true;
        int index = -1;
        if (Frame.LocalTable().EntryCount() == 0) {
            for (int i = 0; i < frames_.ItemCount() && index < 0; ++i) {
                const TGIFSubImage& other = frames_.Frame(i);
                if (&other != &Frame && other.LocalTable().EntryCount() == 0)
                    index = other.TransparentIndex();
                if (index >= 0 && used[index])
                    index = -1;
            }
        }
        if (index < 0) {
            // A new entry; an index beyond the table would be one that some pixel may hold.
            TGIFColorMap& table = Frame.ActiveTable();
            if (table.EntryCount() >= 256 || used[table.EntryCount()])
                return -1;
            index = table.AddColor(clBlack);
        }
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

    // A frame restored to the background clears all of its area, transparent border included,
    // so only frames with other disposals are cropped.
    void CropTransparentFrames() {
        for (int i = frames_.ItemCount() - 1; i >= 0; --i) {
            TGIFSubImage& frame = frames_.Frame(i);
            const int transparent = frame.TransparentIndex();
            if (!frame.IsEmptyFrame() && transparent >= 0 &&
                DisposalOf(frame) != dispRestoreBackground)
                CropFrame(i, static_cast<uint8_t>(transparent));
            StepDone();
        }
    }

    // The delay playback waits after a frame, in file units.
    static int ShownDelay(const TGIFGraphicControlExtension& Control) {
        const int delay = Control.FrameDelay();
        return delay == 0 ? DefaultFrameDelay : std::max(delay, MinimumFrameDelay);
    }

    // A frame that shows nothing can go when the frame before it stays on the screen for its time
    // too: that frame is kept (codes 0 and 1), both delays are plain numbers that add up, and the
    // invisible frame carries nothing but its control block and clears nothing.
    bool CanDropInvisibleFrame(int Index) {
        if (Index == 0)
            return false;
        TGIFSubImage& frame = frames_.Frame(Index);
        const TGIFGraphicControlExtension* control = frame.ControlBlock();
        const TGIFGraphicControlExtension* previous = frames_.Frame(Index - 1).ControlBlock();
        if (control == nullptr || previous == nullptr || control->WaitForInput() ||
            previous->WaitForInput() || frame.FrameExtensions().ItemCount() != 1 ||
            control->DisposalMode() == dispRestoreBackground || previous->DisposalMode() > dispKeep)
            return false;
        return ShownDelay(*control) == control->FrameDelay() &&
               ShownDelay(*previous) == previous->FrameDelay() &&
               previous->FrameDelay() + control->FrameDelay() <= 0xFFFF;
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
            // Nothing visible: the frame goes, its time goes to the frame before.
            if (!CanDropInvisibleFrame(Index))
                return;
            const uint16_t delay = frame.ControlBlock()->FrameDelay();
            frame.ResetFrame();
            frames_.DeleteItemAt(Index);
            TGIFGraphicControlExtension& control = *frames_.Frame(Index - 1).ControlBlock();
            control.SetFrameDelay(static_cast<uint16_t>(control.FrameDelay() + delay));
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
        // A new size allocates a new buffer (and drops the bitmap and the mask). The frame only
        // shrinks, so the logical screen keeps its size even when the frame lay beyond it.
        TGIFScreenRecord& screen = image_.FileHeader().ScreenRecord();
        const TGIFScreenRecord screenBefore = screen;
        frame.SetFrameBounds(frame.Left() + left, frame.Top() + top, right - left, bottom - top);
        screen = screenBefore;
        std::memcpy(frame.PixelData(), kept.data(), kept.size());
    }

    // Playback obeys the first loop extension, wherever it lies; it stays when there is more than
    // one frame. An empty frame ends a pass, so only empty frames at the end go.
    void DropUnneededBlocks() {
        const TGIFExtension* firstLoop = nullptr;
        for (int i = 0; i < frames_.ItemCount() && firstLoop == nullptr; ++i) {
            const TGIFExtensionList& extensions = frames_.Frame(i).FrameExtensions();
            for (int e = 0; e < extensions.ItemCount() && firstLoop == nullptr; ++e)
                if (&extensions.Extension(e).ExtensionClass() == &TGIFAppExtNSLoop::Class)
                    firstLoop = &extensions.Extension(e);
        }
        bool trailing = true; // every frame after this one is empty
        for (int i = frames_.ItemCount() - 1; i >= 0; --i) {
            TGIFSubImage& frame = frames_.Frame(i);
            const bool keepLoop = frames_.ItemCount() > 1;
            TGIFExtensionList& extensions = frame.FrameExtensions();
            for (int e = extensions.ItemCount() - 1; e >= 0; --e) {
                const TGIFExtension& extension = extensions.Extension(e);
                const TGIFExtensionClass& kind = extension.ExtensionClass();
                const bool loop = &kind == &TGIFAppExtNSLoop::Class;
                if (&kind == &TGIFCommentExtension::Class || &kind == &TGIFTextExtension::Class ||
                    &kind == &TGIFUnknownAppExtension::Class ||
                    (loop && !(keepLoop && &extension == firstLoop)))
                    extensions.DeleteItemAt(e);
            }

            if (TGIFGraphicControlExtension* control = frame.ControlBlock();
                control != nullptr && !control->TransparencyOn() && !control->WaitForInput() &&
                (frames_.ItemCount() == 1 ||
                 (control->FrameDelay() == 0 && control->DisposalMode() < dispRestoreBackground)))
                extensions.DeleteItemAt(extensions.IndexOf(control));

            const bool empty = frame.IsEmptyFrame();
            if (empty && extensions.ItemCount() == 0 && trailing)
                frames_.DeleteItemAt(i);
            trailing = trailing && empty;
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

void RunOptimizeSteps(TGIFImage& Image, TGIFOptimizeOptions Options, uint8_t ReductionMethod) {
    TImageOptimizer(Image, Options, ReductionMethod).Run();
}

void TGIFImage::Optimize(TGIFOptimizeOptions Options, uint8_t ReductionMethod,
                         uint8_t /*DitherKind*/, int /*ReductionBits*/) {
    if (Empty())
        return;
    StopAllPainters();
    auto painters = painterList_.LockList();
    TProgressScope progress(this, this, OptimizingText, false);
    // What the image writes now: optimising must not make the file larger. (The steps can:
    // transparent pixels may compress worse than the colours they replace, a table may grow.)
    // Writing the image to measure it, and reading it back, report no progress of their own:
    // they are part of optimising.
    TMemoryStream before;
    {
        const TScopedValue<TProgressEvent> quiet(OnProgress, nullptr);
        header_->SaveToStream(before);
        frames_->SaveToStream(before);
    }
    RunOptimizeSteps(*this, Options, ReductionMethod);
    {
        const TScopedValue<TProgressEvent> quiet(OnProgress, nullptr);
        TMemoryStream after;
        header_->SaveToStream(after);
        frames_->SaveToStream(after);
        if (after.Size() > before.Size()) {
            // The image as it was, read back from what it wrote.
            DropComposite();
            frames_->ClearItems();
            header_->GlobalTable().EmptyTable();
            before.SetPosition(0);
            header_->LoadFromStream(before);
            frames_->LoadFromStream(before, *this);
        }
    }
    progress.End(100, false);
}
