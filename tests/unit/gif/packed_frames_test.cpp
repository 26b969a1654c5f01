// What is kept packed between uses: frames (KeepFramesPacked), whose indices must unpack to
// exactly what the reader decoded whatever the order frames are used in, and stay within
// UnpackedFrameBudget however many frames there are; and the frame seeker's kept states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>

#include "gif/frame_seeker.h"
#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "gif/held_frames.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/stream.h"
#include "tests/unit/gif/frame_test_image.h"

namespace {

constexpr TGIFDrawFlags ViewerFlags =
    dfThreaded | dfAnimate | dfTransparent | dfLoop | dfLoopForever | dfClearOnLoop;
constexpr TColor BackColor = 0x00C0A080;

// Sets the packing globals for one test and puts them back after it.
class PackedFramesTest : public ::testing::Test {
protected:
    void TearDown() override {
        KeepFramesPacked = savedPacked_;
        UnpackedFrameBudget = savedBudget_;
    }

private:
    bool savedPacked_ = KeepFramesPacked;
    int64_t savedBudget_ = UnpackedFrameBudget;
};

void Load(TGIFImage& Image, const std::vector<uint8_t>& Bytes, bool Packed, int64_t Budget) {
    KeepFramesPacked = Packed;
    UnpackedFrameBudget = Budget;
    TConstMemoryStream stream(Bytes);
    Image.LoadFromStream(stream);
    Image.SetDrawFlags(ViewerFlags);
    Image.SetFillColor(BackColor);
}

std::vector<uint8_t> Indices(const TGIFSubImage& Frame) {
    const uint8_t* pixels = Frame.PixelData();
    return pixels ? std::vector<uint8_t>(pixels, pixels + Frame.PixelDataSize())
                  : std::vector<uint8_t>();
}

// Frames of Width x Height over four colours, each with a pattern of its own that LZW packs well,
// a transparent index on every other frame.
std::vector<uint8_t> BuildAnimation(int Frames, int Width, int Height) {
    TGIFImage image;
    SetColors(image.FileHeader().GlobalTable(), {RGBToColor(255, 0, 0), RGBToColor(0, 255, 0),
                                                 RGBToColor(0, 0, 255), RGBToColor(255, 255, 255)});
    for (int f = 0; f < Frames; ++f) {
        std::vector<uint8_t> pixels(static_cast<size_t>(Width) * Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                pixels[static_cast<size_t>(y) * Width + x] =
                    static_cast<uint8_t>(((x + f) / 8 + y / (f % 5 + 1)) % 4);
        AddTestFrame(image, 0, 0, Width, Height, pixels, f % 2 == 0 ? 3 : -1);
    }
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.TakeBytes();
}

std::vector<std::vector<uint8_t>> CorpusFiles() {
    std::vector<std::vector<uint8_t>> files;
    const QDir gifs(QStringLiteral(PELO_CORPUS_DIR "/gif-test-suite/gifs"));
    for (const QString& name : gifs.entryList({"*.gif"}, QDir::Files, QDir::Name)) {
        QFile file(gifs.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            files.emplace_back(data.begin(), data.end());
        }
    }
    return files;
}

} // namespace

// Every frame of the public suite, read packed with no budget (so only the last few used stay
// unpacked), used forwards and then, all packed again, backwards: each unpacks to the reader's
// indices and renders the same bitmap and mask.
TEST_F(PackedFramesTest, CorpusFramesUnpackToTheDecodedIndices) {
    const std::vector<std::vector<uint8_t>> files = CorpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << PELO_CORPUS_DIR;
    int repacked = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(f);
        TGIFImage plain;
        TGIFImage packed;
        try {
            Load(plain, files[f], false, 0);
        } catch (const std::exception&) {
            continue; // a broken file of the suite: the reader's own tests cover it
        }
        Load(packed, files[f], true, 0);
        const int count = plain.FrameList().ItemCount();
        ASSERT_EQ(packed.FrameList().ItemCount(), count);
        // Forwards as read, then backwards with every frame packed first.
        std::vector<int> order;
        for (int i = 0; i < count; ++i)
            order.push_back(i);
        for (int i = count - 1; i >= 0; --i)
            order.push_back(i);
        for (size_t step = 0; step < order.size(); ++step) {
            const int i = order[step];
            SCOPED_TRACE(i);
            if (step == static_cast<size_t>(count)) {
                for (int k = 0; k < count; ++k)
                    packed.FrameList().Frame(k).PackPixels();
            }
            TGIFSubImage& expected = plain.FrameList().Frame(i);
            TGIFSubImage& frame = packed.FrameList().Frame(i);
            ASSERT_EQ(frame.IsEmptyFrame(), expected.IsEmptyFrame());
            if (frame.HasPackedPixels() && !frame.PixelsUnpacked())
                ++repacked;
            EXPECT_EQ(Indices(frame), Indices(expected));
            const TBitmap* bitmap = frame.GetFrameBitmap();
            const TBitmap* expectedBitmap = expected.GetFrameBitmap();
            ASSERT_EQ(bitmap == nullptr, expectedBitmap == nullptr);
            if (bitmap != nullptr) {
                EXPECT_EQ(bitmap->Image(), expectedBitmap->Image());
            }
            EXPECT_EQ(frame.HasMask(), expected.HasMask());
            if (frame.FrameMask() != nullptr) {
                EXPECT_EQ(frame.FrameMask()->Image(), expected.FrameMask()->Image());
            }
        }
        EXPECT_LE(packed.UnpackedFrames().Count(), TGIFUnpackedFrames::KeptFrames);
    }
    EXPECT_GT(repacked, 0) << "no frame was ever packed again";
}

