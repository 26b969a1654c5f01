// Extension blocks: how the class for a block is chosen, how each kind reads and writes itself,
// and how graphic control extensions tie into their frame.
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "gif/application_extension.h"
#include "gif/codec/stream_io.h"
#include "gif/comment_extension.h"
#include "gif/extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"
#include "tests/unit/gif/load_recorder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<std::string>;

// Pixels of the 4x1 frame that GifWith places after the blocks under test. They are also the
// expected pixels of any frame that still decodes normally after an earlier block went wrong.
const Bytes FramePixelsAfter = {1, 0, 1, 1};

// Joins the parts byte for byte. A string_view built from a bare literal stops at the first zero,
// so parts that carry zeros are passed with an explicit length. For example, ("\x03\x01\x00\x00",
// 5) also takes the literal's own terminator and gives 03 01 00 00 00: a 3-byte sub-block and then
// the block terminator.
Bytes Concat(std::initializer_list<std::string_view> Parts) {
    Bytes bytes;
    for (std::string_view part : Parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A 4x1 GIF whose only frame is preceded by Blocks.
Bytes GifWith(const Bytes& Blocks) {
    // The blocks are written raw between the screen descriptor and the image, so a loader attaches
    // them to the single frame that follows.
    return GifBuilder()
        .Signature()
        .Screen(4, 1, 3)
        .Raw(Blocks)
        .Image(0, 0, 4, 1, FramePixelsAfter)
        .Trailer()
        .Bytes();
}

// Loads Gif, expecting success without warnings, and returns the frame's only extension.
TGIFExtension& OnlyExtension(TGIFImage& Image, const Bytes& Gif) {
    // Checks that the load succeeds with no warnings, exactly one frame and exactly one extension.
    // The returned reference points into Image's extension list, so Image must outlive its use.
    const LoadOutcome outcome = LoadGif(Image, Gif);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings, Messages{});
    EXPECT_EQ(Image.FrameList().ItemCount(), 1);
    TGIFExtensionList& list = Image.FrameList().Frame(0).FrameExtensions();
    EXPECT_EQ(list.ItemCount(), 1);
    return list.Extension(0);
}

// Writes only this extension, introducer included, so the result can be compared with the block
// bytes that were loaded.
Bytes Saved(TGIFExtension& Extension) {
    TMemoryStream stream;
    Extension.SaveToStream(stream);
    return stream.Bytes();
}

// Copies every identity byte, zeros included. A 10-byte identity therefore compares equal to an
// 11-character string that ends in a zero.
std::string Identity(const TGIFApplicationExtension& Extension) {
    return std::string(Extension.AppIdentity().begin(), Extension.AppIdentity().end());
}

// Also checks that each block's declared size matches the bytes it holds, so a saved block cannot
// disagree with its own length byte.
std::vector<Bytes> RawBlocks(const TGIFUnknownAppExtension& Extension) {
    std::vector<Bytes> blocks;
    for (const TGIFBlock& block : Extension.RawBlocks()) {
        EXPECT_EQ(block.BlockSize(), block.BlockBytes.size());
        blocks.push_back(block.BlockBytes);
    }
    return blocks;
}

} // namespace

