/*
 * Tests that copying a TGIFImage puts two formats on the system clipboard: the saved GIF bytes as
 * "image/gif" and a PNG of the picture shown as "image/png". They also check that loading from
 * either format rebuilds the image, and that failures raise GIFException with fixed messages. Each
 * ClipboardTest starts from the two-frame GIF that TwoFrameGif builds, and Content reads whatever
 * the clipboard holds. The last test drives TClipboard directly: data set between Open and Close
 * is gathered and published at Close, while outside a session each SetData replaces the whole
 * content.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/clipboard.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_io.h"

namespace {

// Colour indices of the 4 x 3 first frame, row by row, so pixel (x, y) is at y * 4 + x, as the PNG
// check reads it.
const std::vector<uint8_t> FirstFramePixels = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};

// A 4 x 3 screen: a full-screen first frame with the global table, and a 2 x 2 second frame at
// (1, 1) with a local table.
std::vector<uint8_t> TwoFrameGif() {
    GifBuilder gif;
    gif.Signature().Screen(4, 3, 2).Comment("kept").GraphicControl(0x04, 10, 0);
    gif.Descriptor(0, 0, 4, 3).ImageData(FirstFramePixels, 2);
    gif.Descriptor(1, 1, 2, 2, 0x80).ColorTable(2).ImageData(std::vector<uint8_t>{1, 0, 0, 1}, 2);
    return gif.Trailer().Bytes();
}

// When the clipboard has no mime data the expectation fails, and an empty static QMimeData is
// returned so that callers can keep querying without a null check.
const QMimeData& Content() {
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    EXPECT_NE(content, nullptr);
    static const QMimeData none;
    return content ? *content : none;
}

// Loads Data in Format into a fresh image and returns the GIFException message, or "no error" if
// loading succeeds; the tests pass an empty Data when the clipboard itself is to be read.
std::string LoadError(TClipboardFormat Format, const TClipboardData& Data = {}) {
    TGIFImage image;
    try {
        image.LoadFromClipboardFormat(Format, Data, nullptr);
    } catch (const GIFException& error) {
        return error.what();
    }
    return "no error";
}

class ClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        Load(image, TwoFrameGif());
        image.SetDrawFlags(0);
    }
    TGIFImage image;
};

} // namespace

TEST_F(ClipboardTest, CopyOffersTheWholeGifAndThePictureShown) {
    Clipboard().Assign(image);
    const QMimeData& content = Content();
    EXPECT_TRUE(content.hasFormat("image/gif"));
    EXPECT_TRUE(content.hasFormat("image/png"));

    const QByteArray gif = content.data("image/gif");
    // The GIF format carries exactly the bytes Saved produces, so the comment and control blocks
    // travel with it.
    EXPECT_EQ(std::vector<uint8_t>(gif.begin(), gif.end()), Saved(image));

    const QImage png = QImage::fromData(content.data("image/png"), "PNG");
    ASSERT_EQ(png.width(), 4);
    ASSERT_EQ(png.height(), 3);
    const TBitmap* shown = image.GetCompositeBitmap();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each PNG pixel must match the first frame's test colour and the composite bitmap's
            // colour with its top byte masked off.
            const TColor pixel = QRgbToColor(png.pixel(x, y));
            EXPECT_EQ(pixel, TestColor(FirstFramePixels[y * 4 + x])) << x << "," << y;
            EXPECT_EQ(pixel, shown->PixelColor(x, y) & 0xFFFFFF) << x << "," << y;
        }
}

TEST_F(ClipboardTest, GifComesBackFromTheClipboardWithAllItsFrames) {
    Clipboard().Assign(image);
    TGIFImage pasted;
    // Empty data makes the load read the GIF from the clipboard.
    pasted.LoadFromClipboardFormat(GIFClipboardFormat, {}, nullptr);
    ASSERT_EQ(pasted.FrameList().ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Pixels(pasted.FrameList().Frame(i)), Pixels(image.FrameList().Frame(i)));
        EXPECT_EQ(pasted.FrameList().Frame(i).FrameBounds(),
                  image.FrameList().Frame(i).FrameBounds());
    }
    // Re-saving the pasted image gives byte-identical output.
    EXPECT_EQ(Saved(pasted), Saved(image));

    // A block handed in is read as it is, whatever the clipboard holds.
    Clipboard().Clear();
    TGIFImage given;
    given.LoadFromClipboardFormat(GIFClipboardFormat, TwoFrameGif(), nullptr);
    EXPECT_EQ(given.FrameList().ItemCount(), 2);
}

TEST_F(ClipboardTest, BitmapComesBackAsOneFrameOfThePictureShown) {
    Clipboard().Assign(image);
    TGIFImage pasted;
    // A bitmap paste yields a single 4 x 3 frame; its indices, looked up in its active table, give
    // back the first frame's colours.
    pasted.LoadFromClipboardFormat(cfBitmap, {}, nullptr);
    ASSERT_EQ(pasted.FrameList().ItemCount(), 1);
    TGIFSubImage& frame = pasted.FrameList().Frame(0);
    ASSERT_EQ(frame.FrameBounds(), (TRect{0, 0, 4, 3}));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(frame.ActiveTable().ColorAt(frame.PixelData()[i]), TestColor(FirstFramePixels[i]))
            << i;
}

TEST_F(ClipboardTest, SaveFillsTheBitmapBlockAndPlacesTheGifItself) {
    TClipboardFormat format = 0;
    TClipboardData data;
    TPaletteHandle palette;
    Clipboard().Clear();
    // The bitmap comes back through format, data and palette for the caller, while the GIF is put
    // on the clipboard directly, as the HasFormat check shows.
    image.SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, cfBitmap);
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.PixelColor(3, 0) & 0xFFFFFF, TestColor(3));
    EXPECT_TRUE(Clipboard().HasFormat(GIFClipboardFormat));

    // An empty image offers nothing.
    Clipboard().Clear();
    TGIFImage empty;
    format = 0;
    data.clear();
    // An image with no frames leaves format 0 and data empty and puts nothing on the clipboard.
    empty.SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, 0u);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(Clipboard().HasFormat(GIFClipboardFormat));
}

TEST_F(ClipboardTest, ClipboardThatRefusesTheGifRaises) {
    // Only the application's thread may use the clipboard.
    std::string message = "no error";
    // Saving from a thread other than the application's makes storing the GIF fail, and that
    // failure is raised as a GIFException.
    std::thread other([&] {
        TClipboardFormat format = 0;
        TClipboardData data;
        TPaletteHandle palette;
        try {
            image.SaveToClipboardFormat(format, data, palette);
        } catch (const GIFException& error) {
            message = error.what();
        }
    });
    other.join();
    EXPECT_EQ(message, "Failed to store GIF on clipboard");
}

TEST_F(ClipboardTest, OtherFormatsOrNoDataAreUnsupported) {
    Clipboard().Clear();
    const TClipboardFormat other = RegisterClipboardFormat("Some Other Kind");
    const std::string unsupported = "Unsupported clipboard format";
    // With the clipboard cleared, empty data finds nothing for the GIF or bitmap formats; an
    // unrelated registered format is refused even with valid GIF bytes, and so is cfPalette.
    EXPECT_EQ(LoadError(GIFClipboardFormat), unsupported);
    EXPECT_EQ(LoadError(cfBitmap), unsupported);
    EXPECT_EQ(LoadError(other), unsupported);
    EXPECT_EQ(LoadError(other, TwoFrameGif()), unsupported);
    EXPECT_EQ(LoadError(cfPalette, {1, 2, 3}), unsupported);
}

TEST(Clipboard, SessionsGatherFormatsAndFormatsWithoutMimeTypesAreRefused) {
    const TClipboardFormat gif = RegisterClipboardFormat("GIF Image");
    EXPECT_EQ(TClipboard::MimeType(gif), "image/gif");
    EXPECT_EQ(TClipboard::MimeType(cfBitmap), "image/png");
    // A format with no mime type maps to an empty string, and SetData refuses it.
    EXPECT_EQ(TClipboard::MimeType(RegisterClipboardFormat("Unknown Kind")), "");
    EXPECT_FALSE(Clipboard().SetData(RegisterClipboardFormat("Unknown Kind"), {1}));

    TBitmap bitmap(2, 1, pf24bit);
    TClipboardFormat format = 0;
    TClipboardData block;
    TPaletteHandle palette;
    // Builds a real bitmap block to store under cfBitmap.
    bitmap.SaveToClipboardFormat(format, block, palette);

    Clipboard().Clear();
    Clipboard().Open();
    EXPECT_TRUE(Clipboard().SetData(gif, {'G', 'I', 'F'}));
    EXPECT_TRUE(Clipboard().SetData(cfBitmap, block));
    // Nothing reaches the clipboard before the session ends.
    EXPECT_FALSE(Clipboard().HasFormat(gif));
    // Close publishes both blocks gathered in the session.
    Clipboard().Close();
    EXPECT_EQ(Clipboard().GetData(gif), (TClipboardData{'G', 'I', 'F'}));
    EXPECT_TRUE(Clipboard().HasFormat(cfBitmap));

    // Outside a session a block replaces the content.
    EXPECT_TRUE(Clipboard().SetData(gif, {'X'}));
    EXPECT_EQ(Clipboard().GetData(gif), (TClipboardData{'X'}));
    // The outside-session SetData dropped the bitmap along with the old GIF.
    EXPECT_FALSE(Clipboard().HasFormat(cfBitmap));
}
