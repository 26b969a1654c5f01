// The GIF reader end to end: header, frame list, frames, trailer, warnings, failures, progress
// and the pixel budget, on files built byte by byte.
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

#include "gif/comment_extension.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"
#include "tests/unit/gif/load_recorder.h"

namespace {

using Messages = std::vector<std::string>;

// Eight palette indices, one per pixel of the 4x2 first frame, row by row; only 0 and 1 occur, so
// each index fits the 2-colour global table.
const std::vector<uint8_t> FirstPixels = {0, 1, 1, 0, 1, 0, 0, 1};
// Four indices for the 2x2 second frame, which TwoFrames places at left 1, so it covers columns 1
// and 2 of the screen.
const std::vector<uint8_t> SecondPixels = {1, 1, 0, 0};

// A 4x2 logical screen with a 2-colour global table, then the first frame (4x2).
GifBuilder OneFrame(std::string_view Signature = "GIF89a") {
    GifBuilder gif;
    gif.Signature(Signature).Screen(4, 2).Image(0, 0, 4, 2, FirstPixels);
    return gif;
}

// Two frames and the trailer; Between goes between the frames.
std::vector<uint8_t> TwoFrames(std::initializer_list<uint8_t> Between = {}) {
    // Between is written raw, right where the reader expects the next block introducer; the second
    // frame has bounds {1, 0, 3, 2} because right and bottom are left plus width and top plus
    // height.
    return OneFrame().Raw(Between).Image(1, 0, 2, 2, SecondPixels).Trailer().Bytes();
}

// The second frame's descriptor starts with 0x77 instead of "," and follows a comment.
std::vector<uint8_t> OddSeparator() {
    // The ten raw bytes follow the image descriptor layout: separator, then left 1, top 0, width 2
    // and height 2 as little-endian 16-bit values, then a packed byte 0, so there is no local
    // table. The comment comes first so that 0x77 is met while the extension list is being read.
    return OneFrame()
        .Comment("x")
        .Raw({0x77, 1, 0, 0, 0, 2, 0, 2, 0, 0})
        .ImageData(SecondPixels)
        .Trailer()
        .Bytes();
}

} // namespace

// The signature is matched without regard to case, and its revision bytes are ignored. It is
// looked for at offset 0 and again at offset 4, which is why a 4-byte prefix loads while prefixes
// of 3 or 5 bytes fail.
TEST(ReaderSignature, AcceptsAnyCaseAPrefixOfFourBytesAndAnyRevision) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Prefix;
        const char* Signature;
        const char* Error;
    };
    const Case cases[] = {
        {"upper case", {}, "GIF89a", ""},
        {"lower case", {}, "gif89a", ""},
        {"mixed case, old revision", {}, "gIf87a", ""},
        {"unknown revision bytes", {}, "GIF12x", ""},
        {"4-byte prefix", {0xDE, 0xAD, 0xBE, 0xEF}, "GIF89a", ""},
        {"3-byte prefix", {1, 2, 3}, "GIF89a", GIFMessages::InvalidSignature},
        {"5-byte prefix", {1, 2, 3, 4, 5}, "GIF89a", GIFMessages::InvalidSignature},
        {"not a GIF", {}, "PNG89a", GIFMessages::InvalidSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> bytes =
            GifBuilder().Raw(c.Prefix).Raw(OneFrame(c.Signature).Trailer().Bytes()).Bytes();
        TGIFImage image;
        const LoadOutcome outcome = LoadGif(image, bytes);
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(outcome.Warnings, Messages{});
        // An empty Error marks a case that must load; a failed load must leave no frame behind.
        if (*c.Error == '\0') {
            ASSERT_EQ(image.FrameList().ItemCount(), 1);
            EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), FirstPixels);
            EXPECT_EQ(image.Width(), 4);
        } else {
            EXPECT_EQ(image.FrameList().ItemCount(), 0);
        }
    }
}