// Stepping both ways through an animation whose frames are packed again between steps shows
// exactly the pictures stepping shows with every frame unpacked.
TEST_F(PackedFramesTest, StepsOverRepackedFramesAreExact) {
    const std::vector<uint8_t> bytes = BuildAnimation(40, 48, 32);
    TGIFImage plain;
    TGIFImage packed;
    Load(plain, bytes, false, 0);
    Load(packed, bytes, true, 0);
    TGIFFrameSeeker expected(plain, ViewerFlags, BackColor, 8);
    TGIFFrameSeeker seeker(packed, ViewerFlags, BackColor, 8);
    ASSERT_EQ(seeker.FrameCount(), 40);
    std::vector<int> steps;
    for (int i = 39; i >= 0; --i)
        steps.push_back(i);
    for (const int i : {0, 39, 17, 18, 16, 31, 5})
        steps.push_back(i);
    for (const int i : steps) {
        SCOPED_TRACE(i);
        const QImage want = expected.Composite(i)->Image().copy();
        EXPECT_EQ(seeker.Composite(i)->Image(), want);
    }
}

// What the image itself holds unpacked stays within the budget (or the few kept frames) after
// every frame was used, and the packed copies are smaller than the indices they stand for.
TEST_F(PackedFramesTest, UnpackedIndicesStayWithinTheBudget) {
    constexpr int Width = 160;
    constexpr int Height = 120;
    constexpr int64_t FrameBytes = int64_t{Width} * Height;
    const std::vector<uint8_t> bytes = BuildAnimation(60, Width, Height);
    for (const int64_t budget : {int64_t{0}, 10 * FrameBytes, 1000 * FrameBytes}) {
        SCOPED_TRACE(budget);
        TGIFImage image;
        Load(image, bytes, true, budget);
        const TGIFImageList& frames = image.FrameList();
        ASSERT_EQ(frames.ItemCount(), 60);
        // Right after reading, as well as after every frame was rendered.
        for (const bool render : {false, true}) {
            if (render) {
                for (int i = 0; i < frames.ItemCount(); ++i)
                    ASSERT_NE(frames.Frame(i).GetFrameBitmap(), nullptr);
            }
            int unpacked = 0;
            int64_t packedBytes = 0;
            for (int i = 0; i < frames.ItemCount(); ++i) {
                EXPECT_TRUE(frames.Frame(i).HasPackedPixels());
                unpacked += frames.Frame(i).PixelsUnpacked() ? 1 : 0;
                packedBytes += frames.Frame(i).PackedPixelSize();
            }
            const int64_t allowed =
                std::max<int64_t>(budget, TGIFUnpackedFrames::KeptFrames * FrameBytes);
            EXPECT_EQ(unpacked, image.UnpackedFrames().Count());
            EXPECT_LE(image.UnpackedFrames().UnpackedBytes(), std::min(allowed, 60 * FrameBytes));
            EXPECT_LT(packedBytes * 4, 60 * FrameBytes);
        }
    }
}

