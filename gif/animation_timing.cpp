/*
 * Edits timing in place on an image's frame list: ScaleFrameDelays rescales the delay in each
 * frame's graphic control block, and SetLoopCount pulls the loop extensions out of every frame's
 * extension list, then puts at most one back first in frame 0's list. Pixel data is never touched.
 */
#include "gif/animation_timing.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "gif/application_extension.h"
#include "gif/extension.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/image_list.h"
#include "gif/sub_image.h"

void ScaleFrameDelays(TGIFImage& Image, int SpeedPercent) {
    // Speeds outside the allowed range are taken at the nearest bound, so the divisor below is
    // never zero.
    const int64_t speed = std::clamp(SpeedPercent, MinimumTimingSpeed, MaximumTimingSpeed);
    TGIFImageList& frames = Image.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFGraphicControlExtension* control = frames.Frame(i).ControlBlock();
        if (control == nullptr || control->FrameDelay() == 0)
            continue;
        // Adding half the speed rounds halves up: delay 7 at speed 300 gives (700 + 150) / 300 =
        // 2; delay 1 at speed 1000 gives 600 / 1000 = 0, which the clamp below lifts to 1.
        const int64_t scaled = (int64_t{control->FrameDelay()} * 100 + speed / 2) / speed;
        control->SetFrameDelay(static_cast<uint16_t>(std::clamp<int64_t>(scaled, 1, 0xFFFF)));
    }
}

namespace {

bool IsLoopExtension(const TGIFExtension& Extension) {
    return &Extension.ExtensionClass() == &TGIFAppExtNSLoop::Class;
}

} // namespace

void SetLoopCount(TGIFImage& Image, std::optional<uint16_t> Count) {
    TGIFImageList& frames = Image.FrameList();
    if (frames.ItemCount() == 0)
        return;
    // Every loop extension leaves; the first in file order (or a new one) goes back in front of
    // frame 0's extensions.
    std::unique_ptr<TGIFItem> kept;
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFExtensionList& extensions = frames.Frame(i).FrameExtensions();
        // e advances only past entries that are not loop extensions, because extracting one moves
        // the next entry into slot e.
        for (int e = 0; e < extensions.ItemCount();) {
            if (!IsLoopExtension(extensions.Extension(e))) {
                ++e;
                continue;
            }
            std::unique_ptr<TGIFItem> loop = extensions.ExtractItem(&extensions.Extension(e));
            if (kept == nullptr)
                kept = std::move(loop);
        }
    }
    if (!Count)
        return;
    TGIFSubImage& first = frames.Frame(0);
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(kept.get());
    // An extension taken from a later frame names that frame as its owner, so a new one is made
    // for frame 0, carrying over its buffer hint.
    if (loop == nullptr || &loop->OwnerFrame() != &first) {
        auto created = std::make_unique<TGIFAppExtNSLoop>(first);
        if (loop != nullptr)
            created->SetBufferBytes(loop->BufferBytes());
        kept = std::move(created);
        loop = static_cast<TGIFAppExtNSLoop*>(kept.get());
    }
    loop->SetLoopCount(*Count);

    TGIFExtensionList& extensions = first.FrameExtensions();
    std::vector<std::unique_ptr<TGIFItem>> rest;
    while (extensions.ItemCount() > 0)
        rest.push_back(extensions.ExtractItem(&extensions.ItemAt(0)));
    extensions.AppendItem(std::move(kept));
    for (std::unique_ptr<TGIFItem>& item : rest)
        extensions.AppendItem(std::move(item));
}
