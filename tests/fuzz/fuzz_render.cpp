// Fuzz target: what loads is rendered: every frame's bitmap and mask, the still picture, one pass
// of a synchronous painter under virtual time (so frame delays cost nothing), the animated Draw
// through the composite, and all of it again dithered and tiled. Rendering errors of the library
// are expected; anything else is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "gif/draw_flags.h"
#include "gif/gif_image.h"
#include "gif/painter.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/virtual_painter_clock.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The target the painters draw on: the logical screen's size, but at most this many pixels a
// side, so that the harness itself never allocates what a hostile screen size asks for.
constexpr int TargetSideLimit = 256;

// Runs Step; the library's own errors end the step only.
void Attempt(const std::function<void()>& Step) {
    try {
        Step();
    } catch (const Exception&) {
    }
}

void RenderAll(TGIFImage& Image, TGIFDrawFlags Flags) {
    Image.SetDrawFlags(Flags);
    for (int i = 0; i < Image.FrameList().ItemCount(); ++i) {
        TGIFSubImage& frame = Image.FrameList().Frame(i);
        Attempt([&frame] {
            frame.GetFrameBitmap();
            frame.HasMask();
        });
    }
    Attempt([&Image] { Image.GetCompositeBitmap(); });

    const int width = std::clamp(Image.Width(), 1, TargetSideLimit);
    const int height = std::clamp(Image.Height(), 1, TargetSideLimit);
    TBitmap target(width, height);
    const TRect rect{0, 0, width, height};
    // One pass, synchronous: CreatePainter returns when the painter has ended.
    Attempt([&] {
        TGIFPainter* painter = nullptr;
        Require(Image.CreatePainter(&painter, target.Canvas(), Flags, rect) == nullptr,
                "a synchronous painter has ended when CreatePainter returns");
        Require(painter == nullptr, "an ended painter clears its slot");
    });
    // The animated Draw plays into the composite of the logical screen's size.
    Attempt([&] { Image.Draw(target.Canvas(), rect); });
    Image.StopAllPainters();
    Require(Image.PainterList().Count() == 0, "no painter outlives its run");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitializeFuzzTarget(WorkPixelLimit);
    // Nothing here needs a display; should Qt look for one, it finds none to wait for.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TGIFImage image;
    if (!LoadFuzzInput(image, Data, Size))
        return 0;
    TVirtualPainterClock clock;
    image.SetPainterClock(&clock);
    RenderAll(image, dfAnimate | dfTransparent);
    RenderAll(image, dfAnimate | dfTransparent | dfDither | dfTile | dfClearOnLoop);
    return 0;
}
