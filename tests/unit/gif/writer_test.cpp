// The whole-image writer: what goes into the header and the screen descriptor, how frames, their
// tables and extensions are written, and what it reports while saving. The output is read back
// byte by byte, through giflib and through our own reader.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gif/comment_extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"
#include "tests/support/giflib_view.h"
#include "tests/unit/gif/load_recorder.h"

namespace {

// "GIF87a" or "GIF89a".
constexpr size_t SignatureSize = 6;
// The screen's packed byte follows the signature and the 2-byte width and height: 6 + 2 + 2.
constexpr size_t ScreenPackedOffset = 10;
constexpr size_t HeaderSize = 13; // signature and screen descriptor

// Returns everything SaveToStream wrote for Image.
std::vector<uint8_t> Save(TGIFImage& Image) {
    TMemoryStream stream;
    Image.SaveToStream(stream);
    return stream.TakeBytes();
}

// The message of the GIFException that SaveToStream raises, or "" when it succeeds.
std::string SaveError(TGIFImage& Image) {
    TMemoryStream stream;
    try {
        Image.SaveToStream(stream);
    } catch (const GIFException& error) {
        return error.Message();
    }
    return "";
}

// The frame list owns the frame. Pixels are copied after SetFrameBounds and must hold at most
// Width * Height values; an empty vector copies nothing.
TGIFSubImage& AddFrame(TGIFImage& Image, int Width, int Height,
                       const std::vector<uint8_t>& Pixels = {}) {
    auto owned = std::make_unique<TGIFSubImage>(&Image);
    TGIFSubImage& frame = *owned;
    Image.FrameList().AppendItem(std::move(owned));
    frame.SetFrameBounds(0, 0, Width, Height);
    std::copy(Pixels.begin(), Pixels.end(), frame.PixelData());
    return frame;
}

void AddColors(TGIFColorMap& Table, int Count) {
    for (int i = 0; i < Count; ++i)
        Table.AddColor(TestColor(i));
}

// The comment goes into the frame's own extension list, so it is written with that frame.
TGIFCommentExtension& AddComment(TGIFSubImage& Frame, const std::string& Text) {
    auto owned = std::make_unique<TGIFCommentExtension>(Frame);
    TGIFCommentExtension& comment = *owned;
    Frame.FrameExtensions().AppendItem(std::move(owned));
    comment.CommentLines().push_back(Text);
    return comment;
}

std::string Signature(const std::vector<uint8_t>& Bytes) {
    return std::string(Bytes.begin(), Bytes.begin() + SignatureSize);
}

// Returns an empty vector when the range runs past the end, so a short output compares unequal
// instead of being read out of bounds.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& Bytes, size_t Offset, size_t Count) {
    if (Offset + Count > Bytes.size())
        return {};
    return {Bytes.begin() + static_cast<std::ptrdiff_t>(Offset),
            Bytes.begin() + static_cast<std::ptrdiff_t>(Offset + Count)};
}

} // namespace

