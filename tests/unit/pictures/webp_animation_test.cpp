// Animated WebP: every frame TWebPAnimation composes, reached forward, backward and by jumps,
// is byte for byte the frame libwebp's own animation decoder composes in order. The animations
// are assembled here with libwebp's muxer, frame by frame, so that each blend and disposal case
// (key frames, blending over cleared rectangles, replacing rectangles) is present by design.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <QImage>
#include <QTemporaryDir>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "picture_files.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/pictures/webp_animation.h"
#include "platform/pictures/plugin_image.h"
#include "platform/pictures/webp_image.h"
#include "viewer/picture_kinds.h"

namespace {

struct TFrameSpec {
    int X, Y, Width, Height;
    bool Blend;
    bool DisposeToBackground;
    bool Opaque; // every pixel opaque, else alphas of every kind (0, partial, 255)
};

// Pixels of unpremultiplied BGRA: random colours, also under fully transparent alpha, which a
// lossless encoder keeps with `exact`.
std::vector<uint8_t> FramePixels(const TFrameSpec& Frame, std::mt19937& Random) {
    static constexpr uint8_t Alphas[] = {0, 1, 77, 128, 200, 254, 255, 255};
    std::vector<uint8_t> pixels(static_cast<size_t>(Frame.Width * Frame.Height * 4));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<uint8_t>(Random() & 0xff);
        pixels[i + 3] = Frame.Opaque ? 255 : Alphas[Random() % 8];
    }
    return pixels;
}

TBytes EncodeLossless(const std::vector<uint8_t>& Bgra, int Width, int Height) {
    WebPConfig config;
    WebPPicture picture;
    EXPECT_TRUE(WebPConfigInit(&config) && WebPPictureInit(&picture));
    config.lossless = 1;
    config.exact = 1;
    picture.use_argb = 1;
    picture.width = Width;
    picture.height = Height;
    EXPECT_TRUE(WebPPictureImportBGRA(&picture, Bgra.data(), Width * 4));
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    EXPECT_TRUE(WebPEncode(&config, &picture));
    TBytes bytes(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&picture);
    return bytes;
}

TBytes MakeAnimation(int Width, int Height, const std::vector<TFrameSpec>& Frames, int LoopCount,
                     uint32_t Seed) {
    std::mt19937 random(Seed);
    std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxNew(), WebPMuxDelete);
    for (size_t f = 0; f < Frames.size(); ++f) {
        const TFrameSpec& spec = Frames[f];
        const TBytes bitstream = EncodeLossless(FramePixels(spec, random), spec.Width, spec.Height);
        WebPMuxFrameInfo info{};
        info.bitstream = {bitstream.data(), bitstream.size()};
        info.x_offset = spec.X;
        info.y_offset = spec.Y;
        info.duration = 20 + static_cast<int>(f) * 10;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method =
            spec.DisposeToBackground ? WEBP_MUX_DISPOSE_BACKGROUND : WEBP_MUX_DISPOSE_NONE;
        info.blend_method = spec.Blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
        EXPECT_EQ(WebPMuxPushFrame(mux.get(), &info, 1), WEBP_MUX_OK);
    }
    EXPECT_EQ(WebPMuxSetCanvasSize(mux.get(), Width, Height), WEBP_MUX_OK);
    const WebPMuxAnimParams params{0xff00ff00U, LoopCount};
    EXPECT_EQ(WebPMuxSetAnimationParams(mux.get(), &params), WEBP_MUX_OK);
    WebPData assembled;
    WebPDataInit(&assembled);
    EXPECT_EQ(WebPMuxAssemble(mux.get(), &assembled), WEBP_MUX_OK);
    TBytes bytes(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return bytes;
}

