// Colour tables: size and padding, growth, lookup, out-of-range access, deletion and reordering by
// use.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "gif/color_map.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"
#include "tests/unit/gif/load_recorder.h"

namespace {

// Reads Entries as RGB triples; the count is the byte size divided by 3, so any trailing partial
// triple is ignored.
void ReadTable(TGIFColorMap& Table, const std::vector<uint8_t>& Entries) {
    TConstMemoryStream stream(Entries.data(), static_cast<int64_t>(Entries.size()));
    Table.ReadEntries(stream, static_cast<int>(Entries.size() / 3));
}

void ReadTestColors(TGIFColorMap& Table, int Count) {
    // The checks below rely on entry i being TestColor(i) after this call.
    ReadTable(Table, GifBuilder().ColorTable(Count).Bytes());
}

std::vector<TColor> Colors(TGIFColorMap& Table) {
    std::vector<TColor> colors;
    for (int i = 0; i < Table.EntryCount(); ++i)
        colors.push_back(Table.ColorAt(i));
    return colors;
}

// A frame of the image with Pixels as its only row.
TGIFSubImage& AddFrame(TGIFImage& Image, const std::vector<uint8_t>& Pixels) {
    // The frame list owns the frame; the returned reference stays valid because moving the
    // unique_ptr does not move the frame. SetFrameBounds sizes the frame as one row of
    // Pixels.size() before the copy writes into PixelData.
    auto owned = std::make_unique<TGIFSubImage>(&Image);
    TGIFSubImage& frame = *owned;
    Image.FrameList().AppendItem(std::move(owned));
    frame.SetFrameBounds(0, 0, static_cast<int>(Pixels.size()), 1);
    std::copy(Pixels.begin(), Pixels.end(), frame.PixelData());
    return frame;
}

} // namespace

TEST(ColorMapSize, BitsPerEntryAndPaddingWhenWritten) {
    struct Case {
        int Count;
        int Bits;
    };
    // Bits is the smallest b with 2^b >= Count, for example 5 gives 3 (8 slots), 17 gives 5 (32)
    // and 129 gives 8; an empty table gives 0.
    const Case cases[] = {{0, 0},  {1, 1},   {2, 1},   {3, 2},   {4, 2},  {5, 3},
                          {17, 5}, {128, 7}, {129, 8}, {200, 8}, {256, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Count);
        TGIFImage image;
        TGIFColorMap& table = image.FileHeader().GlobalTable();
        const std::vector<uint8_t> entries = GifBuilder().ColorTable(c.Count).Bytes();
        if (c.Count > 0)
            ReadTable(table, entries);
        EXPECT_EQ(table.EntryCount(), c.Count);
        EXPECT_EQ(table.BitsPerEntry(), c.Bits);

        // The entries, then zero triples up to a power of two; nothing at all for no table.
        std::vector<uint8_t> expected = entries;
        if (c.Count > 0)
            expected.resize(static_cast<size_t>(3 << c.Bits), 0);
        TMemoryStream written;
        table.WriteEntries(written);
        EXPECT_EQ(written.Bytes(), expected);
    }
}

TEST(ColorMapGrowth, CapacityGrowsTo16ThenInStepsOf32AndNeverPast256) {
    TGIFImage image;
    TGIFColorMap& table = image.FileHeader().GlobalTable();
    // Pairs of (colours added, expected capacity): the first colour allocates 16, the 17th moves
    // to 32, 200 colours round up to 224 = 7 x 32, and 225 colours reach 256.
    const std::pair<int, int> capacityAfter[] = {{1, 16},  {16, 16},   {17, 32},   {32, 32},
                                                 {33, 64}, {200, 224}, {225, 256}, {256, 256}};
    int added = 0;
    for (const auto& [count, capacity] : capacityAfter) {
        while (added < count) {
            // AddColor returns the new entry's index, which is the count before the add.
            ASSERT_EQ(table.AddColor(TestColor(added)), added);
            ++added;
        }
        EXPECT_EQ(table.EntryCapacity(), capacity) << "after " << count << " colours";
    }

    // A 257th colour raises ColorTableOverflow and leaves all 256 existing entries in place.
    try {
        table.AddColor(RGBToColor(1, 2, 3));
        FAIL() << "a 257th colour was accepted";
    } catch (const GIFException& error) {
        EXPECT_EQ(error.Message(), GIFMessages::ColorTableOverflow);
    }
    EXPECT_EQ(table.EntryCount(), 256);
    EXPECT_EQ(table.ColorAt(255), TestColor(255));
}