TEST(WriterExtensions, ApplicationBlocksAreWrittenBackToBeReadAsTheSameKind) {
    // An 11-byte identity, except for a raw block whose identity would be read as the loop
    // extension: one byte more keeps it raw (and unseen by readers that want exactly 11).
    struct Case {
        const char* Name;
        std::vector<uint8_t> Read;
        std::vector<uint8_t> Written;
    };
    // A 10-byte identity comes back as 11 bytes ending in 0. In the 12-byte loop case the twelfth
    // byte comes back as 0 rather than 'x'.
    const std::vector<Case> cases = {
        {"unknown identity, two sub-blocks",
         {0x21, 0xFF, 11,  'P', 'E', 'L', 'O', 'T', 'E',  'S', 'T',
          '1',  '.',  '0', 3,   1,   2,   3,   1,   0xAA, 0},
         {0x21, 0xFF, 11,  'P', 'E', 'L', 'O', 'T', 'E',  'S', 'T',
          '1',  '.',  '0', 3,   1,   2,   3,   1,   0xAA, 0}},
        {"identity of 10 bytes",
         {0x21, 0xFF, 10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '1', '2', 2, 7, 8, 0},
         {0x21, 0xFF, 11, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '1', '2', 0, 2, 7, 8, 0}},
        {"loop identity in a 12-byte block",
         {0x21, 0xFF, 12,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
          'E',  '2',  '.', '0', 'x', 3,   1,   5,   0,   0},
         {0x21, 0xFF, 12, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0, 3, 1, 5, 0, 0}},
        {"loop extension",
         {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5, 0, 0},
         {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GifBuilder gif;
        gif.Signature().Screen(2, 1).Raw(c.Read).Image(0, 0, 2, 1, {0, 1}).Trailer();
        TGIFImage image;
        ASSERT_EQ(LoadGif(image, gif.Bytes()).Error, "");

        const std::vector<uint8_t> bytes = Save(image);
        // Header of 13 bytes, then a 2-entry global table of 6 bytes.
        const size_t extensionAt = HeaderSize + 2 * 3; // after the 2-entry global table
        EXPECT_EQ(Slice(bytes, extensionAt, c.Written.size()), c.Written);
        ASSERT_GT(bytes.size(), extensionAt + c.Written.size());
        EXPECT_EQ(bytes[extensionAt + c.Written.size()], 0x2C) << "the image follows";

        // Reading the saved bytes again must give the same extension class, so the kind survives
        // the round trip.
        TGIFImage again;
        ASSERT_EQ(LoadGif(again, bytes).Error, "");
        ASSERT_EQ(again.FrameList().Frame(0).FrameExtensions().ItemCount(), 1);
        EXPECT_EQ(again.FrameList().Frame(0).FrameExtensions().Extension(0).ClassName(),
                  image.FrameList().Frame(0).FrameExtensions().Extension(0).ClassName());
    }
}

TEST(WriterHeader, RevisionFollowsTheContent) {
    TGIFImage image;
    AddColors(image.FileHeader().GlobalTable(), 2);
    // Saving fails while the image has a global table but no frames.
    EXPECT_EQ(SaveError(image), "Unsupported GIF version") << "an image without frames";

    TGIFSubImage& frame = AddFrame(image, 2, 1, {0, 1});
    EXPECT_EQ(Signature(Save(image)), "GIF87a");

    // A second frame with a local table sorted by use needs the newer revision.
    TGIFSubImage& sorted = AddFrame(image, 3, 1, {1, 0, 1});
    AddColors(sorted.LocalTable(), 2);
    sorted.LocalTable().SortByUse();
    ASSERT_TRUE(sorted.LocalTable().SortedByUse());
    const std::vector<uint8_t> withSortedTable = Save(image);
    EXPECT_EQ(Signature(withSortedTable), "GIF89a");
    // With the sorted-table frame gone the signature drops back to GIF87a, so the revision is
    // worked out anew on each save.
    image.FrameList().DeleteItemAt(1);
    EXPECT_EQ(Signature(Save(image)), "GIF87a");

    AddComment(frame, "hello");
    const std::vector<uint8_t> withComment = Save(image);
    EXPECT_EQ(Signature(withComment), "GIF89a");
    const GiflibImage theirs = ReadWithGiflib(withComment);
    ASSERT_EQ(theirs.Error, "");
    ASSERT_EQ(theirs.Frames.size(), 1u);
    ASSERT_EQ(theirs.Frames[0].Extensions.size(), 1u);
    // 0xFE is the comment extension label.
    EXPECT_EQ(theirs.Frames[0].Extensions[0].Label, 0xFE);
}

TEST(WriterHeader, ScreenPackedByteAndGlobalTablePadding) {
    struct Case {
        int GlobalEntries;
        int LocalEntries;
        bool SortGlobal;
        uint8_t Packed;
    };
    // Packed bits: 0x80 global table, bits 4 to 6 resolution, 0x08 sort, bits 0 to 2 size. 0x91 is
    // resolution 1 and size 1 (4 entries). 0xF1 is resolution 7 (the 256-entry local table) and
    // size 1. 0x33 has no table flag, with resolution and size 3. 0xAA is resolution 2, the sort
    // bit and size 2 (8 entries). 0x90 is resolution 1 (the 4-entry local table) and size 0 (2
    // entries).
    const Case cases[] = {
        {3, 0, false, 0x91},   // 3 entries: 2 bits, written as 4 entries
        {4, 256, false, 0xF1}, // resolution from the local table, size from the global one
        {0, 16, false, 0x33},  // no global table: both from the largest local table
        {5, 0, true, 0xAA},    // sorted global table: the sort bit
        {2, 4, false, 0x90},   // 2 entries are 1 bit, a 4-entry local table needs 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("global " + std::to_string(c.GlobalEntries) + ", local " +
                     std::to_string(c.LocalEntries));
        TGIFImage image;
        TGIFColorMap& global = image.FileHeader().GlobalTable();
        AddColors(global, c.GlobalEntries);
        // With no global table, max(1, 0) keeps the modulo from dividing by zero and leaves every
        // pixel at 0.
        std::vector<uint8_t> pixels(8);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i % std::max(1, c.GlobalEntries));
        TGIFSubImage& frame = AddFrame(image, 8, 1, pixels);
        AddColors(frame.LocalTable(), c.LocalEntries);
        if (c.SortGlobal)
            global.SortByUse();
        ASSERT_EQ(global.SortedByUse(), c.SortGlobal);
        const int globalEntries = global.EntryCount();

        const std::vector<uint8_t> bytes = Save(image);
        ASSERT_GT(bytes.size(), HeaderSize);
        EXPECT_EQ(bytes[ScreenPackedOffset], c.Packed);

        // The global table padded with zero entries to a power of two.
        std::vector<uint8_t> table;
        if (globalEntries > 0) {
            table.assign(global.EntryData(), global.EntryData() + 3 * globalEntries);
            // For 3 entries at 2 bits, 3 << 2 is 12 bytes, so the last 3 bytes are zero.
            table.resize(3u << global.BitsPerEntry(), 0);
        }
        EXPECT_EQ(Slice(bytes, HeaderSize, table.size()), table);
        ASSERT_GT(bytes.size(), HeaderSize + table.size());
        // The image separator comes right after the table, so nothing else is written between
        // them.
        EXPECT_EQ(bytes[HeaderSize + table.size()], 0x2C);

        const GiflibImage theirs = ReadWithGiflib(bytes);
        ASSERT_EQ(theirs.Error, "");
        EXPECT_EQ(theirs.GlobalColors, table);
        ASSERT_EQ(theirs.Frames.size(), 1u);
        std::vector<uint8_t> local;
        if (c.LocalEntries > 0) {
            local.assign(frame.LocalTable().EntryData(),
                         frame.LocalTable().EntryData() + 3 * c.LocalEntries);
            local.resize(3u << frame.LocalTable().BitsPerEntry(), 0);
        }
        EXPECT_EQ(theirs.Frames[0].LocalColors, local);
        EXPECT_EQ(theirs.Frames[0].Pixels, FramePixels(frame));
    }
}