// Offsets are even: the container stores them halved. The cases, in order: a first frame; a
// partial blended frame cleared afterwards; a blended frame across the cleared rectangle; a
// replacing frame with transparency, cleared; a full frame with alpha that is no key frame; a
// full replacing frame (a key frame) cleared, so that the next is a key frame too; partial
// blended frames over it; an opaque full frame.
const std::vector<TFrameSpec> MixedFrames = {
    {0, 0, 10, 8, true, false, false}, {2, 2, 5, 3, true, true, false},
    {0, 0, 6, 6, true, false, false},  {4, 0, 6, 7, false, true, false},
    {0, 0, 10, 8, true, false, false}, {0, 0, 10, 8, false, true, false},
    {2, 4, 7, 4, true, false, false},  {6, 2, 4, 6, true, true, false},
    {0, 2, 3, 3, false, false, false}, {2, 0, 8, 8, true, false, true},
    {0, 0, 10, 8, true, false, true},  {4, 4, 2, 2, true, false, false},
};

// Every canvas libwebp's animation decoder shows, in order, as unpremultiplied ARGB32 images.
std::vector<QImage> ReferenceFrames(const TBytes& Bytes) {
    const WebPData data{Bytes.data(), Bytes.size()};
    WebPAnimDecoderOptions options;
    EXPECT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
        WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    EXPECT_NE(decoder, nullptr);
    WebPAnimInfo info;
    EXPECT_TRUE(WebPAnimDecoderGetInfo(decoder.get(), &info));
    std::vector<QImage> frames;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        EXPECT_TRUE(WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp));
        QImage frame(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height),
                     QImage::Format_ARGB32);
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(frame.scanLine(y), pixels + static_cast<size_t>(y) * info.canvas_width * 4,
                        static_cast<size_t>(info.canvas_width) * 4);
        frames.push_back(frame);
    }
    return frames;
}

std::shared_ptr<const std::vector<uint8_t>> Shared(const TBytes& Bytes) {
    return std::make_shared<const std::vector<uint8_t>>(Bytes);
}

// Walks: forward, backward, then jumps both ways (far back, far forward, one back, to the end).
std::vector<int> Walk(int Count) {
    std::vector<int> order;
    for (int i = 0; i < Count; ++i)
        order.push_back(i);
    for (int i = Count - 1; i >= 0; --i)
        order.push_back(i);
    for (int i : {Count - 1, 1, Count / 2, Count / 2 - 1, 0, Count - 2, 3, Count - 1})
        order.push_back(i);
    return order;
}

struct TSeekCase {
    const char* Name;
    int KeyInterval; // 0: chosen from the frame count and the budget
};

class WebPSeek : public testing::TestWithParam<TSeekCase> {};

