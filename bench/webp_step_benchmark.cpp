// Stepping through an animated WebP: the slowest step of each kind to the exact picture of a
// frame (next, prior, first or last, random jumps), and the bytes held after a walk over every
// frame both ways, beside libwebp's animation decoder, which composes in order only (a step back
// there means decoding from the first frame) and beside holding every frame composed.
//
// The animation (FRAMES frames of WIDTH x HEIGHT, a moving gradient with a few shapes, lossy) is
// written by libwebp's animation encoder, which chooses sub-rectangles, blending and disposal.
//
// usage: pelo_webp_step_benchmark [FRAMES [WIDTH HEIGHT]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "platform/pictures/webp_animation.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

std::vector<uint8_t> MakeAnimation(int Frames, int Width, int Height) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> encoder(
        WebPAnimEncoderNew(Width, Height, &options), WebPAnimEncoderDelete);
    WebPConfig config;
    WebPConfigInit(&config);
    config.quality = 75;
    config.method = 0;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = Width;
    picture.height = Height;
    WebPPictureAlloc(&picture);
    for (int f = 0; f < Frames; ++f) {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                // The background changes every tenth frame only, so the encoder sends sub-frames.
                const auto r = static_cast<uint32_t>((x + (f / 10) * 7) & 0xff);
                const auto g = static_cast<uint32_t>((y * 2) & 0xff);
                uint32_t pixel = 0xff000000U | r << 16 | g << 8 | 0x40U;
                const int cx = (f * 13) % Width;
                const int cy = (f * 7) % Height;
                if (std::abs(x - cx) < 40 && std::abs(y - cy) < 30)
                    pixel = 0x80ffffffU; // a half-transparent box
                picture.argb[y * picture.argb_stride + x] = pixel;
            }
        WebPAnimEncoderAdd(encoder.get(), &picture, f * 40, &config);
    }
    WebPAnimEncoderAdd(encoder.get(), nullptr, Frames * 40, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder.get(), &data);
    std::vector<uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPPictureFree(&picture);
    return bytes;
}

// The time libwebp's decoder takes to reach the last frame from the first.
double InOrderToLastMs(const std::vector<uint8_t>& Bytes) {
    const WebPData data{Bytes.data(), Bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const auto start = TClock::now();
    std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
        WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp);
    }
    return MsSince(start);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    const int width = argc > 3 ? std::atoi(argv[2]) : 640;
    const int height = argc > 3 ? std::atoi(argv[3]) : 480;
    auto encodeStart = TClock::now();
    const auto bytes =
        std::make_shared<const std::vector<uint8_t>>(MakeAnimation(frames, width, height));
    std::printf("%d frames of %dx%d, %zu bytes, written in %.0f ms\n", frames, width, height,
                bytes->size(), MsSince(encodeStart));

    TWebPAnimation animation(bytes, int64_t{1} << 27);
    std::printf("kept canvas every %d frames\n", animation.KeyInterval());
    const auto step = [&](int Index) {
        const auto start = TClock::now();
        animation.Compose(Index);
        return MsSince(start);
    };
    const double firstToLast = step(frames - 1);
    double next = 0, prior = 0, ends = 0, jumps = 0;
    for (int i = 0; i < frames; ++i)
        next = std::max(next, step(i));
    for (int i = frames - 1; i >= 0; --i)
        prior = std::max(prior, step(i));
    for (int i = 0; i < 10; ++i)
        ends = std::max(ends, step(i % 2 == 0 ? frames - 1 : 0));
    std::mt19937 random(1);
    for (int i = 0; i < 100; ++i)
        jumps = std::max(jumps, step(static_cast<int>(random() % static_cast<unsigned>(frames))));
    const int64_t canvas = int64_t{width} * height * 4;
    std::printf("slowest step: next %.1f ms, prior %.1f ms, first/last %.1f ms, jumps %.1f ms\n",
                next, prior, ends, jumps);
    std::printf("first step to the last frame, nothing kept yet: %.1f ms\n", firstToLast);
    std::printf("libwebp's decoder from the first frame to the last: %.1f ms\n",
                InOrderToLastMs(*bytes));
    std::printf("held after the walk: %.1f MiB; every frame composed: %.1f MiB\n",
                static_cast<double>(animation.HeldBytes()) / (1 << 20),
                static_cast<double>(canvas * frames) / (1 << 20));
    return 0;
}