TEST(ReaderSignature, DataTooShortForTheSignatureIsPrematureEnd) {
    // Shorter than 6 bytes, even when it starts like a GIF; and 6 to 9 bytes that need the
    // second look 4 bytes further on, which then runs out of data.
    const std::string samples[] = {"", "G", "GIF89", "ABCDEF", "ABCDEFGHI", "xxxxGIF89"};
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        TGIFImage image;
        // For example, "ABCDEFGHI" fails the look at offset 0, and the look at offset 4 has only 5
        // of the 6 bytes it needs.
        const LoadOutcome outcome = LoadGif(image, GifBuilder().Text(sample).Bytes());
        EXPECT_EQ(outcome.Error, GIFMessages::PrematureEnd);
    }
}

// The revision is 89a only when the content uses an extension, here a graphic control block, so
// "GIF89a" without one reads as 87a and "GIF87a" with one reads as 89a.
TEST(ReaderRevision, IsDerivedFromTheContentNotTheSignature) {
    struct Case {
        const char* Signature;
        bool WithExtension;
        TGIFRevision Expected;
    };
    const Case cases[] = {
        {"GIF12x", false, rev87a},
        {"GIF12x", true, rev89a},
        {"GIF87a", true, rev89a},
        {"GIF89a", false, rev87a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Signature) + (c.WithExtension ? " with" : " without"));
        GifBuilder gif;
        gif.Signature(c.Signature).Screen(4, 2);
        if (c.WithExtension)
            gif.GraphicControl(0, 10, 0);
        gif.Image(0, 0, 4, 2, FirstPixels).Trailer();
        TGIFImage image;
        ASSERT_EQ(LoadGif(image, gif.Bytes()).Error, "");
        EXPECT_EQ(image.Revision(), c.Expected);
    }
    // An image that was never loaded reports no revision at all.
    EXPECT_EQ(TGIFImage().Revision(), revNone);
}

TEST(ReaderHeader, GlobalTableSizeComesFromTheLowBitsWhenTheFlagIsSet) {
    // Each size from 1 to 8 bits must give 1 << bits entries, e.g. 3 bits give 8 entries, 8 bits
    // give 256.
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(bits);
        GifBuilder gif;
        gif.Signature().Screen(4, 2, bits).Image(0, 0, 4, 2, FirstPixels).Trailer();
        TGIFImage image;
        ASSERT_EQ(LoadGif(image, gif.Bytes()).Error, "");
        TGIFGlobalColorMap& table = image.FileHeader().GlobalTable();
        ASSERT_EQ(table.EntryCount(), 1 << bits);
        EXPECT_EQ(image.FileHeader().GlobalTableBits(), bits);
        // Checking the last entry shows that the whole table was read, up to its final colour, in
        // file order.
        EXPECT_EQ(table.ColorAt(table.EntryCount() - 1), TestColor(table.EntryCount() - 1));
        EXPECT_FALSE(table.SortedByUse());
    }

    // Flag clear: the size bits say 256 entries, but there is no table and nothing is read.
    const std::vector<uint8_t> bytes = GifBuilder()
                                           .Signature()
                                           .ScreenRecord(4, 2, 0x77, 5, 49)
                                           .Image(0, 0, 4, 2, FirstPixels)
                                           .Trailer()
                                           .Bytes();
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, bytes);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings, Messages{});
    // With the flag clear, both the entry count and the bit count read 0, whatever the low bits
    // say.
    EXPECT_EQ(image.FileHeader().GlobalTable().EntryCount(), 0);
    EXPECT_EQ(image.FileHeader().GlobalTableBits(), 0);
    // The screen descriptor is kept as read.
    const TGIFScreenRecord& screen = image.FileHeader().ScreenRecord();
    // Packed is stored unchanged, flag and size bits included, even though the reader ignored
    // those size bits.
    EXPECT_EQ(screen.Packed, 0x77);
    EXPECT_EQ(screen.BackgroundIndex, 5);
    EXPECT_EQ(screen.AspectRatio, 49);
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), FirstPixels);
}