// Each case holds the bytes after the '!' introducer. Only the label and, for 0xFF, the identity
// decide the class. nullptr means no class is found, as with an unknown label, a missing label, or
// a 10-byte identity cut short. A cut-short 11-byte identity and a 12-byte identity fall back to
// the generic application class, while a complete 10-byte identity or a non-matching 11-byte
// identity gives the unknown-application class.
TEST(ExtensionClass, IsChosenFromTheLabelAndTheApplicationIdentity) {
    struct Case {
        const char* Name;
        Bytes AfterIntroducer;
        const TGIFExtensionClass* Expected;
    };
    // Label 0xFF, identity size 11, the identity, then a 3-byte loop sub-block (id 1, count 0) and
    // its terminator.
    const Bytes netscape = Concat({"\xFF\x0BNETSCAPE2.0", std::string_view("\x03\x01\x00\x00", 5)});
    const Case cases[] = {
        {"plain text", {0x01, 12}, &TGIFTextExtension::Class},
        {"graphic control", {0xF9, 4}, &TGIFGraphicControlExtension::Class},
        {"comment", {0xFE, 0}, &TGIFCommentExtension::Class},
        {"NETSCAPE2.0", netscape, &TGIFAppExtNSLoop::Class},
        {"ANIMEXTS1.0",
         Concat({"\xFF\x0B"
                 "ANIMEXTS1.0\x03\x01"}),
         &TGIFAppExtNSLoop::Class},
        {"identity in lower case", Concat({"\xFF\x0Bnetscape2.0\x03\x01"}),
         &TGIFUnknownAppExtension::Class},
        {"other identity", Concat({"\xFF\x0BXMP DataXMP\x01"}), &TGIFUnknownAppExtension::Class},
        {"10-byte identity",
         Concat({"\xFF\x0A"
                 "ABCDEFGHIJ\x01"}),
         &TGIFUnknownAppExtension::Class},
        {"10-byte identity cut short",
         Concat({"\xFF\x0A"
                 "ABCDE"}),
         nullptr},
        {"11-byte identity cut short", Concat({"\xFF\x0BNETSC"}), &TGIFApplicationExtension::Class},
        {"12-byte identity",
         Concat({"\xFF\x0C"
                 "ABCDEFGHIJKL\x01"}),
         &TGIFApplicationExtension::Class},
        {"application without block size", {0xFF}, nullptr},
        {"label 0xFA", {0xFA, 1, 0, 0}, nullptr},
        {"no label", {}, nullptr},
    };
    // The stream wraps the case bytes without copying them, so each case gets a fresh stream
    // positioned at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TConstMemoryStream stream(c.AfterIntroducer.data(),
                                  static_cast<int64_t>(c.AfterIntroducer.size()));
        EXPECT_EQ(ResolveExtensionClass(stream), c.Expected);
        // Choosing a class must only peek: the chosen class's loader reads the block again from
        // its start.
        EXPECT_EQ(stream.Position(), 0);
    }
}