TEST(WriterFrames, InterlacedFrameIsWrittenInPassOrderUnlessItHasALocalTable) {
    struct Case {
        uint16_t Height;
        std::vector<uint8_t> StoredRows; // in the order the rows are written
    };
    // The GIF interlace passes: rows 0 mod 8, then 4 mod 8, then 2 mod 4, then odd rows. For
    // height 9 that gives 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, and for height 3 it gives 0 | 2 | 1.
    const Case cases[] = {{3, {0, 2, 1}}, {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}}};
    for (const bool withLocalTable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(withLocalTable ? "local table" : "global table") +
                         ", height " + std::to_string(c.Height));
            // Since each pixel is its row number, the order in which giflib returns pixels shows
            // the row order.
            std::vector<uint8_t> rows(c.Height); // one pixel per row, each row its own index
            for (uint16_t y = 0; y < c.Height; ++y)
                rows[y] = static_cast<uint8_t>(y);
            GifBuilder gif;
            gif.Signature().Screen(1, c.Height, withLocalTable ? 0 : 4);
            // 0x40 is the interlace bit. 0xC3 adds a local table flag and size 3, i.e. 16 entries,
            // matching ColorTable(16).
            gif.Descriptor(0, 0, 1, c.Height, withLocalTable ? 0xC3 : 0x40);
            if (withLocalTable)
                gif.ColorTable(16);
            gif.ImageData(std::vector<uint8_t>(c.Height, 0)).Trailer();
            TGIFImage image;
            ASSERT_EQ(LoadGif(image, gif.Bytes()).Error, "");
            TGIFSubImage& frame = image.FrameList().Frame(0);
            ASSERT_TRUE(frame.InterlaceFlag());
            // The all-zero data from the builder is replaced after loading, so the saved pixels
            // come from the frame.
            std::copy(rows.begin(), rows.end(), frame.PixelData());

            std::vector<uint8_t> bytes = Save(image);
            const GiflibImage theirs = ReadWithGiflib(bytes);
            ASSERT_EQ(theirs.Error, "");
            ASSERT_EQ(theirs.Frames.size(), 1u);
            // A frame with a local table is written without interlacing, yet it decodes to the
            // same rows either way.
            EXPECT_EQ(theirs.Frames[0].Interlaced, !withLocalTable);
            EXPECT_EQ(theirs.Frames[0].Pixels, rows);

            TGIFImage again;
            ASSERT_EQ(LoadGif(again, bytes).Error, "");
            EXPECT_EQ(FramePixels(again.FrameList().Frame(0)), rows);

            if (!withLocalTable) {
                // With the flag cleared, a decoder shows the rows in the order they are stored.
                const size_t packedAt = HeaderSize + 16 * 3 + 9;
                ASSERT_GT(bytes.size(), packedAt);
                ASSERT_EQ(bytes[packedAt], 0x40);
                bytes[packedAt] = 0;
                const GiflibImage stored = ReadWithGiflib(bytes);
                ASSERT_EQ(stored.Error, "");
                ASSERT_EQ(stored.Frames.size(), 1u);
                EXPECT_EQ(stored.Frames[0].Pixels, c.StoredRows);
            }
        }
    }
}