TEST(ReaderFrames, WellFormedFileLoadsAndStopsAfterTheTrailer) {
    // Bytes after the trailer are never read.
    const std::vector<uint8_t> bytes = GifBuilder().Raw(TwoFrames()).Text("tail").Bytes();
    // A plain memory stream is used so that its position can be checked after the load.
    TConstMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, stream);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings, Messages{});
    // The position stops just past the trailer byte, at the end of the TwoFrames bytes, so the
    // four "tail" bytes stay unread.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(TwoFrames().size()));

    ASSERT_EQ(image.FrameList().ItemCount(), 2);
    const TGIFSubImage& second = image.FrameList().Frame(1);
    EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), FirstPixels);
    EXPECT_EQ(FramePixels(second), SecondPixels);
    EXPECT_EQ(second.FrameBounds(), (TRect{1, 0, 3, 2}));
    EXPECT_EQ(second.FrameRecord().Separator, 0x2C);
    // This compares addresses: a frame with no local table uses the header's global table object
    // itself, not a copy of it.
    EXPECT_EQ(&second.ActiveTable(), &image.FileHeader().GlobalTable());
}

TEST(ReaderFrames, ZeroBytesBetweenBlocksAndAMissingTrailerAreAccepted) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    // Zero bytes are placed before, between and after the frames; the reader skips them without a
    // warning.
    const std::vector<uint8_t> zeros = GifBuilder()
                                           .Signature()
                                           .Screen(4, 2)
                                           .Raw({0, 0})
                                           .Image(0, 0, 4, 2, FirstPixels)
                                           .Raw({0, 0, 0})
                                           .Image(1, 0, 2, 2, SecondPixels)
                                           .Raw({0})
                                           .Trailer()
                                           .Bytes();
    std::vector<uint8_t> noTrailer = TwoFrames();
    // Dropping the last byte removes the trailer. The load still succeeds, and the stream is
    // consumed to its end.
    noTrailer.pop_back();
    const Case cases[] = {{"zero bytes between blocks", zeros}, {"no trailer", noTrailer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TConstMemoryStream stream(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
        TGIFImage image;
        const LoadOutcome outcome = LoadGif(image, stream);
        EXPECT_EQ(outcome.Error, "");
        EXPECT_EQ(outcome.Warnings, Messages{});
        EXPECT_EQ(stream.Position(), static_cast<int64_t>(c.Bytes.size()));
        ASSERT_EQ(image.FrameList().ItemCount(), 2);
        EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), FirstPixels);
        EXPECT_EQ(FramePixels(image.FrameList().Frame(1)), SecondPixels);
    }
}

// 0x99 is neither an extension, an image separator nor a trailer. The frame list warns and stops
// there, then the trailer check warns as well. The second frame is never read, yet the load
// reports no error.
TEST(ReaderFrames, StrayByteBetweenFramesEndsTheFrameListWithTwoWarnings) {
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, TwoFrames({0x99}));
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings,
              (Messages{GIFMessages::UnknownBlockType, GIFMessages::InvalidTrailer}));
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), FirstPixels);
}

TEST(ReaderWarnings, ComeFromTheObjectThatFoundTheProblem) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        // The messages are given in the form "sender class name: message", the same form the
        // handler below builds.
        Messages Reports; // class of the sender: message
    };
    const Case cases[] = {
        {"stray byte",
         TwoFrames({0x99}),
         {"TGIFImageList: Unknown GIF block type", "TGIFTrailer: Invalid Image trailer"}},
        {"frame without width",
         GifBuilder().Signature().Screen(4, 2).Image(0, 0, 0, 2, FirstPixels).Bytes(),
         {"TGIFSubImage: Image exceeds Logical Screen size"}},
        {"data after an extension",
         OddSeparator(),
         {"TGIFExtensionList: Invalid extension introducer"}},
        {"graphic control cut short",
         OneFrame().Raw({0x21, 0xF9, 4}).Bytes(),
         {"TGIFGraphicControlExtension: Premature end of data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        Messages reports;
        // The handler is set before the load, so every warning raised during LoadFromStream
        // reaches it together with its sender.
        image.OnModelWarning = [&reports](TObject* Sender, TGIFReportLevel,
                                          const std::string& Message) {
            reports.push_back(Sender->ClassName() + ": " + Message);
        };
        TConstMemoryStream stream(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
        image.LoadFromStream(stream);
        EXPECT_EQ(reports, c.Reports);
    }
}

TEST(ReaderFrames, AnyByteEndingTheExtensionsIntroducesTheImageDescriptor) {
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, OddSeparator());
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings, Messages{GIFMessages::InvalidExtensionIntroducer});
    ASSERT_EQ(image.FrameList().ItemCount(), 2);
    const TGIFSubImage& second = image.FrameList().Frame(1);
    EXPECT_EQ(second.FrameRecord().Separator, 0x77);
    EXPECT_EQ(second.FrameBounds(), (TRect{1, 0, 3, 2}));
    // The comment read before the odd separator stays attached to the frame that the separator
    // starts.
    EXPECT_EQ(second.FrameExtensions().ItemCount(), 1);
    EXPECT_EQ(FramePixels(second), SecondPixels);
}