TEST_P(WebPSeek, EveryFrameBothWaysIsTheInOrderDecodersCanvas) {
    const TBytes bytes = MakeAnimation(10, 8, MixedFrames, 0, 7);
    const std::vector<QImage> reference = ReferenceFrames(bytes);
    ASSERT_EQ(reference.size(), MixedFrames.size());

    TWebPAnimation animation(Shared(bytes), int64_t{1} << 27, GetParam().KeyInterval);
    ASSERT_EQ(animation.FrameCount(), static_cast<int>(MixedFrames.size()));
    for (const int index : Walk(animation.FrameCount())) {
        const QImage& composed = animation.Compose(index);
        ASSERT_EQ(animation.CurrentIndex(), index);
        ASSERT_EQ(composed, reference[static_cast<size_t>(index)]) << "frame " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(KeptCanvases, WebPSeek,
                         testing::Values(TSeekCase{"EveryFrame", 1}, TSeekCase{"EveryThird", 3},
                                         TSeekCase{"FromTheStartOnly", 1000},
                                         TSeekCase{"Chosen", 0}),
                         [](const testing::TestParamInfo<TSeekCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST(WebPAnimation, ReadsFramesAndLoopCountAsStored) {
    const TBytes bytes = MakeAnimation(10, 8, MixedFrames, 3, 1);
    TWebPAnimation animation(Shared(bytes), int64_t{1} << 27);
    EXPECT_EQ(animation.Width(), 10);
    EXPECT_EQ(animation.Height(), 8);
    EXPECT_EQ(animation.LoopCount(), 3);
    const TWebPAnimation::TFrameInfo& third = animation.Frame(3);
    EXPECT_EQ(third.X, 4);
    EXPECT_EQ(third.Width, 6);
    EXPECT_EQ(third.Height, 7);
    EXPECT_EQ(third.DurationMs, 50);
    EXPECT_FALSE(third.Blend);
    EXPECT_TRUE(third.DisposeToBackground);
    EXPECT_TRUE(animation.Frame(2).Blend);
    EXPECT_FALSE(animation.Frame(2).DisposeToBackground);
}

TEST(WebPAnimation, KeepsAFewCanvasesWithinTheBudget) {
    // 60 frames of 64 x 48 and room for four canvases: a walk over every frame both ways holds
    // the kept four and the two working canvases, never the 60 frames.
    std::vector<TFrameSpec> frames;
    for (int i = 0; i < 60; ++i)
        frames.push_back({(i % 8) * 2, (i % 6) * 2, 48, 36, true, i % 5 == 0, i % 3 == 0});
    const TBytes bytes = MakeAnimation(64, 48, frames, 0, 3);
    const int64_t canvasBytes = 64 * 48 * 4;
    TWebPAnimation animation(Shared(bytes), int64_t{1} << 27, 0, 4 * canvasBytes);
    EXPECT_EQ(animation.KeyInterval(), 15);
    const std::vector<QImage> reference = ReferenceFrames(bytes);
    for (const int index : Walk(animation.FrameCount()))
        ASSERT_EQ(animation.Compose(index), reference[static_cast<size_t>(index)]) << index;
    EXPECT_LE(animation.HeldBytes(), 6 * canvasBytes);
    EXPECT_GE(animation.HeldBytes(), 4 * canvasBytes);
}

TEST(WebPAnimation, RefusesBadBytesAndHugeCanvasesBeforeDecoding) {
    const TBytes bytes = MakeAnimation(10, 8, MixedFrames, 0, 2);
    try {
        TWebPAnimation animation(Shared(bytes), 79);
        FAIL() << "a canvas of 80 pixels passed a limit of 79";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "Image exceeds the pixel limit");
    }
    // A canvas of 2^28 pixels declared around two small frames: refused by the default limit
    // before a canvas is allocated.
    const TBytes huge = MakeAnimation(16384, 16384, {MixedFrames[1], MixedFrames[2]}, 0, 2);
    try {
        TWebPAnimation animation(Shared(huge), PluginImagePixelLimit);
        FAIL() << "a canvas of 2^28 pixels passed";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "Image exceeds the pixel limit");
    }
    const TBytes truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    EXPECT_THROW(TWebPAnimation(Shared(truncated), int64_t{1} << 27), EInvalidGraphic);
    EXPECT_THROW(TWebPAnimation(Shared(TBytes{'R', 'I', 'F', 'F'}), int64_t{1} << 27),
                 EInvalidGraphic);
    EXPECT_FALSE(TWebPAnimation::HoldsAnimation(truncated));
}

TEST(WebPAnimation, ThroughTheRegistryAnAnimationPlaysAndAStillStaysAPluginPicture) {
    RegisterPictureKinds();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto load = [&folder](const TBytes& Bytes, TPicture& Picture) {
        const std::string path = folder.filePath(QStringLiteral("picture.webp")).toStdString();
        WriteFile(path, Bytes);
        Picture.LoadFromFile(path);
    };
    const TBytes animated = MakeAnimation(10, 8, MixedFrames, 0, 5);
    TPicture picture;
    load(animated, picture);
    auto* webp = dynamic_cast<TWebPImage*>(picture.Graphic());
    ASSERT_NE(webp, nullptr);
    ASSERT_NE(webp->Animation(), nullptr);
    EXPECT_EQ(webp->Width(), 10);
    EXPECT_EQ(webp->ShownFrame(), 0);
    webp->ShowFrame(4);
    EXPECT_EQ(webp->ShownFrame(), 4);
    EXPECT_EQ(webp->ShownBitmap().Image(), ReferenceFrames(animated)[4]);

    const TBytes still = MakeAnimation(10, 8, {MixedFrames[0]}, 0, 5);
    TPicture stillPicture;
    load(still, stillPicture);
    auto* stillWebp = dynamic_cast<TWebPImage*>(stillPicture.Graphic());
    ASSERT_NE(stillWebp, nullptr);
    EXPECT_EQ(stillWebp->Animation(), nullptr);
    EXPECT_EQ(stillWebp->Width(), 10);
    EXPECT_EQ(stillWebp->ShownFrame(), -1);
}

} // namespace