TEST(ColorMapFind, UnsortedFindsTheHighestMatchAndSortedTheLowest) {
    TGIFImage image;
    // Index 3 is used 3 times and index 9, the same colour, 4 times; index 1 once.
    TGIFSubImage& frame = AddFrame(image, {9, 9, 9, 9, 3, 3, 3, 1});
    std::vector<uint8_t> entries = GifBuilder().ColorTable(10).Bytes();
    // Copies entry 3's triple over entry 9, so two indices share one colour.
    std::copy_n(entries.begin() + 3 * 3, 3, entries.begin() + 9 * 3);
    TGIFColorMap& table = frame.LocalTable();
    ReadTable(table, entries);

    const TColor twice = TestColor(3);
    // Before sorting, the match with the highest index wins: 9 rather than 3.
    EXPECT_EQ(table.FindColor(twice), 9);
    EXPECT_EQ(table.FindColor(TestColor(5)), 5);
    EXPECT_EQ(table.FindColor(RGBToColor(1, 2, 3)), -1);

    EXPECT_EQ(image.Revision(), rev87a);
    // Entries are reordered by how many pixels use them: 9 (4 uses), then 3 (3), then 1 (1).
    // Unused entries are dropped, so the table shrinks to 3 entries and the pixels are remapped 9
    // to 0, 3 to 1 and 1 to 2.
    ASSERT_TRUE(table.SortByUse());
    EXPECT_TRUE(table.SortedByUse());
    // A table sorted by use needs the newer revision.
    EXPECT_EQ(image.Revision(), rev89a);
    EXPECT_EQ(Colors(table), (std::vector<TColor>{twice, twice, TestColor(1)}));
    // After sorting, the lowest matching index wins.
    EXPECT_EQ(table.FindColor(twice), 0);
    EXPECT_EQ(FramePixels(frame), (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 2}));
}

TEST(ColorMapColorAt, OutOfRangeIsReportedAndFallsBackToEntryZero) {
    using Report = std::pair<TObject*, std::string>;
    TGIFImage image;
    std::vector<Report> reports;
    // Collects each warning together with its sender; any level other than rlWarning fails the
    // test.
    image.OnModelWarning = [&reports](TObject* Sender, TGIFReportLevel Level,
                                      const std::string& Message) {
        EXPECT_EQ(Level, rlWarning);
        reports.emplace_back(Sender, Message);
    };
    TGIFSubImage& frame = AddFrame(image, {0});
    TGIFColorMap* const tables[] = {&image.FileHeader().GlobalTable(), &frame.LocalTable()};
    for (TGIFColorMap* table : tables) {
        SCOPED_TRACE(table->ClassName());
        // The report names the table itself as its sender.
        const Report invalid{table, GIFMessages::InvalidColorIndex};
        ReadTestColors(*table, 4);
        reports.clear();
        EXPECT_EQ(table->ColorAt(3), TestColor(3));
        EXPECT_EQ(reports, std::vector<Report>{});
        // 300, 4 (one past the end) and -1 each fall back to entry 0 with exactly one warning.
        for (int index : {300, 4, -1}) {
            SCOPED_TRACE(index);
            reports.clear();
            EXPECT_EQ(table->ColorAt(index), TestColor(0));
            EXPECT_EQ(reports, std::vector<Report>{invalid});
        }

        // Without entries there is nothing to fall back to: reported, then raised.
        table->EmptyTable();
        reports.clear();
        try {
            table->ColorAt(0);
            FAIL() << "an empty table returned a colour";
        } catch (const GIFException& error) {
            EXPECT_EQ(error.Message(), GIFMessages::ColorTableEmpty);
        }
        EXPECT_EQ(reports, std::vector<Report>{invalid});
    }
}