// A comment between the last image and the trailer gets a frame of its own, with extensions but no
// pixels.
TEST(ReaderFrames, TrailingCommentBecomesAnExtensionOnlyFrame) {
    const std::vector<uint8_t> bytes = OneFrame().Comment("made by hand").Trailer().Bytes();
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, bytes);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings, Messages{});
    ASSERT_EQ(image.FrameList().ItemCount(), 2);

    const TGIFSubImage& last = image.FrameList().Frame(1);
    EXPECT_TRUE(last.IsEmptyFrame());
    EXPECT_EQ(last.PixelData(), nullptr);
    EXPECT_EQ(last.PixelDataSize(), 0);
    EXPECT_EQ(last.Width(), 0);
    EXPECT_EQ(last.Height(), 0);
    ASSERT_EQ(last.FrameExtensions().ItemCount(), 1);
    const auto* comment =
        dynamic_cast<const TGIFCommentExtension*>(&last.FrameExtensions().Extension(0));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->CommentLines(), TStringList{"made by hand"});
    // The comment is not attached to the frame before it.
    EXPECT_EQ(image.FrameList().Frame(0).FrameExtensions().ItemCount(), 0);
}

TEST(ReaderFrames, FrameWithoutWidthOrHeightTakesTheLogicalScreenSize) {
    const std::pair<uint16_t, uint16_t> sizes[] = {{0, 3}, {5, 0}, {0, 0}};
    // 24 indices, one for each pixel of the 6x4 screen, so the data fits the size the frame is
    // given.
    const std::vector<uint8_t> screenPixels(6 * 4, 1);
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        GifBuilder gif;
        // A zero width or height makes the frame take the full 6x4 screen size. That raises the
        // ImageExceedsScreen warning, and the image data is then read for 24 pixels.
        gif.Signature().Screen(6, 4).Descriptor(0, 0, width, height);
        gif.ImageData(screenPixels).Trailer();
        TGIFImage image;
        const LoadOutcome outcome = LoadGif(image, gif.Bytes());
        EXPECT_EQ(outcome.Error, "");
        EXPECT_EQ(outcome.Warnings, Messages{GIFMessages::ImageExceedsScreen});
        ASSERT_EQ(image.FrameList().ItemCount(), 1);
        const TGIFSubImage& frame = image.FrameList().Frame(0);
        EXPECT_EQ(frame.Width(), 6);
        EXPECT_EQ(frame.Height(), 4);
        EXPECT_EQ(FramePixels(frame), screenPixels);
        EXPECT_EQ(image.Width(), 6);
        EXPECT_EQ(image.Height(), 4);
    }
}

// A frame entirely outside a 100x100 screen raises no warning and is not clipped, and the image
// keeps the screen's size.
TEST(ReaderFrames, FrameOutsideTheLogicalScreenStaysAsRead) {
    const std::vector<uint8_t> bytes = GifBuilder()
                                           .Signature()
                                           .Screen(100, 100)
                                           .Image(300, 300, 2, 2, SecondPixels)
                                           .Trailer()
                                           .Bytes();
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, bytes);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Warnings, Messages{});
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    EXPECT_EQ(image.FrameList().Frame(0).FrameBounds(), (TRect{300, 300, 302, 302}));
    EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), SecondPixels);
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 100);
}