TEST(WriterFrames, LocalTableClearsTheInterlaceBitAndKeepsOnlyTableBits) {
    TGIFImage image;
    TGIFSubImage& frame = AddFrame(image, 2, 2, {0, 1, 2, 0});
    AddColors(frame.LocalTable(), 3);
    // 0x5F in all.
    frame.FrameRecord().Packed = 0x40 | 0x18 | 0x07; // interlace, reserved bits, a wrong size
    std::vector<uint8_t> bytes = Save(image);
    // No global table: the descriptor follows the screen at once.
    ASSERT_GT(bytes.size(), HeaderSize + 10 + 12);
    // 0x81 is the local table flag with size 1 (4 entries). Interlace and reserved bits are
    // dropped, and the size is computed again from the entry count.
    EXPECT_EQ(Slice(bytes, HeaderSize, 10),
              (std::vector<uint8_t>{0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x81}));

    // Without a local table the interlace and reserved bits stay; the table bits go.
    frame.LocalTable().EmptyTable();
    AddColors(image.FileHeader().GlobalTable(), 4);
    // 0xFF in all.
    frame.FrameRecord().Packed = 0x80 | 0x40 | 0x20 | 0x18 | 0x07;
    bytes = Save(image);
    // Skips the 12-byte 4-entry global table. 0x58 keeps interlace (0x40) and reserved (0x18), and
    // drops the table flag, sort bit and size.
    EXPECT_EQ(Slice(bytes, HeaderSize + 12, 10),
              (std::vector<uint8_t>{0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x58}));
}

