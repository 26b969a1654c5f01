// Each picture kind loaded through the picture registry from a real file: its class, size,
// depth (where the kind has one) and a few drawn pixels.
#include <gtest/gtest.h>

#include <functional>

#include <QImage>
#include <QTemporaryDir>

#include "gif/gif_defaults.h"
#include "picture_files.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clipboard_format.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/pictures/bitmap_file.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"

namespace {

// Blue sits in the top byte of this layout, so 0xFF0000 is pure blue and 0x0000FF is pure red.
constexpr TColor RedColor = 0x0000FF; // TColor is 0x00BBGGRR
constexpr TColor WhiteColor = 0xFFFFFF;
constexpr TColor BlueColor = 0xFF0000;

// Draws the picture at its own size on white and returns that bitmap.
std::unique_ptr<TBitmap> DrawOnWhite(TGraphic& Graphic) {
    // The bitmap is filled white before drawing, so transparent parts of a picture read as white:
    // the icon's transparent right half is expected as WhiteColor at (12, 8).
    auto bitmap = std::make_unique<TBitmap>(Graphic.Width(), Graphic.Height(), pf32bit);
    bitmap->Canvas().Brush().Color = clWhite;
    bitmap->Canvas().FillRect({0, 0, Graphic.Width(), Graphic.Height()});
    bitmap->Canvas().Draw(0, 0, Graphic);
    return bitmap;
}

// Channels within Tolerance: JPEG and antialiased edges are not exact.
bool Near(TColor Actual, TColor Expected, int Tolerance) {
    // Only the three low bytes are compared and the top byte is ignored. For example, Actual
    // 0x0A00F8 against RedColor with Tolerance 8 passes red (diff 7) and green (0) but fails blue
    // (diff 10).
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((Actual >> shift) & 0xFF) -
                     static_cast<int>((Expected >> shift) & 0xFF)) > Tolerance)
            return false;
    return true;
}

// One sampled point of the drawn bitmap and the colour expected there.
struct TPixel {
    int X;
    int Y;
    TColor Color;
};

// One row per picture kind: Make's bytes are written under FileName, loaded through the registry,
// and the loaded graphic's class, size and depth are compared with the row. Each of Pixels is then
// checked within Tolerance.
struct TKindCase {
    const char* Name;
    const char* FileName; // mixed case on purpose: the registry ignores the extension's case
    std::function<TBytes()> Make;
    const char* ClassName;
    int Width;
    int Height;
    int Bits; // 0 where the kind has no depth
    std::vector<TPixel> Pixels;
    int Tolerance;
};

// JPEGs are tested first and report 8 bits only for pf8bit (the grey case), otherwise 24. Graphics
// that are neither JPEG nor bitmap return 0, which is what the icon and metafile rows expect.
int DepthOf(TGraphic& Graphic) {
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(&Graphic))
        return jpeg->PixelFormat() == pf8bit ? 8 : 24;
    if (auto* bitmap = dynamic_cast<TBitmap*>(&Graphic))
        return PixelFormatBits(bitmap->PixelFormat());
    return 0;
}

// The sampled points (10, 10) and (30, 20) of its row fall inside and outside the red rectangle
// (5, 5)-(20, 15). The file is whatever the bitmap's own SaveToStream writes.
TBytes MakeBitmapFile() {
    TBitmap bitmap(40, 30, pf8bit);
    bitmap.Canvas().Brush().Color = clWhite;
    bitmap.Canvas().FillRect({0, 0, 40, 30});
    bitmap.Canvas().Brush().Color = RedColor;
    bitmap.Canvas().FillRect({5, 5, 20, 15});
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return stream.Bytes();
}