TEST(ReaderFailures, FatalErrorsRestoreTheStreamAndKeepTheFramesReadBefore) {
    // Every case starts 3 bytes into the stream, so that "restored" cannot mean "rewound to 0".
    const std::vector<uint8_t> junk = {'x', 'y', 'z'};
    GifBuilder gif;
    gif.Raw(junk).Signature();
    // The screen descriptor takes 7 bytes: width and height take two each, then packed, background
    // and aspect. Cutting 4 bytes in leaves width and height only.
    const int64_t inScreen = gif.Offset() + 4;
    gif.Screen(4, 2, 2);
    // Two table bits give 4 entries of 3 bytes, 12 in all. Cutting 5 bytes before the end of the
    // table leaves 7 of them.
    const int64_t inGlobalTable = gif.Offset() - 5;
    gif.Image(0, 0, 4, 2, FirstPixels);
    const int64_t afterFirstFrame = gif.Offset();
    // Packed 0x81 sets the local table flag, and its low bits 1 give 2^(1+1) = 4 entries, which
    // matches ColorTable(4) and the count checked at the end of the test.
    gif.Descriptor(0, 0, 2, 2, 0x81);
    // Five of the local table's 12 bytes are kept.
    const int64_t inLocalTable = gif.Offset() + 5;
    gif.ColorTable(4).ImageData(SecondPixels).Trailer();
    const std::vector<uint8_t> whole = gif.Bytes();

    // A prefix of the whole file, End bytes long, with the 3 junk bytes included.
    auto cut = [&](int64_t End) {
        return std::vector<uint8_t>(whole.begin(), whole.begin() + End);
    };
    // The first frame, then Tail.
    auto after = [&](std::string_view Tail) {
        std::vector<uint8_t> bytes = cut(afterFirstFrame);
        bytes.insert(bytes.end(), Tail.begin(), Tail.end());
        return bytes;
    };

    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Error;
        int FramesKept;
    };
    const Case cases[] = {
        {"cut in the screen descriptor", cut(inScreen), GIFMessages::PrematureEnd, 0},
        {"cut in the global table", cut(inGlobalTable), GIFMessages::PrematureEnd, 0},
        {"cut in an image descriptor", cut(afterFirstFrame + 6), GIFMessages::PrematureEnd, 1},
        {"cut in a local table", cut(inLocalTable), GIFMessages::PrematureEnd, 1},
        {"cut in a plain text header", after("!\x01\x0C\x01"), GIFMessages::PrematureEnd, 1},
        {"cut in a comment sub-block",
         after("!\xFE\x0A"
               "abc"),
         GIFMessages::PrematureEnd, 1},
        {"cut in an application identity", after("!\xFF\x0BNETSC"), GIFMessages::PrematureEnd, 1},
        {"cut in a loop sub-block", after("!\xFF\x0BNETSCAPE2.0\x03\x01\x05"),
         GIFMessages::PrematureEnd, 1},
        {"label 0xFA", after("!\xFA\x01\x01"), GIFMessages::UnknownExtension, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream(c.Bytes);
        stream.SetPosition(static_cast<int64_t>(junk.size()));
        TGIFImage image;
        const LoadOutcome outcome = LoadGif(image, stream);
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(outcome.Warnings, Messages{});
        // After each failure the stream is back where the load began.
        EXPECT_EQ(stream.Position(), static_cast<int64_t>(junk.size()));
        // Frames completed before the failure stay in the list.
        ASSERT_EQ(image.FrameList().ItemCount(), c.FramesKept);
        if (c.FramesKept > 0) {
            EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), FirstPixels);
        }
    }
    // The whole file loads from the same position.
    TMemoryStream stream(whole);
    stream.SetPosition(static_cast<int64_t>(junk.size()));
    TGIFImage image;
    EXPECT_EQ(LoadGif(image, stream).Error, "");
    ASSERT_EQ(image.FrameList().ItemCount(), 2);
    EXPECT_EQ(image.FrameList().Frame(1).LocalTable().EntryCount(), 4);
}