TEST(WriterFrames, DescriptorStartsWithTheImageSeparatorWhateverByteWasRead) {
    // The reader takes any byte that ends a frame's extensions as the start of its descriptor
    // and keeps it in the record; a file needs "," there, or the frame is lost on the next read.
    const std::vector<uint8_t> pixels = {1, 1, 0, 0};
    const std::vector<uint8_t> odd = GifBuilder()
                                         .Signature()
                                         .Screen(2, 2)
                                         .Comment("x")
                                         .Raw({0x77, 0, 0, 0, 0, 2, 0, 2, 0, 0})
                                         .ImageData(pixels)
                                         .Trailer()
                                         .Bytes();
    TGIFImage image;
    ASSERT_EQ(LoadGif(image, odd).Error, "");
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    ASSERT_EQ(image.FrameList().Frame(0).FrameRecord().Separator, 0x77);

    for (const uint8_t kind : {0, 1}) {
        SCOPED_TRACE(kind == 1 ? "run-length" : "LZW");
        image.SetCompressionKind(kind);
        const std::vector<uint8_t> bytes = Save(image);
        // Header, 2-entry global table, then the 5-byte comment block.
        EXPECT_EQ(Slice(bytes, HeaderSize + 6 + 5, 1), std::vector<uint8_t>{0x2C});

        TGIFImage again;
        const LoadOutcome outcome = LoadGif(again, bytes);
        EXPECT_EQ(outcome.Error, "");
        EXPECT_TRUE(outcome.Warnings.empty());
        ASSERT_EQ(again.FrameList().ItemCount(), 1);
        EXPECT_EQ(FramePixels(again.FrameList().Frame(0)), pixels);
        // The comment read before the odd separator stays attached to the frame.
        EXPECT_EQ(again.FrameList().Frame(0).FrameExtensions().ItemCount(), 1);
    }
}

TEST(WriterFrames, ExtensionOnlyFrameWritesItsExtensionsAlone) {
    TGIFImage image;
    AddColors(image.FileHeader().GlobalTable(), 2);
    AddFrame(image, 1, 1, {1});
    auto owned = std::make_unique<TGIFSubImage>(&image);
    TGIFSubImage& trailing = *owned;
    image.FrameList().AppendItem(std::move(owned));
    AddComment(trailing, "hi");
    // A frame with no bounds set, holding only the comment.
    ASSERT_TRUE(trailing.IsEmptyFrame());

    // A 1 x 1 frame of 2 colours: minimum code size 2, then clear, index and end codes of 3 bits
    // in one sub-block of 2 bytes.
    const std::vector<uint8_t> tableBytes(image.FileHeader().GlobalTable().EntryData(),
                                          image.FileHeader().GlobalTable().EntryData() + 6);
    GifBuilder expected;
    // GIF89a because of the comment. Packed 0x80 is a global table of size 0, i.e. 2 entries.
    expected.Signature("GIF89a").ScreenRecord(1, 1, 0x80).Raw(tableBytes);
    expected.Descriptor(0, 0, 1, 1).Raw({2, 2, 0x4C, 0x01, 0});
    // The trailing frame contributes only its comment, with no descriptor or image data.
    expected.Raw({0x21, 0xFE, 2, 'h', 'i', 0}).Trailer();
    const std::vector<uint8_t> bytes = Save(image);
    EXPECT_EQ(bytes, expected.Bytes());

    TGIFImage again;
    const LoadOutcome outcome = LoadGif(again, bytes);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_TRUE(outcome.Warnings.empty());
    ASSERT_EQ(again.FrameList().ItemCount(), 2);
    // On reading, the trailing comment becomes a frame of its own again.
    EXPECT_TRUE(again.FrameList().Frame(1).IsEmptyFrame());
    EXPECT_EQ(again.FrameList().Frame(1).FrameExtensions().ItemCount(), 1);
}