// A comment extension loader must reject a block that does not start with '!', one whose label is
// not 0xFE, and one that stops after the introducer. The first case loads cleanly and expects an
// empty error string.
TEST(ExtensionClass, EachKindChecksItsIntroducerAndLabel) {
    struct Case {
        Bytes Block;
        const char* Error;
    };
    const Case cases[] = {
        {{'!', 0xFE, 2, 'h', 'i', 0}, ""},
        {{',', 0xFE, 0}, GIFMessages::InvalidExtensionIntroducer},
        {{'!', 0xF9, 4, 0, 0, 0, 0, 0}, GIFMessages::ExtensionLabelMismatch},
        {{'!'}, GIFMessages::PrematureEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        // The extension is built against a frame of a real image, as it would be during a load,
        // and it is never added to a list.
        TGIFImage image;
        TGIFSubImage frame(&image);
        TGIFCommentExtension comment(frame);
        TConstMemoryStream stream(c.Block.data(), static_cast<int64_t>(c.Block.size()));
        std::string error;
        try {
            comment.LoadFromStream(stream);
        } catch (const GIFException& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.Error);
    }
}

// Loading and then saving must reproduce each block exactly. The cases cover sub-block splits such
// as 255+45 comment bytes, a plain-text header followed by data, an optional buffer-size
// sub-block, and a maximal 255-byte sub-block.
TEST(ExtensionRoundTrip, EveryKindWritesBackTheBlockItRead) {
    struct Case {
        const char* Name;
        Bytes Block;
    };
    // 255 is the largest size one sub-block length byte can state.
    const Bytes bigBlock(255, 0x5A);
    const Case cases[] = {
        {"graphic control", {0x21, 0xF9, 4, 0x0D, 0x34, 0x12, 5, 0}},
        {"comment", GifBuilder().Comment(std::string(300, 'c')).Bytes()},
        {"plain text", GifBuilder()
                           .Raw({0x21, 0x01, 12, 1, 0, 2, 0, 40, 0, 16, 0, 8, 16, 1, 0})
                           .SubBlocks({{'h', 'e', 'l', 'l', 'o'}, {'!'}})
                           .Bytes()},
        {"loop", GifBuilder().Application("NETSCAPE2.0", {{1, 5, 0}}).Bytes()},
        {"loop with buffer size",
         GifBuilder().Application("NETSCAPE2.0", {{1, 5, 0}, {2, 0, 16, 0, 0}}).Bytes()},
        {"unknown application",
         GifBuilder().Application("XMP DataXMP", {{1, 2, 3}, bigBlock, {7}}).Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        TGIFExtension& extension = OnlyExtension(image, GifWith(c.Block));
        EXPECT_EQ(Saved(extension), c.Block);
    }
}

// The first block has transparent index 7 and the second has 3. The expected fill is 7 even when
// only the second block is transparent, so the index always comes from the first block, while
// either flag turns transparency on.
TEST(GraphicControl, FirstOfTwoIsTheControlBlockAndEitherMakesTheFrameTransparent) {
    // The frame's data ends after 2 of its 4 pixels: the rest keep the fill value, which is the
    // control block's transparent index when the frame has transparency.
    struct Case {
        bool FirstTransparent;
        bool SecondTransparent;
        bool HasTransparency;
        Bytes Pixels;
    };
    const Case cases[] = {
        {false, true, true, {1, 2, 7, 7}},
        {true, false, true, {1, 2, 7, 7}},
        {false, false, false, {1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.FirstTransparent) + std::to_string(c.SecondTransparent));
        // The second block's flags 0x08/0x09 also carry the disposal bits checked below. Only the
        // first block's delay, 10, belongs to the control block.
        const Bytes bytes = GifBuilder()
                                .Signature()
                                .Screen(4, 1, 3)
                                .GraphicControl(c.FirstTransparent ? 0x01 : 0x00, 10, 7)
                                .GraphicControl(c.SecondTransparent ? 0x09 : 0x08, 20, 3)
                                .Descriptor(0, 0, 4, 1)
                                .ImageData(Bytes{1, 2, 0, 0}, 8, 2)
                                .Trailer()
                                .Bytes();
        TGIFImage image;
        const LoadOutcome outcome = LoadGif(image, bytes);
        EXPECT_EQ(outcome.Error, "");
        EXPECT_EQ(outcome.Warnings, Messages{});
        ASSERT_EQ(image.FrameList().ItemCount(), 1);
        const TGIFSubImage& frame = image.FrameList().Frame(0);
        ASSERT_EQ(frame.FrameExtensions().ItemCount(), 2);
        auto* first =
            dynamic_cast<TGIFGraphicControlExtension*>(&frame.FrameExtensions().Extension(0));
        auto* second =
            dynamic_cast<TGIFGraphicControlExtension*>(&frame.FrameExtensions().Extension(1));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->FrameDelay(), 10);
        EXPECT_EQ(second->FrameDelay(), 20);
        EXPECT_EQ(second->DisposalMode(), dispRestoreBackground);
        // The control block is the earlier of the two, not the last one read.
        EXPECT_EQ(frame.ControlBlock(), first);
        EXPECT_EQ(frame.HasTransparency(), c.HasTransparency);
        EXPECT_EQ(FramePixels(frame), c.Pixels);
    }
}

TEST(GraphicControl, DeclaredBlockSizeIsIgnoredSoALongBlockEndsTheFrameEarly) {
    // Block size 5 with 5 data bytes: the 6-byte record ends one byte early and its terminator
    // stands where the next block should start.
    const Bytes bytes = GifWith({0x21, 0xF9, 5, 0x01, 10, 0, 3, 0xEE, 0});
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, bytes);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings, Messages{GIFMessages::InvalidExtensionIntroducer});
    // The record that was read becomes an empty frame of its own. The image then loads as a second
    // frame that has no extensions and no transparency.
    ASSERT_EQ(image.FrameList().ItemCount(), 2);

    const TGIFSubImage& first = image.FrameList().Frame(0);
    EXPECT_TRUE(first.IsEmptyFrame());
    ASSERT_EQ(first.FrameExtensions().ItemCount(), 1);
    ASSERT_NE(first.ControlBlock(), nullptr);
    EXPECT_EQ(first.ControlBlock()->ControlRecord(),
              (std::array<uint8_t, 6>{5, 0x01, 10, 0, 3, 0xEE}));

    const TGIFSubImage& second = image.FrameList().Frame(1);
    EXPECT_EQ(second.FrameExtensions().ItemCount(), 0);
    EXPECT_EQ(second.ControlBlock(), nullptr);
    EXPECT_FALSE(second.HasTransparency());
    EXPECT_EQ(FramePixels(second), FramePixelsAfter);
}