// The vector is static, so the rows passed to ValuesIn stay alive for the whole run. Bitmap, icon
// and metafile rows demand exact colours (tolerance 0), while JPEG rows allow 8 (colour) or 2
// (grey). 0x4C4C4C and 0x1D1D1D are the grey levels 76 and 29 that MakeJpeg writes.
const std::vector<TKindCase>& KindCases() {
    static const std::vector<TKindCase> cases = {
        {"Jpeg",
         "photo.JPG",
         [] { return MakeJpeg(64, 48, false); },
         "TJPEGImage",
         64,
         48,
         24,
         {{8, 24, RedColor}, {56, 24, BlueColor}},
         8},
        {"JpegGrey",
         "grey.Jpeg",
         [] { return MakeJpeg(64, 48, true); },
         "TJPEGImage",
         64,
         48,
         8,
         {{8, 24, 0x4C4C4C}, {56, 24, 0x1D1D1D}},
         2},
        {"Bitmap",
         "box.bmp",
         MakeBitmapFile,
         "TBitmap",
         40,
         30,
         8,
         {{10, 10, RedColor}, {30, 20, WhiteColor}},
         0},
        {"Icon",
         "app.ICO",
         MakeIcon,
         "TIcon",
         16,
         16,
         0,
         {{3, 8, RedColor}, {12, 8, WhiteColor}},
         0},
        {"EnhancedMetafile",
         "drawing.Emf",
         MakeEnhancedMetafile,
         "TMetafile",
         100,
         80,
         0,
         {{35, 30, RedColor}, {5, 5, WhiteColor}, {80, 70, WhiteColor}},
         0},
        {"PlaceableMetafile",
         "drawing.wmf",
         [] { return MakeMetafile(true); },
         "TMetafile",
         100,
         80,
         0,
         {{35, 30, RedColor}, {5, 5, WhiteColor}, {80, 70, WhiteColor}},
         0},
    };
    // In the metafile rows, (35, 30) lies inside the box from (10, 10) to (60, 50), and (5, 5) and
    // (80, 70) lie outside it.
    return cases;
}

class PictureKindTest : public testing::TestWithParam<TKindCase> {};

TEST_P(PictureKindTest, LoadsByExtensionWithSizeDepthAndPixels) {
    const TKindCase& c = GetParam();
    // The folder and the file written into it are removed when the test ends.
    QTemporaryDir folder;
    const std::string path = folder.filePath(c.FileName).toStdString();
    WriteFile(path, c.Make());

    TPicture picture;
    // The kind is chosen from the file's extension, whose case varies between rows.
    picture.LoadFromFile(path);
    TGraphic* graphic = picture.Graphic();
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->ClassName(), c.ClassName);
    EXPECT_EQ(graphic->Width(), c.Width);
    EXPECT_EQ(graphic->Height(), c.Height);
    EXPECT_EQ(DepthOf(*graphic), c.Bits);

    // The picture is drawn at its own Width x Height, so row coordinates map one to one onto the
    // bitmap.
    const auto drawn = DrawOnWhite(*graphic);
    for (const TPixel& p : c.Pixels)
        EXPECT_PRED3(Near, drawn->PixelColor(p.X, p.Y), p.Color, c.Tolerance)
            << "pixel " << p.X << "," << p.Y << " is " << std::hex << drawn->PixelColor(p.X, p.Y);
}