namespace {

// Holds one progress callback's arguments, without the rectangle. The defaulted == lets a whole
// vector of reports be compared in one EXPECT_EQ.
struct ProgressReport {
    TObject* Sender;
    TProgressStage Stage;
    int Percent;
    bool RedrawNow;
    std::string Msg;
    bool operator==(const ProgressReport&) const = default;
};

// Google Test calls PrintTo to show a ProgressReport when a comparison fails.
void PrintTo(const ProgressReport& R, std::ostream* Out) {
    *Out << "{stage " << int(R.Stage) << ", " << R.Percent << "%, redraw " << R.RedrawNow << ", "
         << R.Msg << "}";
}

// A type of its own, so that EXPECT_THROW can only be met by the exception the warning handler
// throws.
struct WarningHandlerAbort {};

} // namespace

TEST(ReaderProgress, ReportsStartEachFrameAndEndAlsoWhenAWarningHandlerRaises) {
    GifBuilder gif = OneFrame();
    // The offsets where each frame ends set the expected percentages below.
    const int64_t firstEnd = gif.Offset();
    gif.Image(1, 0, 2, 2, SecondPixels);
    const int64_t secondEnd = gif.Offset();
    // Copying the builder lets the clean and the stray file share the same two frames byte for
    // byte.
    const std::vector<uint8_t> clean = GifBuilder(gif).Trailer().Bytes();
    // A stray byte after the second frame: the first warning comes after both frames.
    const std::vector<uint8_t> stray = GifBuilder(gif).Raw({0x99}).Trailer().Bytes();

    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "handler raises" : "handler returns");
        TGIFImage image;
        std::vector<ProgressReport> reports;
        image.OnProgress = [&reports](TObject* Sender, TProgressStage Stage, uint8_t Percent,
                                      bool RedrawNow, const TRect& R, const std::string& Msg) {
            // The progress rectangle is always empty during a load.
            EXPECT_EQ(R, TRect{});
            reports.push_back({Sender, Stage, Percent, RedrawNow, Msg});
        };
        std::vector<std::string> warnings;
        image.OnModelWarning = [&](TObject*, TGIFReportLevel, const std::string& Message) {
            warnings.push_back(Message);
            if (raise)
                throw WarningHandlerAbort{};
        };

        const std::vector<uint8_t>& bytes = raise ? stray : clean;
        TMemoryStream stream(bytes);
        if (raise) {
            // The handler's exception leaves LoadFromStream. It is not swallowed, and the stream
            // is still restored to position 0.
            EXPECT_THROW(image.LoadFromStream(stream), WarningHandlerAbort);
            EXPECT_EQ(warnings, Messages{GIFMessages::UnknownBlockType});
            EXPECT_EQ(stream.Position(), 0);
        } else {
            image.LoadFromStream(stream);
            EXPECT_EQ(warnings, Messages{});
        }
        // Both frames stay in the list even when the load was aborted.
        EXPECT_EQ(image.FrameList().ItemCount(), 2);

        const auto size = static_cast<double>(bytes.size());
        // Each frame's percentage is its end offset over the file size, rounded; a frame ending at
        // byte 40 of 80, for example, reports 50.
        const int firstPercent = static_cast<int>(std::lround(firstEnd * 100 / size));
        const int secondPercent = static_cast<int>(std::lround(secondEnd * 100 / size));
        TObject* const list = &image.FrameList();
        const std::vector<ProgressReport> expected = {
            {&image, psStarting, 0, false, "Loading..."},
            {list, psRunning, firstPercent, false, "Loading..."},
            {list, psRunning, secondPercent, false, "Loading..."},
            {&image, psEnding, raise ? 0 : 100, true, "Loading..."},
        };
        EXPECT_EQ(reports, expected);
    }
}