TEST(WriterFrames, IndexOutsideTheTableUsedForEncodingFails) {
    struct Case {
        const char* Name;
        int GlobalEntries;
        int LocalEntries;
        uint8_t Index;
        const char* Error;
    };
    // With a local table the limit is its entry count, not the 4 entries its 2 bits could address:
    // index 3 fails in a table of 3.
    const Case cases[] = {
        {"5 in a local table of 4", 2, 4, 5, "Color not in color table"},
        {"3 in a local table of 3", 0, 3, 3, "Color not in color table"},
        // Without a local table the frame is encoded for 2^bits of the largest table.
        {"7 with a global table of 4 and another frame's table of 8", 4, 0, 7, ""},
        {"8 with tables of at most 8", 4, 0, 8, "Color not in color table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        AddColors(image.FileHeader().GlobalTable(), c.GlobalEntries);
        TGIFSubImage& frame = AddFrame(image, 2, 1, {0, c.Index});
        AddColors(frame.LocalTable(), c.LocalEntries);
        // The second frame's 8-entry local table is the largest table, which sets the limit for a
        // frame without one.
        if (c.LocalEntries == 0)
            AddColors(AddFrame(image, 1, 1, {0}).LocalTable(), 8);
        EXPECT_EQ(SaveError(image), c.Error);
    }
}

TEST(WriterProgress, ReportsStartEachFrameAndEndOrZeroOnFailure) {
    struct Report {
        TObject* Sender;
        int Stage;
        int Percent;
        bool Redraw;
        std::string Msg;
        // Defaulted so EXPECT_EQ can compare whole report lists.
        bool operator==(const Report&) const = default;
    };
    const auto record = [](TGIFImage& Image, std::vector<Report>& Reports) {
        Image.OnProgress = [&Reports](TObject* Sender, TProgressStage Stage, uint8_t Percent,
                                      bool Redraw, const TRect& R, const std::string& Msg) {
            // No report ever carries a rectangle.
            EXPECT_EQ(R, TRect{});
            Reports.push_back({Sender, Stage, Percent, Redraw, Msg});
        };
    };

    TGIFImage image;
    AddColors(image.FileHeader().GlobalTable(), 2);
    for (int i = 0; i < 3; ++i)
        AddFrame(image, 1, 1, {0});
    std::vector<Report> reports;
    record(image, reports);
    Save(image);
    TObject* list = &image.FrameList();
    // Per-frame percentages are 1/3, 2/3 and 3/3 of 100, rounded to 33, 67 and 100. The frame list
    // sends them, and the image sends the start and end.
    EXPECT_EQ(reports, (std::vector<Report>{{&image, psStarting, 0, false, "Saving..."},
                                            {list, psRunning, 33, false, "Saving..."},
                                            {list, psRunning, 67, false, "Saving..."},
                                            {list, psRunning, 100, false, "Saving..."},
                                            {&image, psEnding, 100, true, "Saving..."}}));

    // The second frame cannot be encoded.
    image.FrameList().Frame(1).PixelData()[0] = 9;
    reports.clear();
    EXPECT_EQ(SaveError(image), "Color not in color table");
    // The failing frame gets no running report, and the final report carries 0 instead of 100.
    EXPECT_EQ(reports, (std::vector<Report>{{&image, psStarting, 0, false, "Saving..."},
                                            {list, psRunning, 33, false, "Saving..."},
                                            {&image, psEnding, 0, true, "Saving..."}}));

    TGIFImage empty;
    reports.clear();
    record(empty, reports);
    EXPECT_EQ(SaveError(empty), "Unsupported GIF version");
    // With no frames only the start and end reports come, both at 0.
    EXPECT_EQ(reports, (std::vector<Report>{{&empty, psStarting, 0, false, "Saving..."},
                                            {&empty, psEnding, 0, true, "Saving..."}}));
}
