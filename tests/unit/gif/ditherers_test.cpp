#include "gif/color/ditherers.h"

#include <gtest/gtest.h>

#include <vector>

#include "gif/color/color_lookup.h"

namespace {

// A grey picture, one byte per pixel, read as red = green = blue.
struct TGrayPicture {
    int Width;
    int Height;
    std::vector<uint8_t> Pixels;
};

constexpr TPixelLayout GrayLayout = {1, 0, 0, 0};

template <class TDitherer, class TLookup>
std::vector<uint8_t> Dither(TLookup& Lookup, const TGrayPicture& Picture) {
    TDitherer ditherer(Lookup, Picture.Width);
    std::vector<uint8_t> indices(Picture.Pixels.size(), 0xEE);
    DitherRows(
        ditherer, Picture.Height, GrayLayout,
        [&](int y) { return Picture.Pixels.data() + y * Picture.Width; },
        [&](int y) { return indices.data() + y * Picture.Width; });
    return indices;
}

template <template <class> class TDitherer> double MonoMeanOfFlatField(uint8_t Gray) {
    TMonochromeLookup mono;
    const TGrayPicture field = {64, 64, std::vector<uint8_t>(64 * 64, Gray)};
    const std::vector<uint8_t> indices = Dither<TDitherer<TMonochromeLookup>>(mono, field);
    double sum = 0;
    for (uint8_t index : indices)
        sum += index * 255.0;
    return sum / indices.size();
}

} // namespace

TEST(Ditherers, ErrorDiffusionKeepsTheMeanOfAFlatGreyInBlackAndWhite) {
    struct TCase {
        const char* Name;
        double (*MeanOf)(uint8_t);
    };
    const TCase kinds[] = {
        {"Floyd-Steinberg", MonoMeanOfFlatField<TFloydSteinbergDitherer>},
        {"Stucki", MonoMeanOfFlatField<TStuckiDitherer>},
        {"Sierra", MonoMeanOfFlatField<TSierraDitherer>},
        {"Jarvis-Judice-Ninke", MonoMeanOfFlatField<TJaJuNiDitherer>},
        {"Stevenson-Arce", MonoMeanOfFlatField<TSteveArcheDitherer>},
        {"Burkes", MonoMeanOfFlatField<TBurkesDitherer>},
    };
    // Not exact: error pushed past the picture's edges is lost, and rounding by adding half the
    // divisor before a truncating division favours positive errors.
    for (const TCase& kind : kinds) {
        for (uint8_t gray : {40, 100, 128, 200}) {
            EXPECT_NEAR(kind.MeanOf(gray), gray, 6.0) << kind.Name << " grey " << int(gray);
        }
    }
    // Without diffusion every pixel takes the nearest of black and white.
    EXPECT_EQ(MonoMeanOfFlatField<TDitherEngine>(100), 0.0);
}

TEST(Ditherers, FloydSteinbergExactIntegerArithmetic) {
    // Expected indices worked out step by step with the arithmetic gif/color/ditherers.h
    // documents, independently of this code; each of these faults changes at least one of them:
    // floor instead of truncating division, rows not walked in serpentine order, weights not
    // mirrored on right-to-left rows, the error under a row's last pixel not stored.
    const TGrayPicture picture = {4, 3, {205, 187, 199, 114, 90, 145, 128, 176, 134, 27, 174, 56}};
    TMonochromeLookup mono;
    const std::vector<uint8_t> expected = {1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
    EXPECT_EQ(Dither<TFloydSteinbergDitherer<TMonochromeLookup>>(mono, picture), expected);
}

TEST(Ditherers, StuckiExactWithMirroredRows) {
    // Worked out like the Floyd-Steinberg case; floor division, a single walking direction and
    // unmirrored weights on the right-to-left row each give other indices.
    const TGrayPicture picture = {
        5, 3, {46, 170, 66, 124, 179, 120, 136, 125, 200, 18, 7, 133, 143, 255, 59}};
    TMonochromeLookup mono;
    const std::vector<uint8_t> expected = {0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0};
    EXPECT_EQ(Dither<TStuckiDitherer<TMonochromeLookup>>(mono, picture), expected);
}

TEST(Ditherers, WalkIsSerpentine) {
    TMonochromeLookup mono;
    TDitherEngine<TMonochromeLookup> engine(mono, 3);
    std::vector<int> columns;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 3; ++i) {
            columns.push_back(engine.Column());
            if (i == 1)
                engine.SkipPixel();
            else
                engine.DitherPixel(0, 0, 0);
        }
        EXPECT_EQ(engine.Direction(), row == 0 ? 1 : -1);
        engine.NextRow();
    }
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(engine.Column(), 0);
}

TEST(Ditherers, FloydSteinbergSkippedPixelCarriesTheRunningError) {
    // 100 becomes black and leaves 7/16 of 100 for the next pixel: 90 + 44 = 134 turns white
    // only when that error crosses the skipped pixel.
    TMonochromeLookup mono;
    TFloydSteinbergDitherer<TMonochromeLookup> ditherer(mono, 3);
    EXPECT_EQ(ditherer.DitherPixel(100, 100, 100), 0);
    ditherer.SkipPixel();
    EXPECT_EQ(ditherer.Column(), 2);
    EXPECT_EQ(ditherer.DitherPixel(90, 90, 90), 1);
}

TEST(Ditherers, PureCubeColourSpreadsNoError) {
    TNetscapeColorLookup cube;
    TFloydSteinbergDitherer<TNetscapeColorLookup> ditherer(cube, 8);
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(ditherer.DitherPixel(51, 102, 153), 51);
        ditherer.NextRow();
    }
}