TEST(ReaderPixelBudget, HostileFrameSizeFailsBeforeAllocating) {
    // 65535 x 65535 is about 4.29e9 pixels, far over the 2^28 = 268,435,456 budget. The frame's
    // data holds just two indices.
    const std::vector<uint8_t> bytes = GifBuilder()
                                           .Signature()
                                           .Screen(65535, 65535)
                                           .Image(0, 0, 65535, 65535, {0, 1})
                                           .Trailer()
                                           .Bytes();
    TGIFImage image;
    const auto start = std::chrono::steady_clock::now();
    LoadOutcome outcome;
    try {
        outcome = LoadGif(image, bytes);
    } catch (const std::bad_alloc&) {
        FAIL() << "the reader asked for the memory";
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.Error, GIFMessages::ImageTooLarge);
    // Refusing the frame from its descriptor alone makes the failure quick and avoids bad_alloc;
    // allocating first would have done neither.
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    EXPECT_EQ(image.FrameList().ItemCount(), 0);
    EXPECT_EQ(image.AllocatedPixels(), 0);
}

TEST(ReaderPixelBudget, FramesTogetherMayNotExceedTheLimit) {
    // On a 16384 x 16384 screen (a 4096 x 4096 composite) a 16384 x 15360 frame uses the whole
    // budget by itself, so two small frames before it make the sum too large; the big frame is
    // refused before any of its pixels are allocated.
    ASSERT_EQ(GIFPixelLimit, int64_t{1} << 28) << "the default limit";
    TGIFImage budget;
    // Reserving exactly the limit on an empty image succeeds, so a total equal to the limit is
    // allowed and only a larger one fails.
    EXPECT_NO_THROW(budget.ReservePixels(GIFPixelLimit));

    // The composite is 4096 x 4096 = 16,777,216 pixels, and the big frame has 16384 x 15360 =
    // 251,658,240, together exactly 2^28. The two 1x1 frames add 2 more, one over.
    const std::vector<uint8_t> bytes = GifBuilder()
                                           .Signature()
                                           .Screen(16384, 16384)
                                           .Image(0, 0, 1, 1, {1})
                                           .Image(5, 0, 1, 1, {0})
                                           .Image(0, 0, 16384, 15360, {0, 1})
                                           .Trailer()
                                           .Bytes();
    TGIFImage image;
    const LoadOutcome outcome = LoadGif(image, bytes);
    EXPECT_EQ(outcome.Error, GIFMessages::ImageTooLarge);
    EXPECT_EQ(image.FrameList().ItemCount(), 2);
    // Only the two 1x1 frames, 1 + 1 pixels, remain counted.
    EXPECT_EQ(image.AllocatedPixels(), 2);

    // The next load starts with a full budget again.
    EXPECT_EQ(LoadGif(image, TwoFrames()).Error, "");
    // 4x2 plus 2x2, 12 pixels: the failed load's count does not carry over.
    EXPECT_EQ(image.AllocatedPixels(), 4 * 2 + 2 * 2);
    image.ClearImage();
    EXPECT_EQ(image.AllocatedPixels(), 0);
}

TEST(ReaderPixelBudget, ALoweredLimitIsHonouredByTheNextLoad) {
    // 4 x 2 and 2 x 2 pixels on a 4 x 2 screen, whose composite counts 8: 20 in all. A limit of
    // 15 refuses the first frame, 19 the second, 20 takes both.
    struct RestoreLimit {
        int64_t Saved = GIFPixelLimit;
        ~RestoreLimit() { GIFPixelLimit = Saved; }
    } restore;
    struct Case {
        int64_t Limit;
        const char* Error;
        int Frames;
    };
    const Case cases[] = {
        {15, GIFMessages::ImageTooLarge, 0}, {19, GIFMessages::ImageTooLarge, 1}, {20, "", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Limit);
        GIFPixelLimit = c.Limit;
        TGIFImage image;
        const LoadOutcome outcome = LoadGif(image, TwoFrames());
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(image.FrameList().ItemCount(), c.Frames);
        // No load, failed or not, leaves more pixels allocated than the limit.
        EXPECT_LE(image.AllocatedPixels(), c.Limit);
    }
}
