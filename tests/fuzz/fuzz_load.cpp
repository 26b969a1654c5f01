// Fuzz target: the whole-image load from memory. The library's own errors are the expected way
// to fail; a crash, a sanitizer report, any other exception, a hang or a large allocation is a
// finding.
#include <cstddef>
#include <cstdint>

#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitializeFuzzTarget(LoadPixelLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TGIFImage image;
    if (!LoadFuzzInput(image, Data, Size))
        return 0;
    int64_t pixels = 0;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        const TGIFSubImage& frame = image.FrameList().Frame(i);
        const int64_t size = frame.PixelDataSize();
        Require(size == 0 || size == int64_t{frame.Width()} * frame.Height(),
                "a frame holds one index per pixel of its bounds");
        Require((size == 0) == (frame.PixelData() == nullptr), "pixels exist exactly when sized");
        pixels += size;
    }
    Require(pixels == image.AllocatedPixels(), "the pixel budget counts every frame's pixels");
    return 0;
}
