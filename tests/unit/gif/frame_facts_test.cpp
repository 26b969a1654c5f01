// The frame inspector's facts: read from small GIFs built here, block by block, so that each fact
// has one place in the file it comes from; and held frames against pictures composed by playback.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gif/frame_facts.h"
#include "gif/gif_image.h"
#include "gif/held_frames.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"

namespace {

constexpr TGIFDrawFlags ViewerFlags =
    dfThreaded | dfAnimate | dfTransparent | dfLoop | dfLoopForever | dfClearOnLoop;

void Load(TGIFImage& Image, const std::vector<uint8_t>& Bytes) {
    TConstMemoryStream stream(Bytes);
    Image.LoadFromStream(stream);
}

std::vector<uint8_t> Filled(int Count, uint8_t Index) {
    return std::vector<uint8_t>(static_cast<size_t>(Count), Index);
}

std::vector<uint8_t> LoopBlock(uint16_t Count) {
    return {1, static_cast<uint8_t>(Count & 0xFF), static_cast<uint8_t>(Count >> 8)};
}

// Every column of a row comes from its own block: control blocks with each disposal, delay and
// transparency, a frame without one, a local table, an interlaced frame; and the file's facts.
TEST(FrameFacts, EveryFactComesFromItsBlock) {
    GifBuilder gif;
    gif.Signature().ScreenRecord(20, 10, 0x82, 5).ColorTable(8);
    gif.Application("NETSCAPE2.0", {LoopBlock(3)});
    gif.Comment("first");
    gif.GraphicControl(0 << 2, 7, 0).Image(0, 0, 2, 2, Filled(4, 1));
    gif.GraphicControl((1 << 2) | 1, 0, 6).Image(1, 2, 3, 1, Filled(3, 6));
    gif.GraphicControl(2 << 2, 250, 0).Image(4, 3, 1, 1, Filled(1, 2));
    gif.GraphicControl((3 << 2) | 1, 65535, 255).Image(0, 0, 1, 1, Filled(1, 3));
    gif.Comment("second");
    // No control block, a local table of 16 entries, interlaced.
    gif.Descriptor(5, 6, 4, 4, 0x80 | 0x40 | 3).ColorTable(16).ImageData(Filled(16, 9));
    gif.Trailer();
    TGIFImage image;
    Load(image, gif.Bytes());

    const TGIFFileFacts facts = ReadFileFacts(image);
    EXPECT_EQ(facts.Revision, rev89a);
    EXPECT_EQ(facts.ScreenWidth, 20);
    EXPECT_EQ(facts.ScreenHeight, 10);
    EXPECT_EQ(facts.GlobalColors, 8);
    EXPECT_EQ(facts.BackgroundIndex, 5);
    EXPECT_EQ(facts.LoopCount, std::optional<int>(3));
    EXPECT_EQ(facts.FrameCount, 5);
    EXPECT_EQ(facts.PlayableFrames, 5);
    EXPECT_EQ(facts.CommentCount, 2);

    struct Row {
        std::optional<int> Delay, Disposal;
        int Left, Top, Width, Height, LocalColors, Transparent;
        bool Interlaced;
    };
    const std::vector<Row> expected = {
        {7, 0, 0, 0, 2, 2, 0, -1, false},
        {0, 1, 1, 2, 3, 1, 0, 6, false},
        {250, 2, 4, 3, 1, 1, 0, -1, false},
        {65535, 3, 0, 0, 1, 1, 0, 255, false},
        {std::nullopt, std::nullopt, 5, 6, 4, 4, 16, -1, true},
    };
    ASSERT_EQ(facts.Frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TGIFFrameFacts& row = facts.Frames[i];
        const Row& want = expected[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(row.Index, static_cast<int>(i));
        EXPECT_EQ(row.StoredDelay, want.Delay);
        EXPECT_EQ(row.Disposal, want.Disposal);
        EXPECT_EQ(row.Left, want.Left);
        EXPECT_EQ(row.Top, want.Top);
        EXPECT_EQ(row.Width, want.Width);
        EXPECT_EQ(row.Height, want.Height);
        EXPECT_EQ(row.LocalColors, want.LocalColors);
        EXPECT_EQ(row.TransparentIndex, want.Transparent);
        EXPECT_EQ(row.Interlaced, want.Interlaced);
        EXPECT_FALSE(row.Empty);
    }
}

// The loop count is the first loop extension's in file order, wherever it stands; 0 is endless.
TEST(FrameFacts, LoopCountAndRevision) {
    struct Case {
        const char* Name;
        std::vector<uint16_t> LoopsBeforeFrame0, LoopsBeforeFrame1;
        std::optional<int> Loop;
        bool Comment;
        TGIFRevision Revision;
    };
    const std::vector<Case> cases = {
        {"plain frames", {}, {}, std::nullopt, false, rev87a},
        {"a comment needs 89a", {}, {}, std::nullopt, true, rev89a},
        {"endless", {0}, {}, 0, false, rev89a},
        {"first of two", {4, 9}, {}, 4, false, rev89a},
        {"on the second frame", {}, {2}, 2, false, rev89a},
    };
    for (const Case& c : cases) {
        GifBuilder gif;
        gif.Signature().Screen(2, 2, 1);
        for (uint16_t loop : c.LoopsBeforeFrame0)
            gif.Application("NETSCAPE2.0", {LoopBlock(loop)});
        if (c.Comment)
            gif.Comment("c");
        gif.Image(0, 0, 2, 2, Filled(4, 1));
        for (uint16_t loop : c.LoopsBeforeFrame1)
            gif.Application("NETSCAPE2.0", {LoopBlock(loop)});
        gif.Image(0, 0, 1, 1, Filled(1, 0)).Trailer();
        TGIFImage image;
        Load(image, gif.Bytes());
        const TGIFFileFacts facts = ReadFileFacts(image);
        EXPECT_EQ(facts.LoopCount, c.Loop) << c.Name;
        EXPECT_EQ(facts.Revision, c.Revision) << c.Name;
        EXPECT_EQ(facts.CommentCount, c.Comment ? 1 : 0) << c.Name;
    }
}

// One pass as the painter times it: small delays raised as each timing raises them, the speed
// applied to the sum, and nothing counted after the frame that ends a pass.
TEST(FrameFacts, PassDurationFollowsTimingAndSpeed) {
    GifBuilder gif;
    gif.Signature().Screen(2, 2, 1);
    for (uint16_t delay : {0, 1, 5, 100})
        gif.GraphicControl(1 << 2, delay, 0).Image(0, 0, 1, 1, Filled(1, 1));
    // Extensions after the last image form an empty frame: a pass ends there.
    gif.GraphicControl(1 << 2, 500, 0).Trailer();
    TGIFImage image;
    Load(image, gif.Bytes());
    const TGIFFileFacts facts = ReadFileFacts(image);
    ASSERT_EQ(facts.FrameCount, 5);
    EXPECT_EQ(facts.PlayableFrames, 4);
    EXPECT_TRUE(facts.Frames[4].Empty);

    struct Case {
        bool Browser;
        int Speed;
        int64_t Ms;
    };
    // Classic: 0 plays as 10 units and 1 as 3, of 12 ms; browser: both as 10 units of 10 ms.
    const std::vector<Case> cases = {
        {false, 100, (10 + 3 + 5 + 100) * 12},     {false, 200, (10 + 3 + 5 + 100) * 6},
        {false, 25, (10 + 3 + 5 + 100) * 48},      {true, 100, (10 + 10 + 5 + 100) * 10},
        {true, 300, (10 + 10 + 5 + 100) * 10 / 3}, {true, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassDurationMs(facts, c.Browser, c.Speed), c.Ms)
            << (c.Browser ? "browser " : "classic ") << c.Speed << "%";
}

// Held frames: the same picture as the frame before, also where the frame paints pixels (the
// same ones again) and where a disposal changes what an empty-looking frame leaves.
TEST(HeldFrames, SamePictureAsTheFrameBefore) {
    GifBuilder gif;
    gif.Signature().Screen(4, 2, 3);
    const std::vector<uint8_t> pattern = {1, 2, 3, 4, 5, 6, 1, 2};
    // 0: the picture. 1: only transparent pixels. 2: the picture painted again.
    gif.GraphicControl(1 << 2, 10, 0).Image(0, 0, 4, 2, pattern);
    gif.GraphicControl((1 << 2) | 1, 10, 7).Image(1, 0, 2, 2, Filled(4, 7));
    gif.GraphicControl(1 << 2, 10, 0).Image(0, 0, 4, 2, pattern);
    // 3: new pixels, restored to the background afterwards. 4: transparent, yet the picture
    // changes: frame 3's pixels go.
    gif.GraphicControl(2 << 2, 10, 0).Image(0, 0, 2, 2, Filled(4, 3));
    gif.GraphicControl((1 << 2) | 1, 10, 7).Image(3, 1, 1, 1, Filled(1, 7));
    // 5: transparent and restoring what was before it; 6: transparent after that restore.
    gif.GraphicControl((3 << 2) | 1, 10, 7).Image(0, 0, 1, 1, Filled(1, 7));
    gif.GraphicControl((1 << 2) | 1, 10, 7).Image(2, 0, 1, 1, Filled(1, 7));
    gif.Trailer();
    TGIFImage image;
    Load(image, gif.Bytes());

    THeldFrameFinder finder(image, ViewerFlags, 0x00C0A080);
    // A slice of no time still composes one frame, so that an idle loop always gets on.
    EXPECT_FALSE(finder.Advance(0));
    EXPECT_EQ(finder.Known(), 1);
    while (!finder.Advance(0)) {
    }
    ASSERT_EQ(finder.Known(), 7);
    const std::vector<bool> expected = {false, true, true, false, false, true, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(finder.Held(i), expected[static_cast<size_t>(i)]) << "frame " << i;
    EXPECT_FALSE(finder.Held(7));
}

} // namespace
