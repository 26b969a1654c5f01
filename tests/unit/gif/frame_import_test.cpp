/*
 * Checks how a GIF frame takes its pixels and colour table from other graphics: true-colour
 * bitmaps kept or reduced, palettised bitmaps of 1, 4 and 8 bits, bitmaps with a transparent
 * colour, pictures, and another frame. Each test builds a small source, assigns it to a frame made
 * by NewFrame, then compares the frame's local table, its pixel indices through Pixels, its
 * control block and the bitmap it renders. It also checks the progress reports sent while
 * converting, the errors for too many colours or an empty bitmap, and assigning a frame back to a
 * bitmap.
 */
#include <gtest/gtest.h>

#include "gif/comment_extension.h"
#include "gif/gif_exception.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/picture.h"
#include "tests/support/image_io.h"
#include "tests/unit/gif/frame_test_image.h"

namespace {

// Creates a frame and hands it to the image's frame list, which owns it from then on; the returned
// reference is valid only while the image holds the frame.
TGIFSubImage& NewFrame(TGIFImage& Image) {
    auto owned = std::make_unique<TGIFSubImage>(&Image);
    TGIFSubImage& frame = *owned;
    Image.FrameList().AppendItem(std::move(owned));
    return frame;
}

// Reads every entry of a colour table in index order, so that whole tables can be compared.
std::vector<TColor> Colors(TGIFColorMap& Table) {
    std::vector<TColor> colors;
    for (int i = 0; i < Table.EntryCount(); ++i)
        colors.push_back(Table.ColorAt(i));
    return colors;
}

} // namespace

TEST(FrameImport, TrueColourKeepsItsColoursInOrderOfFirstAppearance) {
    TGIFImage image;
    image.SetReductionMethod(0); // no reduction: every colour kept
    TBitmap bitmap(3, 2, pf24bit);
    const TColor a = RGBToColor(10, 20, 30), b = RGBToColor(200, 100, 0), c = RGBToColor(0, 0, 255);
    // Scanned row by row, the colours first appear as b, a, c, so they become entries 0, 1, 2 and
    // the pixels read 0 1 0 / 2 1 0.
    const TColor layout[2][3] = {{b, a, b}, {c, a, b}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.Canvas().SetPixel(x, y, layout[y][x]);

    TGIFSubImage& frame = NewFrame(image);
    std::vector<std::string> messages;
    // Each report is recorded as the message, the stage number, a colon and the percent; the
    // sender must be the frame, not the image.
    image.OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t Percent, bool,
                           const TRect&, const std::string& Msg) {
        EXPECT_EQ(Sender, &frame);
        messages.push_back(Msg + std::to_string(Stage) + ":" + std::to_string(Percent));
    };
    frame.Assign(bitmap);
    EXPECT_EQ(Colors(frame.LocalTable()), (std::vector<TColor>{b, a, c}));
    EXPECT_EQ(Pixels(frame), (std::vector<uint8_t>{0, 1, 0, 2, 1, 0}));
    EXPECT_EQ(frame.Width(), 3);
    EXPECT_EQ(frame.Height(), 2);
    // Three reports, stages 0, 1 and 2, with only the last at 100 percent.
    EXPECT_EQ(messages, (std::vector<std::string>{"Converting...0:0", "Converting...1:0",
                                                  "Converting...2:100"}));
    EXPECT_FALSE(frame.HasTransparency());
}

TEST(FrameImport, MoreThan256ColoursOverflowTheTable) {
    TGIFImage image;
    image.SetReductionMethod(0);
    TBitmap bitmap(257, 1, pf24bit);
    for (int x = 0; x < 257; ++x)
        bitmap.Canvas().SetPixel(x, 0, RGBToColor(static_cast<uint8_t>(x), x > 255 ? 1 : 0, 0));
    TGIFSubImage& frame = NewFrame(image);
    EXPECT_THROW(frame.Assign(bitmap), GIFException);
}

