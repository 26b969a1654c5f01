/*
 * Fills the inspector's facts from the loaded model: header fields first, then one row per frame
 * in list order, while counting comment extensions and taking the count of the first loop
 * extension met. Pass duration reads only these facts, so ReadFileFacts must run first; it sums
 * each playable frame's played delay in hundredths and converts the total once.
 */
#include "gif/frame_facts.h"

#include "gif/application_extension.h"
#include "gif/comment_extension.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/painter.h"

namespace {

TGIFFrameFacts ReadFrame(const TGIFSubImage& Frame, int Index) {
    TGIFFrameFacts facts;
    facts.Index = Index;
    if (const TGIFGraphicControlExtension* control = Frame.ControlBlock()) {
        facts.StoredDelay = control->FrameDelay();
        facts.Disposal = control->DisposalMode();
        // The transparent index is taken only when the flag is on, so an index stored without the
        // flag leaves -1.
        if (control->TransparencyOn())
            facts.TransparentIndex = control->TransparentEntry();
    }
    facts.Left = Frame.Left();
    facts.Top = Frame.Top();
    facts.Width = Frame.Width();
    facts.Height = Frame.Height();
    facts.LocalColors = Frame.LocalTable().EntryCount();
    facts.Interlaced = Frame.InterlaceFlag();
    facts.Empty = Frame.IsEmptyFrame();
    return facts;
}

} // namespace

TGIFFileFacts ReadFileFacts(const TGIFImage& Image) {
    TGIFFileFacts facts;
    const TGIFHeader& header = Image.FileHeader();
    facts.Revision = Image.Revision();
    facts.ScreenWidth = header.ScreenRecord().Width;
    facts.ScreenHeight = header.ScreenRecord().Height;
    facts.GlobalColors = header.GlobalTable().EntryCount();
    facts.BackgroundIndex = header.ScreenRecord().BackgroundIndex;

    const TGIFImageList& frames = Image.FrameList();
    facts.FrameCount = frames.ItemCount();
    facts.Frames.reserve(static_cast<size_t>(facts.FrameCount));
    bool passEnded = false;
    for (int i = 0; i < facts.FrameCount; ++i) {
        const TGIFSubImage& frame = frames.Frame(i);
        facts.Frames.push_back(ReadFrame(frame, i));
        // Once an empty frame is seen, PlayableFrames stops growing: frames full, full, empty,
        // full give 2, though 4 are counted.
        passEnded = passEnded || facts.Frames.back().Empty;
        if (!passEnded)
            facts.PlayableFrames = i + 1;
        const TGIFExtensionList& extensions = frame.FrameExtensions();
        for (int e = 0; e < extensions.ItemCount(); ++e) {
            const TGIFExtension& extension = extensions.Extension(e);
            // Comments are counted across all frames; of the loop extensions only the first
            // counts, since a found count, even 0, fills LoopCount.
            if (dynamic_cast<const TGIFCommentExtension*>(&extension) != nullptr)
                ++facts.CommentCount;
            else if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extension);
                     loop != nullptr && !facts.LoopCount)
                facts.LoopCount = loop->LoopCount();
        }
    }
    return facts;
}

int64_t PassDurationMs(const TGIFFileFacts& Facts, bool BrowserTiming, int SpeedPercent) {
    int64_t units = 0;
    // A frame without a control block is timed from a stored delay of 0.
    for (int i = 0; i < Facts.PlayableFrames; ++i)
        units += PlayedDelayUnits(Facts.Frames[static_cast<size_t>(i)].StoredDelay.value_or(0),
                                  BrowserTiming);
    return DelayUnitsToMs(units, BrowserTiming, SpeedPercent);
}
