// What the fuzz targets share: the smaller pixel limit they run under, loading an input, and the
// check that ends a run when a result is wrong.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

// Pixel limits the targets run under. 16 megapixels across an image for the load alone: a few
// hundred bytes can still declare a frame this large, but such an input costs a fraction of a
// second instead of the 10 s or more the library's default limit allows, which would starve the
// search of executions. 1 megapixel where every pixel is also written or drawn several times:
// with 16 those targets spent 5 to 20 times longer on the same inputs, nearly all of it in large
// frames, which the load target covers.
inline constexpr int64_t LoadPixelLimit = int64_t{1} << 24;
inline constexpr int64_t WorkPixelLimit = int64_t{1} << 20;

// PELO_FUZZ_PIXEL_LIMIT, when set, replaces Limit (to try the cost of larger frames).
inline void InitializeFuzzTarget(int64_t Limit) {
    const char* chosen = std::getenv("PELO_FUZZ_PIXEL_LIMIT");
    GIFPixelLimit = chosen != nullptr ? std::strtoll(chosen, nullptr, 0) : Limit;
}

// Ends the run as a finding when Condition is false; libFuzzer keeps the input.
inline void Require(bool Condition, const char* What) {
    if (Condition)
        return;
    std::fprintf(stderr, "==pelo-fuzz== check failed: %s\n", What);
    std::abort();
}

// Loads the input into Image. False when the reader refused it with one of the library's errors,
// the expected way to fail; anything else it throws escapes and ends the run as a finding.
inline bool LoadFuzzInput(TGIFImage& Image, const uint8_t* Data, size_t Size) {
    TConstMemoryStream stream(Data, static_cast<int64_t>(Size));
    try {
        Image.LoadFromStream(stream);
    } catch (const Exception&) {
        Require(stream.Position() == 0, "a failed load puts the stream back where it started");
        Require(Image.AllocatedPixels() <= GIFPixelLimit, "frames kept stay within the limit");
        return false;
    }
    Require(Image.AllocatedPixels() <= GIFPixelLimit, "an image stays within the pixel limit");
    return true;
}