// The graphic control block stops after two of its four data bytes at the end of the file. Loading
// still succeeds, with a PrematureEnd warning.
TEST(GraphicControl, CutShortAtTheEndOfTheDataIsReportedAndKept) {
    const Bytes bytes = GifBuilder()
                            .Signature()
                            .Screen(4, 1)
                            .Image(0, 0, 4, 1, FramePixelsAfter)
                            .Raw({0x21, 0xF9, 4, 0x01, 10})
                            .Bytes();
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, bytes);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings, Messages{GIFMessages::PrematureEnd});
    // The partial block still makes a frame of its own. The record bytes that were never read stay
    // 0.
    ASSERT_EQ(image.FrameList().ItemCount(), 2);
    const TGIFSubImage& last = image.FrameList().Frame(1);
    ASSERT_EQ(last.FrameExtensions().ItemCount(), 1);
    ASSERT_NE(last.ControlBlock(), nullptr);
    EXPECT_EQ(last.ControlBlock()->ControlRecord(), (std::array<uint8_t, 6>{4, 0x01, 10, 0, 0, 0}));
    // The transparent flag of an incomplete record is not taken over.
    EXPECT_FALSE(last.HasTransparency());
}

// The second block is always transparent and the first block's flag varies. In the expected
// results, destroying a transparent block clears the frame's transparency and destroying an opaque
// one leaves it set. Destroying the control block leaves the frame with none: the remaining block
// is not promoted.
TEST(GraphicControl, DestroyingOneUnlinksItFromItsFrame) {
    struct Case {
        const char* Name;
        bool FirstTransparent;
        int Destroyed;
        bool ControlBlockStays;
        bool HasTransparency;
    };
    const Case cases[] = {
        {"the transparent control block", true, 0, false, false},
        {"the opaque control block", false, 0, false, true},
        {"a later transparent one", true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes bytes = GifWith(GifBuilder()
                                        .GraphicControl(c.FirstTransparent ? 1 : 0, 0, 2)
                                        .GraphicControl(1, 0, 3)
                                        .Bytes());
        TGIFImage image;
        ASSERT_EQ(LoadGif(image, bytes).Error, "");
        TGIFSubImage& frame = image.FrameList().Frame(0);
        TGIFExtensionList& list = frame.FrameExtensions();
        ASSERT_EQ(list.ItemCount(), 2);
        TGIFExtension* const first = &list.Extension(0);
        // With two items, 1 - Destroyed is the index of the survivor.
        TGIFExtension* const kept = &list.Extension(1 - c.Destroyed);
        // This holds in every case because the second block is always transparent.
        ASSERT_TRUE(frame.HasTransparency());

        // Destroyed directly: it takes itself out of the list that owns it.
        delete &list.Extension(c.Destroyed);

        ASSERT_EQ(list.ItemCount(), 1);
        EXPECT_EQ(&list.Extension(0), kept);
        EXPECT_EQ(frame.ControlBlock(), c.ControlBlockStays ? first : nullptr);
        EXPECT_EQ(frame.HasTransparency(), c.HasTransparency);
    }
}

// A zero byte ends that sub-block's string, and the rest of that sub-block is dropped. A
// 300-character comment is written as sub-blocks of 255 and 45, so it comes back as two lines. A
// block with no sub-blocks gives no lines.
TEST(CommentExtension, OneStringPerSubBlockCutAtTheFirstZero) {
    struct Case {
        const char* Name;
        Bytes Block;
        TStringList Lines;
    };
    // The alphabet cycles, so a line cut in the wrong place would change the text and fail the
    // comparison.
    std::string text(300, ' ');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    const Case cases[] = {
        {"300 characters",
         GifBuilder().Comment(text).Bytes(),
         {text.substr(0, 255), text.substr(255)}},
        {"zero inside a sub-block",
         GifBuilder().Raw({0x21, 0xFE}).SubBlocks({{'a', 'b', 0, 'c', 'd'}, {'e'}}).Bytes(),
         {"ab", "e"}},
        {"empty", {0x21, 0xFE, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        auto* comment =
            dynamic_cast<TGIFCommentExtension*>(&OnlyExtension(image, GifWith(c.Block)));
        ASSERT_NE(comment, nullptr);
        // A comparison of TStringList values checks both the number of lines and each line's text.
        EXPECT_EQ(comment->CommentLines(), c.Lines);
    }

    // What a viewer shows for the long comment: a line break where the writer split it.
    EXPECT_EQ(StringListText({text.substr(0, 255), text.substr(255)}),
              text.substr(0, 255) + "\r\n" + text.substr(255) + "\r\n");
}

// The loop count and buffer size are little-endian. {1, 0x10, 0x27} gives 0x2710 = 10000, and
// buffer sub-block {2, 00, 10, 00, 00} gives 0x1000 = 4096. A loop sub-block with identifier 9
// still sets the count, a later loop sub-block overrides an earlier one, and other identifiers are
// skipped. A loop or buffer sub-block shorter than its fields fails the whole load.
TEST(LoopExtension, ReadsLoopCountAndBufferSizeFromItsSubBlocks) {
    struct Case {
        const char* Name;
        const char* Identity;
        std::vector<Bytes> SubBlocks;
        const char* Error;
        uint16_t LoopCount;
        uint32_t BufferBytes;
    };
    const Case cases[] = {
        {"loop forever", "NETSCAPE2.0", {{1, 0, 0}}, "", 0, 0},
        {"loop 5 times", "NETSCAPE2.0", {{1, 5, 0}}, "", 5, 0},
        {"two-byte count", "NETSCAPE2.0", {{1, 0x10, 0x27}}, "", 10000, 0},
        {"identifier 9 is a loop block", "NETSCAPE2.0", {{9, 7, 0}}, "", 7, 0},
        {"longer loop block", "NETSCAPE2.0", {{1, 3, 0, 0xAA}}, "", 3, 0},
        {"last loop block wins", "NETSCAPE2.0", {{1, 1, 0}, {1, 2, 0}}, "", 2, 0},
        {"buffer size", "NETSCAPE2.0", {{2, 0, 0x10, 0, 0}, {1, 4, 0}}, "", 4, 4096},
        {"other blocks skipped", "NETSCAPE2.0", {{7, 1, 2, 3}, {1, 6, 0}}, "", 6, 0},
        {"other identity of the same kind", "ANIMEXTS1.0", {{1, 4, 0}}, "", 4, 0},
        {"loop block too short", "NETSCAPE2.0", {{1, 5}}, GIFMessages::InvalidData, 0, 0},
        {"buffer block too short", "NETSCAPE2.0", {{2, 1, 2, 3}}, GIFMessages::InvalidData, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes bytes = GifWith(GifBuilder().Application(c.Identity, c.SubBlocks).Bytes());
        TGIFImage image;
        const LoadOutcome outcome = LoadGif(image, bytes);
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(outcome.Warnings, Messages{});
        // A failed load is reported as an error rather than a warning and leaves no frames.
        if (*c.Error != '\0') {
            EXPECT_EQ(image.FrameList().ItemCount(), 0);
            continue;
        }
        ASSERT_EQ(image.FrameList().ItemCount(), 1);
        const TGIFExtensionList& list = image.FrameList().Frame(0).FrameExtensions();
        ASSERT_EQ(list.ItemCount(), 1);
        const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&list.Extension(0));
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(Identity(*loop), c.Identity);
        EXPECT_EQ(loop->LoopCount(), c.LoopCount);
        EXPECT_EQ(loop->BufferBytes(), c.BufferBytes);
    }
}

// An application block whose identity size is not 11 is kept as an unknown application. Size 10 is
// padded with a zero to 11 bytes. Sizes 12 and 255 keep the first 11 bytes and drop the rest, so
// 'L' or the 244 dots are lost. Saving always writes size 11. Sizes 9 and 0 fail the load.
TEST(UnknownApplication, OddIdentitySizesAreKeptRawAndWrittenWithElevenBytes) {
    struct Case {
        const char* Name;
        Bytes Block;
        const char* Error;
        std::string Identity;
        Bytes Written;
    };
    const Case cases[] = {
        {"block size 10",
         Concat({"!\xFF\x0A"
                 "ABCDEFGHIJ\x02xy",
                 std::string_view("", 1)}),
         "", std::string("ABCDEFGHIJ\0", 11),
         Concat({"!\xFF\x0B"
                 "ABCDEFGHIJ",
                 std::string_view("\0\x02xy\0", 5)})},
        {"block size 12",
         Concat({"!\xFF\x0C"
                 "ABCDEFGHIJKL\x02xy",
                 std::string_view("", 1)}),
         "", "ABCDEFGHIJK",
         Concat({"!\xFF\x0B"
                 "ABCDEFGHIJK\x02xy",
                 std::string_view("", 1)})},
        {"block size 255",
         Concat({"!\xFF\xFF"
                 "ABCDEFGHIJK",
                 std::string(244, '.'), "\x02xy", std::string_view("", 1)}),
         "", "ABCDEFGHIJK",
         Concat({"!\xFF\x0B"
                 "ABCDEFGHIJK\x02xy",
                 std::string_view("", 1)})},
        {"block size 9",
         Concat({"!\xFF\x09"
                 "ABCDEFGHI",
                 std::string_view("", 1)}),
         GIFMessages::UnsupportedAppBlockSize,
         "",
         {}},
        {"block size 0",
         Concat({"!\xFF", std::string_view("\0\0", 2)}),
         GIFMessages::UnsupportedAppBlockSize,
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        const LoadOutcome outcome = LoadGif(image, GifWith(c.Block));
        EXPECT_EQ(outcome.Error, c.Error);
        if (*c.Error != '\0')
            continue;
        ASSERT_EQ(image.FrameList().ItemCount(), 1);
        auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(
            &image.FrameList().Frame(0).FrameExtensions().Extension(0));
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(Identity(*unknown), c.Identity);
        EXPECT_EQ(RawBlocks(*unknown), (std::vector<Bytes>{{'x', 'y'}}));
        // Written must match exactly, so a resave with the original size byte or the dropped
        // identity bytes would fail.
        EXPECT_EQ(Saved(*unknown), c.Written);
    }
}
