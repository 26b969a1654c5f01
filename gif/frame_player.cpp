/*
 * Plays one pass of an animation against a virtual clock, painting into a bitmap of the image's
 * size that has been filled with Background. Handlers attached before the painter is created
 * record each frame's wait and pass the finished picture to Shown. When Shown returns false, the
 * painter stops. Afterwards the handlers and the clock are detached.
 */
#include "gif/frame_player.h"

#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/virtual_painter_clock.h"

void PlayOnePass(TGIFImage& Image, TColor Background, int Speed, TGIFDrawFlags ExtraFlags,
                 const TFrameShown& Shown) {
    TVirtualPainterClock clock;
    const TGIFDrawFlags flags = static_cast<TGIFDrawFlags>(dfAnimate | dfTransparent | ExtraFlags);
    Image.SetDrawFlags(flags);
    Image.SetFillColor(Background);
    Image.SetPlaybackSpeed(Speed);
    Image.SetPainterClock(&clock);

    TBitmap picture(Image.Width(), Image.Height());
    picture.Canvas().Brush().Color = Background;
    picture.Canvas().FillRect({0, 0, Image.Width(), Image.Height()});

    int64_t pendingWait = 0;
    Image.OnBeforeFrame = [&](TObject* Sender) {
        // The wait is read before the frame is painted, then reported with that frame after it is
        // painted.
        pendingWait = static_cast<TGIFPainter*>(Sender)->LastWait();
    };
    Image.OnAfterFrame = [&](TObject* Sender) {
        auto* painter = static_cast<TGIFPainter*>(Sender);
        if (!Shown(picture.Image(), painter->CurrentFrame(), pendingWait))
            painter->Stop();
    };
    Image.CreatePainter(nullptr, picture.Canvas(), flags, {0, 0, Image.Width(), Image.Height()});
    // Both handlers capture locals by reference, so they are cleared before those locals go out of
    // scope.
    Image.OnBeforeFrame = nullptr;
    Image.OnAfterFrame = nullptr;
    Image.SetPainterClock(nullptr);
}