// Writing to a packed frame makes its indices its own: they are never packed again (the packed
// copy would bring back the old ones), and other frames still are.
TEST_F(PackedFramesTest, ChangedFrameKeepsItsChange) {
    const std::vector<uint8_t> bytes = BuildAnimation(12, 24, 16);
    TGIFImage image;
    Load(image, bytes, true, 0);
    TGIFSubImage& changed = image.FrameList().Frame(0);
    changed.PixelData()[5] = 2;
    const std::vector<uint8_t> written = Indices(changed);
    EXPECT_FALSE(changed.HasPackedPixels());
    for (int i = 1; i < image.FrameList().ItemCount(); ++i)
        image.FrameList().Frame(i).GetFrameBitmap();
    EXPECT_TRUE(changed.PixelsUnpacked());
    EXPECT_EQ(Indices(changed), written);
    EXPECT_FALSE(image.FrameList().Frame(1).PixelsUnpacked());
}

// The seeker's kept states are held compressed: all of them together take less than a quarter
// of the bitmaps they stand for, and steps restored from them are still exact.
TEST_F(PackedFramesTest, SeekerKeepsItsStatesCompressed) {
    constexpr int Width = 160;
    constexpr int Height = 120;
    constexpr int64_t BitmapBytes = int64_t{Width} * Height * 4;
    const std::vector<uint8_t> bytes = BuildAnimation(40, Width, Height);
    TGIFImage image;
    Load(image, bytes, false, 0);
    TGIFImage reference;
    Load(reference, bytes, false, 0);
    TGIFFrameSeeker seeker(image, ViewerFlags, BackColor, 4);
    TGIFFrameSeeker expected(reference, ViewerFlags, BackColor, 1);
    const int64_t working = seeker.HeldBytes();
    ASSERT_TRUE(seeker.Prepare(100000));
    const int64_t states = seeker.HeldBytes() - working;
    EXPECT_GT(states, 0);
    EXPECT_LT(states, 10 * BitmapBytes / 4);
    for (const int i : {39, 38, 20, 3, 4, 0, 37}) {
        SCOPED_TRACE(i);
        const QImage want = expected.Composite(i)->Image().copy();
        EXPECT_EQ(seeker.Composite(i)->Image(), want);
    }
}

// A seeker holds no bitmap before its first step, so one made for a still picture of a large
// screen (the held-frame finder makes one for every GIF shown) costs nothing; the finder
// answers for a lone frame without composing it.
TEST_F(PackedFramesTest, SeekerTakesNoBitmapBeforeItsFirstStep) {
    const std::vector<uint8_t> bytes = BuildAnimation(1, 400, 300);
    TGIFImage image;
    Load(image, bytes, false, 0);
    TGIFFrameSeeker seeker(image, ViewerFlags, BackColor);
    EXPECT_EQ(seeker.HeldBytes(), 0);
    ASSERT_NE(seeker.Composite(0), nullptr);
    EXPECT_GE(seeker.HeldBytes(), int64_t{400} * 300);

    THeldFrameFinder finder(image, ViewerFlags, BackColor);
    EXPECT_TRUE(finder.Advance(0));
    EXPECT_EQ(finder.Known(), 1);
    EXPECT_FALSE(finder.Held(0));
}