// Each instance is named after its row's Name.
INSTANTIATE_TEST_SUITE_P(Kinds, PictureKindTest, testing::ValuesIn(KindCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A single TPicture is reused, so the second load must replace the enhanced metafile with the
// standard one.
TEST(MetafileTest, KindAndDescriptionComeFromTheFile) {
    QTemporaryDir folder;
    const std::string emf = folder.filePath("a.emf").toStdString();
    const std::string wmf = folder.filePath("a.wmf").toStdString();
    WriteFile(emf, MakeEnhancedMetafile());
    WriteFile(wmf, MakeMetafile(true));

    TPicture picture;
    picture.LoadFromFile(emf);
    auto* enhanced = dynamic_cast<TMetafile*>(picture.Graphic());
    ASSERT_NE(enhanced, nullptr);
    EXPECT_TRUE(enhanced->Enhanced());
    EXPECT_EQ(enhanced->CreatedBy(), "Pelo tests");
    EXPECT_EQ(enhanced->Description(), "A red box");

    picture.LoadFromFile(wmf);
    auto* standard = dynamic_cast<TMetafile*>(picture.Graphic());
    ASSERT_NE(standard, nullptr);
    EXPECT_FALSE(standard->Enhanced());
    // The placeable metafile carries no creator text, so CreatedBy is empty.
    EXPECT_EQ(standard->CreatedBy(), "");
}

TEST(MetafileTest, MetafileWithoutPlaceableHeaderIsDrawnAtItsDrawingsSize) {
    // MakeMetafile(false) writes no placeable header.
    TMemoryStream stream(MakeMetafile(false));
    TMetafile metafile;
    metafile.LoadFromStream(stream);
    // Without a frame the picture is the drawn rectangle's box, so it is red in the middle.
    EXPECT_GT(metafile.Width(), 0);
    EXPECT_GT(metafile.Height(), 0);
    const auto drawn = DrawOnWhite(metafile);
    // The centre pixel must be exactly red, with no tolerance.
    EXPECT_EQ(drawn->PixelColor(metafile.Width() / 2, metafile.Height() / 2), RedColor);
}

TEST(MetafileTest, DrawsScaledIntoARectangle) {
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    metafile.LoadFromStream(stream);
    // 200 x 160 is twice the 100 x 80 frame, so every source point lands at double its
    // coordinates.
    TBitmap bitmap(200, 160, pf32bit);
    bitmap.Canvas().Brush().Color = clWhite;
    bitmap.Canvas().FillRect({0, 0, 200, 160});
    bitmap.Canvas().StretchDraw({0, 0, 200, 160}, metafile);
    EXPECT_EQ(bitmap.PixelColor(70, 60), RedColor);   // (35, 30) doubled
    EXPECT_EQ(bitmap.PixelColor(10, 10), WhiteColor); // (5, 5) doubled
    // (150, 130) is (75, 65) doubled, which lies right of and below the box.
    EXPECT_EQ(bitmap.PixelColor(150, 130), WhiteColor);
}

// A metafile's text is whatever bytes the file holds, in a single-byte character set.
class MetafileTextTest : public testing::TestWithParam<std::string> {};

// Every pixel of the drawing is scanned, and at least one must differ from white for the text to
// count as drawn.
TEST_P(MetafileTextTest, StandardMetafileTextIsDrawn) {
    TMemoryStream stream(MakeMetafileWithText(GetParam()));
    TMetafile metafile;
    ASSERT_NO_THROW(metafile.LoadFromStream(stream));
    const auto drawn = DrawOnWhite(metafile);
    int inked = 0;
    for (int y = 0; y < metafile.Height(); ++y)
        for (int x = 0; x < metafile.Width(); ++x)
            inked += drawn->PixelColor(x, y) != WhiteColor ? 1 : 0;
    EXPECT_GT(inked, 0);
}

// The enhanced metafile's text has no font, so it is not inked; it must not fail the picture.
TEST_P(MetafileTextTest, EnhancedMetafileTextLoads) {
    // Each byte is cast to unsigned char first. Without that, a high byte such as \xE9 on a
    // signed-char platform would widen to 0xFFE9 instead of 0x00E9.
    std::u16string text;
    for (char c : GetParam())
        text += static_cast<char16_t>(static_cast<unsigned char>(c));
    TMemoryStream stream(MakeEnhancedMetafileWithText(text));
    TMetafile metafile;
    ASSERT_NO_THROW(metafile.LoadFromStream(stream));
    // The width of 100 comes from the frame, so the text neither resizes nor breaks the picture.
    EXPECT_EQ(metafile.Width(), 100);
}

// The texts hold markup characters, bytes above 127, a control character and "]]>". Tests are
// named Text0 to Text4 by index because such texts cannot serve as test names.
INSTANTIATE_TEST_SUITE_P(Texts, MetafileTextTest,
                         testing::Values("Plain", "a<b & c>d \"q\" 'a'", "caf\xE9 \xA9",
                                         "bell\x07 ring", "x]]>y"),
                         [](const auto& info) { return "Text" + std::to_string(info.index); });

// This program links neither the viewer nor anything that registers a kind by itself: what it
// finds is what RegisterPictureKinds (called by its main) registers, GIF included.
TEST(PictureRegistryTest, EveryKindIsRegisteredWithItsClassAndDescription) {
    struct TRegisteredKind {
        const char* Extension;
        const char* ClassName; // empty: not a picture kind
        const char* Description;
    };
    // The extensions mix upper and lower case, one carries a leading dot, and the last three must
    // be unknown, including the empty one.
    const TRegisteredKind kinds[] = {
        {"gif", "TGIFImage", "GIF Image"},
        {"GIF", "TGIFImage", "GIF Image"},
        {"bmp", "TBitmap", "Bitmaps"},
        {"jpg", "TJPEGImage", "JPEG Image File"},
        {"JPEG", "TJPEGImage", "JPEG Image File"},
        {"Ico", "TIcon", "Icons"},
        {"EMF", "TMetafile", "Enhanced Metafiles"},
        {".wmf", "TMetafile", "Metafiles"},
        // The still formats of Qt's image plugins, one class for all, each its own description.
        {"png", "TPluginImage", "PNG Image"},
        {"TIFF", "TPluginImage", "TIFF Image"},
        {"svgz", "TPluginImage", "SVG Drawing (compressed)"},
        {"pnm", "TPluginImage", "Portable Anymap"},
        {"xyz", "", ""},
        {"mng", "", ""},
        {"", "", ""},
    };
    for (const TRegisteredKind& kind : kinds) {
        // A row counts as registered exactly when its ClassName is not empty.
        const bool registered = *kind.ClassName != 0;
        EXPECT_EQ(TPicture::SupportsExtension(kind.Extension), registered) << kind.Extension;
        // For unknown extensions, the class name and description must come back empty.
        EXPECT_EQ(TPicture::FileFormatClassName(kind.Extension), kind.ClassName) << kind.Extension;
        EXPECT_EQ(TPicture::FileFormatDescription(kind.Extension), kind.Description)
            << kind.Extension;
        if (!registered)
            continue;
        // Creating by class name must yield an object that reports the same name.
        const std::unique_ptr<TGraphic> graphic = TPicture::CreateGraphicOfClass(kind.ClassName);
        ASSERT_NE(graphic, nullptr) << kind.ClassName;
        EXPECT_EQ(graphic->ClassName(), kind.ClassName);
    }
    // Files of bitmaps load through the kind that refuses short files (see bad_input_test.cpp).
    EXPECT_NE(dynamic_cast<TBitmapFile*>(TPicture::CreateGraphicOfClass("TBitmap").get()), nullptr);
}

TEST(PictureRegistryTest, GIFAndBitmapsComeFromTheClipboard) {
    // GIFClipboardFormat must be the same id that registering the name "GIF Image" returns.
    ASSERT_NE(GIFClipboardFormat, 0u);
    EXPECT_EQ(GIFClipboardFormat, RegisterClipboardFormat("GIF Image"));
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(GIFClipboardFormat));
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(cfBitmap));
    EXPECT_FALSE(TPicture::SupportsClipboardFormat(RegisterClipboardFormat("Other Kind")));

    // A GIF handed in as the clipboard's block becomes a TGIFImage.
    GifBuilder gif;
    // A 3 x 2 image whose six pixels all use colour index 1, coded with code size 2.
    gif.Signature().Screen(3, 2).Descriptor(0, 0, 3, 2).ImageData(std::vector<uint8_t>(6, 1), 2);
    TPicture picture;
    // Trailer ends the GIF before its bytes are handed over as the clipboard block.
    picture.LoadFromClipboardFormat(GIFClipboardFormat, gif.Trailer().Bytes(), nullptr);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TGIFImage");
    EXPECT_EQ(picture.Width(), 3);

    // A bitmap from the clipboard is a plain TBitmap, not the file kind.
    TBitmap bitmap(2, 1, pf24bit);
    // SaveToClipboardFormat sets format, data and palette, which are then fed back into
    // LoadFromClipboardFormat.
    TClipboardFormat format = 0;
    TClipboardData data;
    TPaletteHandle palette;
    bitmap.SaveToClipboardFormat(format, data, palette);
    ASSERT_EQ(format, cfBitmap);
    picture.LoadFromClipboardFormat(format, data, palette);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TBitmap");
    // Clipboard bitmaps must not take the file kind that refuses short files.
    EXPECT_EQ(dynamic_cast<TBitmapFile*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 2);
}

TEST(PictureRegistryTest, AFailedLoadKeepsThePictureHeld) {
    QTemporaryDir folder;
    const std::string good = folder.filePath("good.jpg").toStdString();
    const std::string bad = folder.filePath("bad.jpg").toStdString();
    WriteFile(good, MakeJpeg(8, 8, false));
    // Three bytes, far too short for a JPEG, so this load must fail.
    WriteFile(bad, {0xFF, 0xD8, 0xFF});
    TPicture picture;
    picture.LoadFromFile(good);
    EXPECT_THROW(picture.LoadFromFile(bad), EInvalidGraphic);
    ASSERT_NE(picture.Graphic(), nullptr);
    // A width of 8 shows that the picture loaded from good.jpg is still the one held.
    EXPECT_EQ(picture.Width(), 8);
}

} // namespace
