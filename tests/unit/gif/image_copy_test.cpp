/*
 * Tests copying into and out of TGIFImage. It covers Assign from another image, from itself, from
 * null, from an empty image and from a bitmap, and assigning an image to a bitmap or to a type
 * that cannot take one. It also covers AddFrame and the playback-speed range. Copied frames must
 * equal the source's but own their extensions. Most drawing settings travel, while playback speed
 * and reduction bit count stay with the target. Progress is reported through the source's handler
 * with the target as sender, and the target's handlers are cleared afterwards, even when the copy
 * fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_io.h"

namespace {

// Two frames: the first covers the 4 x 3 screen with the global table, a comment and a
// transparent index before it; the second is 2 x 2 at (1, 1) with a local table of two colours.
std::vector<uint8_t> TwoFrameGif() {
    GifBuilder gif;
    gif.Signature().Screen(4, 3, 2).Comment("kept").GraphicControl(0x05, 10, 3);
    gif.Descriptor(0, 0, 4, 3)
        .ImageData(std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1}, 2);
    gif.GraphicControl(0x00, 20, 0);
    gif.Descriptor(1, 1, 2, 2, 0x80).ColorTable(2).ImageData(std::vector<uint8_t>{1, 0, 0, 1}, 2);
    return gif.Trailer().Bytes();
}

// Keeps only events whose sender is the expected object, each as message, stage number, ':' and
// percent, e.g. "Copying...1:50".
struct ProgressLog {
    std::vector<std::string> Entries;
    TProgressEvent Handler(TObject* Expected) {
        return [this, Expected](TObject* Sender, TProgressStage Stage, uint8_t Percent, bool,
                                const TRect&, const std::string& Msg) {
            if (Sender == Expected)
                Entries.push_back(Msg + std::to_string(Stage) + ":" + std::to_string(Percent));
        };
    }
};

} // namespace

TEST(ImageCopy, AnotherImageGivesAnEqualModelAndItsDrawingSettings) {
    TGIFImage source;
    Load(source, TwoFrameGif());
    source.SetPainterPriority(tpHigher);
    source.SetFillColor(RGBToColor(255, 0, 0));
    source.SetDrawFlags(dfAnimate | dfLoop);
    source.SetReductionMethod(3);
    source.SetDitherKind(2);
    source.SetPlaybackSpeed(250);
    source.SetReductionBitCount(5);
    source.SetCompressionKind(1);

    TGIFImage target;
    target.SetPlaybackSpeed(40);
    target.SetReductionBitCount(7);
    target.SetCompressionKind(0);
    // Whatever the target held before goes.
    Load(target, GifBuilder().Signature().Screen(9, 9).Image(0, 0, 1, 1, {0}).Trailer().Bytes());
    // Replaces the 9 x 9 one-frame model loaded just before.
    target.Assign(source);

    ASSERT_EQ(target.FrameList().ItemCount(), 2);
    EXPECT_EQ(target.Width(), 4);
    EXPECT_EQ(target.Height(), 3);
    for (int i = 0; i < 2; ++i) {
        const TGIFSubImage& mine = target.FrameList().Frame(i);
        const TGIFSubImage& theirs = source.FrameList().Frame(i);
        EXPECT_EQ(Pixels(mine), Pixels(theirs));
        EXPECT_EQ(mine.FrameBounds(), theirs.FrameBounds());
        EXPECT_EQ(mine.HasTransparency(), theirs.HasTransparency());
        ASSERT_EQ(mine.FrameExtensions().ItemCount(), theirs.FrameExtensions().ItemCount());
        // The extensions are distinct objects, not shared with the source.
        for (int e = 0; e < mine.FrameExtensions().ItemCount(); ++e)
            EXPECT_NE(&mine.FrameExtensions().ItemAt(e), &theirs.FrameExtensions().ItemAt(e));
    }
    EXPECT_EQ(target.FrameList().Frame(1).LocalTable().EntryCount(), 2);
    EXPECT_EQ(target.FileHeader().GlobalTable().EntryCount(), 4);
    // Header, tables, frames and extensions all written alike (with the same encoder).
    target.SetCompressionKind(source.CompressionKind());
    // The two models must save to the same bytes.
    EXPECT_EQ(Saved(target), Saved(source));

    EXPECT_EQ(target.PainterPriority(), tpHigher);
    EXPECT_EQ(target.FillColor(), RGBToColor(255, 0, 0));
    EXPECT_EQ(target.DrawFlags(), dfAnimate | dfLoop);
    EXPECT_EQ(target.ReductionMethod(), 3);
    EXPECT_EQ(target.DitherKind(), 2);
    EXPECT_EQ(target.PlaybackSpeed(), 40);
    EXPECT_EQ(target.ReductionBitCount(), 7);

    // The copy stands on its own.
    source.ClearImage();
    // Clearing the source takes nothing from the target.
    EXPECT_EQ(target.FrameList().ItemCount(), 2);
    EXPECT_EQ(Pixels(target.FrameList().Frame(0)),
              (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1}));
}

TEST(ImageCopy, ReportsCopyingThroughTheSourcesHandlersAndDropsThemAfterwards) {
    TGIFImage source;
    Load(source, TwoFrameGif());
    ProgressLog log;
    TGIFImage target;
    source.OnProgress = log.Handler(&target);
    source.OnModelWarning = [](TObject*, TGIFReportLevel, const std::string&) {};
    target.OnProgress = [](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                           const std::string&) {
        FAIL() << "the target's own handler is not used";
    };
    target.OnModelWarning = [](TObject*, TGIFReportLevel, const std::string&) {};

    target.Assign(source);
    // Two frames give 50 percent each: a start at 0, running at 50 and 100, an end at 100.
    EXPECT_EQ(log.Entries, (std::vector<std::string>{"Copying...0:0", "Copying...1:50",
                                                     "Copying...1:100", "Copying...2:100"}));
    // Assign leaves the target with no handlers, while the source keeps its own.
    EXPECT_FALSE(target.OnProgress);
    EXPECT_FALSE(target.OnModelWarning);
    EXPECT_TRUE(source.OnProgress);
    EXPECT_TRUE(source.OnModelWarning);
}

TEST(ImageCopy, AnErrorStopsTheCopyEndsProgressAtZeroAndDropsTheHandlers) {
    TGIFImage source;
    Load(source, TwoFrameGif());
    TGIFImage target;
    std::vector<std::string> entries;
    source.OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t Percent, bool,
                            const TRect&, const std::string& Msg) {
        if (Sender != &target)
            return;
        entries.push_back(Msg + std::to_string(Stage) + ":" + std::to_string(Percent));
        // The first running report, after one frame, aborts the copy; the end is still reported,
        // with percent 0, and the frame copied before the abort stays.
        if (Stage == psRunning)
            throw EAbort();
    };
    source.OnModelWarning = [](TObject*, TGIFReportLevel, const std::string&) {};

    EXPECT_THROW(target.Assign(source), EAbort);
    EXPECT_EQ(entries,
              (std::vector<std::string>{"Copying...0:0", "Copying...1:50", "Copying...2:0"}));
    EXPECT_EQ(target.FrameList().ItemCount(), 1);
    EXPECT_FALSE(target.OnProgress);
    EXPECT_FALSE(target.OnModelWarning);
}

TEST(ImageCopy, SelfAndNullAndEmptySource) {
    TGIFImage image;
    Load(image, TwoFrameGif());
    const std::vector<uint8_t> before = Saved(image);
    // Assigning the image to itself leaves it saving to the same bytes.
    image.Assign(static_cast<const TPersistent&>(image));
    EXPECT_EQ(Saved(image), before);

    TGIFImage empty;
    TGIFImage copy;
    Load(copy, TwoFrameGif());
    copy.Assign(empty);
    EXPECT_TRUE(copy.Empty());

    // Null clears the model, header included: width 0 and no global table entries.
    image.Assign(nullptr);
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.FileHeader().GlobalTable().EntryCount(), 0);
}

TEST(ImageCopy, BitmapBecomesTheOnlyFrame) {
    TGIFImage image;
    Load(image, TwoFrameGif());
    image.SetReductionMethod(0); // every colour kept
    TBitmap bitmap(3, 2, pf24bit);
    const TColor a = RGBToColor(10, 20, 30), b = RGBToColor(200, 100, 0);
    // A checkerboard: (x + y) odd takes a and even takes b, so the rows read b a b and a b a,
    // which the expected indices give as 0 1 0 and 1 0 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.Canvas().SetPixel(x, y, (x + y) % 2 ? a : b);

    image.Assign(bitmap);
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    const TGIFSubImage& frame = image.FrameList().Frame(0);
    EXPECT_EQ(frame.FrameBounds(), (TRect{0, 0, 3, 2}));
    EXPECT_EQ(Pixels(frame), (std::vector<uint8_t>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(image.FileHeader().GlobalTable().EntryCount(), 0);
}

TEST(ImageCopy, WhatNoFrameCanBeMadeFromRaisesTheConversionError) {
    TGIFImage image;
    Load(image, TwoFrameGif());
    TBitmap empty;
    // Nothing can be made from an empty bitmap; the old frames are gone all the same.
    EXPECT_THROW(image.Assign(empty), EConvertError);
    EXPECT_TRUE(image.Empty());

    // Errors other than conversion errors pass on as they are.
    image.SetReductionMethod(0);
    TBitmap manyColours(257, 1, pf24bit);
    for (int x = 0; x < 257; ++x)
        manyColours.Canvas().SetPixel(x, 0, RGBToColor(static_cast<uint8_t>(x), x > 255, 0));
    EXPECT_THROW(image.Assign(manyColours), GIFException);
    EXPECT_TRUE(image.Empty());
}

TEST(ImageCopy, BitmapReceivesThePictureShown) {
    TGIFImage image;
    Load(image, TwoFrameGif());
    // With no draw flags set, the bitmap must show frame 0 pixel for pixel.
    image.SetDrawFlags(0);
    TBitmap bitmap;
    bitmap.Assign(image);
    ASSERT_EQ(bitmap.Width(), 4);
    ASSERT_EQ(bitmap.Height(), 3);
    const std::vector<uint8_t> first = Pixels(image.FrameList().Frame(0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.PixelColor(x, y) & 0xFFFFFF, TestColor(first[y * 4 + x]))
                << x << "," << y;

    TGIFImage empty;
    bitmap.Assign(empty);
    EXPECT_TRUE(bitmap.Empty());

    // No other picture kind knows how to take a GIF.
    TGIFImage other;
    Load(other, TwoFrameGif());
    struct TOtherKind : TPersistent {
    } unknown;
    // A TPersistent of another kind cannot take a GIF and raises EConvertError.
    EXPECT_THROW(unknown.Assign(other), EConvertError);
}

TEST(ImageCopy, AddFrameTakesFramesAndPicturesAndRefusesOtherObjects) {
    TGIFImage image;
    Load(image, TwoFrameGif());
    int changes = 0;
    image.OnChange = [&](TObject*) { ++changes; };

    auto frame = std::make_unique<TGIFSubImage>(&image);
    TGIFSubImage* added = frame.get();
    frame->SetFrameBounds(0, 0, 1, 1);
    // A frame added whole gets the next index, 2, and the list holds that very object.
    EXPECT_EQ(image.AddFrame(std::move(frame)), 2);
    EXPECT_EQ(&image.FrameList().Frame(2), added);

    TBitmap bitmap(2, 1, pf24bit);
    image.SetReductionMethod(0);
    EXPECT_EQ(image.AddFrame(bitmap), 3);
    EXPECT_EQ(image.FrameList().Frame(3).Width(), 2);
    // Each of the two successful AddFrame calls raised one change event.
    EXPECT_EQ(changes, 2);

    struct TNotAPicture : TPersistent {
    } object;
    try {
        image.AddFrame(object);
        FAIL() << "no error";
    } catch (const GIFException& error) {
        EXPECT_STREQ(error.what(), "Object type not supported for operation");
    }
    // The refused object added no frame.
    EXPECT_EQ(image.FrameList().ItemCount(), 4);
}

TEST(ImageCopy, PlaybackSpeedIsKeptWithinItsRange) {
    TGIFImage image;
    // Speeds are clamped to 0 through 1000: 2000 becomes 1000 and -5 becomes 0.
    for (auto [asked, kept] : {std::pair{2000, 1000}, {-5, 0}, {1000, 1000}, {0, 0}, {250, 250}}) {
        image.SetPlaybackSpeed(asked);
        EXPECT_EQ(image.PlaybackSpeed(), kept) << asked;
    }
}