TEST(FrameImport, PalettisedBitmapsBringTheirTablesAndIndices) {
    const QList<QRgb> four = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        // A 1-bit palette has two entries; the others get the first four colours, and x % colors
        // puts each entry into row 1.
        const int colors = format == pf1bit ? 2 : 4;
        TBitmap bitmap(5, 2, format);
        bitmap.SetPalette(CreatePaletteFromColors(four.mid(0, colors)));
        for (int x = 0; x < 5; ++x)
            bitmap.Canvas().SetPixel(x, 1, QRgbToColor(four[x % colors]));
        TGIFImage image;
        TGIFSubImage& frame = NewFrame(image);
        frame.Assign(bitmap);
        EXPECT_EQ(frame.LocalTable().EntryCount(), colors);
        EXPECT_EQ(frame.LocalTable().ColorAt(1), RGBToColor(255, 0, 0));
        // Row 0 is never set and reads index 0; row 1 repeats 0 to colors - 1.
        std::vector<uint8_t> expected(5, 0);
        for (int x = 0; x < 5; ++x)
            expected.push_back(static_cast<uint8_t>(x % colors));
        EXPECT_EQ(Pixels(frame), expected);
        ASSERT_NE(frame.RenderedBitmap(), nullptr);
        // The rendered bitmap keeps the source's pixel format rather than widening it.
        EXPECT_EQ(frame.RenderedBitmap()->PixelFormat(), format);
    }
}

TEST(FrameImport, TransparentBitmapGetsAnExtraEntryUnlessItsTableIsFull) {
    // Four colours, red transparent: red's pixels take an appended black entry.
    TBitmap small(2, 2, pf8bit);
    small.SetPalette(CreatePaletteFromColors(
        {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)}));
    // By palette index: row 0 is green, red and row 1 is green, blue; grey at index 3 is unused.
    small.ScanLine(0)[0] = 1;
    small.ScanLine(0)[1] = 0;
    small.ScanLine(1)[0] = 1;
    small.ScanLine(1)[1] = 2;
    small.SetTransparentColor(RGBToColor(255, 0, 0));
    small.SetTransparent(true);
    TGIFImage image;
    TGIFSubImage& frame = NewFrame(image);
    frame.Assign(small);
    ASSERT_TRUE(frame.HasTransparency());
    ASSERT_NE(frame.ControlBlock(), nullptr);
    const int extra = frame.ControlBlock()->TransparentEntry();
    // The table is optimised (most used first, the unused grey falls off), then black is
    // appended for the transparent pixels.
    EXPECT_EQ(Colors(frame.LocalTable()),
              (std::vector<TColor>{RGBToColor(0, 255, 0), RGBToColor(255, 0, 0),
                                   RGBToColor(0, 0, 255), 0}));
    // The appended black is entry 3, after green (used twice), red and blue; red stays in the
    // table although its one pixel now takes the transparent entry.
    EXPECT_EQ(extra, 3);
    // Green 0, the red pixel 3, green 0, blue 2.
    EXPECT_EQ(Pixels(frame), (std::vector<uint8_t>{0, 3, 0, 2}));
    EXPECT_TRUE(frame.HasMask());

    // A full table that every pixel uses leaves no room for a transparent entry.
    TBitmap full(16, 16, pf8bit);
    QList<QRgb> colors;
    for (int i = 0; i < 256; ++i)
        colors.append(qRgb(i, 255 - i, i / 2));
    full.SetPalette(CreatePaletteFromColors(colors));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            full.ScanLine(y)[x] = static_cast<uint8_t>(y * 16 + x);
    full.SetTransparentColor(RGBToColor(0, 255, 0));
    full.SetTransparent(true);
    TGIFSubImage& fullFrame = NewFrame(image);
    fullFrame.Assign(full);
    // Transparency is dropped instead of raising an error: no control block is added and the table
    // keeps all 256 entries.
    EXPECT_FALSE(fullFrame.HasTransparency());
    EXPECT_EQ(fullFrame.ControlBlock(), nullptr);
    EXPECT_EQ(fullFrame.LocalTable().EntryCount(), 256);
}