TEST(ColorMapDelete, RemovesOneEntryAndRefusesIndicesOutOfRange) {
    TGIFImage image;
    TGIFColorMap& table = image.FileHeader().GlobalTable();
    ReadTestColors(table, 4);
    // Both -1 and 4 raise InvalidColorIndex and leave all four entries in place.
    for (int index : {-1, 4}) {
        SCOPED_TRACE(index);
        try {
            table.DeleteEntry(index);
            FAIL() << "deleted an entry out of range";
        } catch (const GIFException& error) {
            EXPECT_EQ(error.Message(), GIFMessages::InvalidColorIndex);
        }
        EXPECT_EQ(table.EntryCount(), 4);
    }
    // Deleting index 1 shifts the later entries down by one.
    table.DeleteEntry(1);
    EXPECT_EQ(Colors(table), (std::vector<TColor>{TestColor(0), TestColor(2), TestColor(3)}));
}

TEST(ColorMapSortByUse, SharedGlobalTableKeepsTheUsedColoursMostUsedFirst) {
    // Two frames share an 8-colour global table and use only indices 5 and 2 (5 four times, 2
    // three times); the first has a transparent index of 2. The screen's background colour
    // (index 0) is kept too, though no pixel uses it. A third frame has its own table and must
    // not change.
    GifBuilder gif;
    gif.Signature().Screen(3, 2, 3);
    gif.GraphicControl(0x01, 0, 2).Image(0, 0, 2, 2, {5, 2, 5, 5});
    gif.Image(0, 0, 3, 1, {2, 5, 2});
    gif.Descriptor(0, 1, 3, 1, 0x81).ColorTable(4).ImageData(std::vector<uint8_t>{2, 2, 1});
    TGIFImage image;
    ASSERT_EQ(LoadGif(image, gif.Trailer().Bytes()).Error, "");
    ASSERT_EQ(image.FrameList().ItemCount(), 3);
    TGIFSubImage& first = image.FrameList().Frame(0);
    ASSERT_NE(first.ControlBlock(), nullptr);
    ASSERT_TRUE(first.HasTransparency());

    TGIFColorMap& table = image.FileHeader().GlobalTable();
    // 5 has four uses and 2 has three, and entry 0 is kept as the background. This gives the order
    // 5, 2, 0: the background index moves to 2, the transparent index 2 becomes 1, and pixels map
    // 5 to 0 and 2 to 1.
    EXPECT_TRUE(table.SortByUse());
    EXPECT_TRUE(table.SortedByUse());
    EXPECT_EQ(Colors(table), (std::vector<TColor>{TestColor(5), TestColor(2), TestColor(0)}));
    EXPECT_EQ(image.FileHeader().ScreenRecord().BackgroundIndex, 2);
    EXPECT_EQ(FramePixels(first), (std::vector<uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(FramePixels(image.FrameList().Frame(1)), (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(first.ControlBlock()->TransparentEntry(), 1);

    // The frame with its own table keeps its pixels and its unsorted four entries.
    TGIFSubImage& own = image.FrameList().Frame(2);
    EXPECT_EQ(FramePixels(own), (std::vector<uint8_t>{2, 2, 1}));
    EXPECT_EQ(own.LocalTable().EntryCount(), 4);
    EXPECT_FALSE(own.LocalTable().SortedByUse());
}

TEST(ColorMapSortByUse, TablesOfOneEntryOrNoneAreLeftAlone) {
    TGIFImage image;
    TGIFSubImage& frame = AddFrame(image, {0, 0});
    TGIFColorMap& table = image.FileHeader().GlobalTable();
    // An empty table reports no sort; a one-entry table also reports false and leaves both the
    // table and the pixels unchanged.
    EXPECT_FALSE(table.SortByUse());
    ReadTable(table, {1, 2, 3});
    EXPECT_FALSE(table.SortByUse());
    EXPECT_FALSE(table.SortedByUse());
    EXPECT_EQ(Colors(table), std::vector<TColor>{RGBToColor(1, 2, 3)});
    EXPECT_EQ(FramePixels(frame), (std::vector<uint8_t>{0, 0}));
}