TEST(FrameImport, TrueColourIsReducedAsTheImageAsks) {
    TGIFImage image; // the 216-colour cube, nearest colour, by default
    TBitmap bitmap(2, 1, pf32bit);
    bitmap.Canvas().SetPixel(0, 0, RGBToColor(255, 0, 0));
    bitmap.Canvas().SetPixel(1, 0, RGBToColor(200, 100, 50));
    TGIFSubImage& frame = NewFrame(image);
    frame.Assign(bitmap);
    ASSERT_NE(frame.RenderedBitmap(), nullptr);
    // A 32-bit source is reduced to an 8-bit bitmap indexing the cube.
    EXPECT_EQ(frame.RenderedBitmap()->PixelFormat(), pf8bit);
    // Levels 5, 0, 0 and 3, 2, 1 of the cube.
    EXPECT_EQ(Pixels(frame), (std::vector<uint8_t>{180, 121}));
    // The cube index is 36 r + 6 g + b over levels 0 to 5, each step 51: 36 x 5 = 180 for red, and
    // 36 x 3 + 6 x 2 + 1 = 121 for levels 3, 2, 1, which are 153, 102, 51.
    EXPECT_EQ(frame.LocalTable().ColorAt(121), RGBToColor(153, 102, 51));
}

TEST(FrameImport, PicturesAndHoldersAreImportedThroughTheirGraphic) {
    TBitmap bitmap(2, 1, pf8bit);
    bitmap.SetPalette(CreatePaletteFromColors({qRgb(1, 2, 3), qRgb(4, 5, 6)}));
    bitmap.ScanLine(0)[1] = 1;
    TPicture picture;
    // The picture holds the bitmap, and the frame reads it through the picture.
    picture.Assign(bitmap);
    TGIFImage image;
    TGIFSubImage& frame = NewFrame(image);
    frame.Assign(picture);
    // Pixel 0 was never set and keeps index 0.
    EXPECT_EQ(Pixels(frame), (std::vector<uint8_t>{0, 1}));

    TBitmap empty;
    // A bitmap with no size cannot be imported and raises EConvertError, not GIFException.
    EXPECT_THROW(frame.Assign(empty), EConvertError);
}

TEST(FrameCopy, CopiesPixelsTableExtensionsAndBitmap) {
    TGIFImage image;
    // At (3, 4), 2 x 1, indices 1 then 0, with index 1 transparent; that transparency brings a
    // control block, so the comment appended next is the second extension.
    TGIFSubImage& source = AddTestFrame(image, 3, 4, 2, 1, {1, 0}, 1);
    SetColors(source.LocalTable(), {RGBToColor(1, 1, 1), RGBToColor(2, 2, 2)});
    auto comment = std::make_unique<TGIFCommentExtension>(source);
    comment->CommentLines() = {"hello"};
    source.FrameExtensions().AppendItem(std::move(comment));
    // Renders the source's bitmap first, so there is a bitmap for the copy to take.
    source.GetFrameBitmap();

    TGIFSubImage& copy = NewFrame(image);
    copy.Assign(source);
    // Bounds are left, top, right, bottom: 3 + 2 = 5 and 4 + 1 = 5.
    EXPECT_EQ(copy.FrameBounds(), (TRect{3, 4, 5, 5}));
    EXPECT_EQ(Pixels(copy), Pixels(source));
    EXPECT_EQ(copy.LocalTable().EntryCount(), 2);
    ASSERT_EQ(copy.FrameExtensions().ItemCount(), 2);
    // Extensions are copied as new objects, and the copied control block names the copy as its
    // owner.
    EXPECT_NE(&copy.FrameExtensions().Extension(0), &source.FrameExtensions().Extension(0));
    ASSERT_NE(copy.ControlBlock(), nullptr);
    EXPECT_EQ(&copy.ControlBlock()->OwnerFrame(), &copy);
    EXPECT_EQ(copy.ControlBlock()->TransparentEntry(), 1);
    EXPECT_TRUE(copy.HasTransparency());
    const auto* text = dynamic_cast<TGIFCommentExtension*>(&copy.FrameExtensions().Extension(1));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->CommentLines().size(), 1u);
    EXPECT_EQ(text->CommentLines()[0], "hello");
    ASSERT_NE(copy.RenderedBitmap(), nullptr);
    // Separate bitmap objects that hold the same indices.
    EXPECT_NE(copy.RenderedBitmap(), source.RenderedBitmap());
    EXPECT_EQ(copy.RenderedBitmap()->ScanLine(0)[0], 1);

    // A bitmap assigned from a frame gets a copy of the frame's bitmap.
    TBitmap out;
    // Assigning a frame to a bitmap copies the frame's rendered bitmap: width 2, first index 1.
    out.Assign(copy);
    EXPECT_EQ(out.Width(), 2);
    EXPECT_EQ(out.ScanLine(0)[0], 1);
}
