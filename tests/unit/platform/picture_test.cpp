/*
 * Checks that pictures load through a registry of file kinds keyed by extension, that the
 * registry's lookups ignore case and a leading dot, and that Assign copies a graphic. It also
 * checks the fixed palette tables, the palette helpers, and the screen depth reported without a
 * GUI application.
 */
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/palette.h"
#include "platform/screen.h"

namespace {

// The platform registers no kind of its own: these tests register the bitmap as a program would.
void RegisterBitmapKind() {
    // Tests call this more than once; the extension list checked at the end of the registry test
    // shows that a repeated registration is listed only once.
    TPicture::RegisterFileFormat("bmp", "Bitmaps", "TBitmap",
                                 [] { return std::make_unique<TBitmap>(); });
}

} // namespace

TEST(Picture, LoadsByLowerCaseExtensionAndRefusesUnknownOnes) {
    RegisterBitmapKind();
    // The upper-case ".BMP" must still match the lower-case "bmp" registration.
    const auto path = std::filesystem::temp_directory_path() / "pelo_picture_test.BMP";
    TBitmap bitmap(3, 2, pf24bit);
    // One pixel is set away from the origin, so the colour check below proves the content was read
    // back, not only the size.
    bitmap.Canvas().SetPixel(2, 1, RGBToColor(9, 8, 7));
    bitmap.SaveToFile(path.string());

    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromFile(path.string());
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(static_cast<TBitmap*>(picture.Graphic())->PixelColor(2, 1), RGBToColor(9, 8, 7));
    // One load fires OnChange exactly once.
    EXPECT_EQ(changes, 1);
    std::filesystem::remove(path);

    try {
        // The path does not exist, but the error is about the extension, lower-cased in the
        // message. So an unknown kind is refused before any open, and the graphic loaded before
        // stays.
        picture.LoadFromFile("/nowhere/picture.Xyz");
        FAIL() << "no error";
    } catch (const EInvalidGraphic& error) {
        EXPECT_STREQ(error.what(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_NE(picture.Graphic(), nullptr); // the previous picture stays
}

TEST(Picture, AssignCopiesThePictureAndRegistryTakesNewKinds) {
    TBitmap bitmap(2, 2, pf8bit);
    TPicture picture;
    picture.Assign(bitmap);
    ASSERT_NE(picture.Graphic(), nullptr);
    // The picture holds its own graphic, not the bitmap that was passed in.
    EXPECT_NE(picture.Graphic(), &bitmap);
    EXPECT_EQ(picture.Height(), 2);

    RegisterBitmapKind();
    // The kind is registered as "PeloTest" and then found as ".pelotest", "pelotest" and
    // "PELOTEST".
    EXPECT_FALSE(TPicture::SupportsExtension("pelotest"));
    TPicture::RegisterFileFormat("PeloTest", "Test pictures", "TBitmap",
                                 [] { return std::make_unique<TBitmap>(); });
    EXPECT_TRUE(TPicture::SupportsExtension(".pelotest"));
    EXPECT_EQ(TPicture::FileFormatDescription("pelotest"), "Test pictures");
    EXPECT_EQ(TPicture::FileFormatClassName("PELOTEST"), "TBitmap");
    EXPECT_TRUE(TPicture::SupportsExtension("bmp"));

    // A folder's pictures are those of the listed extensions: each once, however often it was
    // registered, lower case without the dot.
    RegisterBitmapKind();
    const std::vector<std::string> extensions = TPicture::FileExtensions();
    EXPECT_EQ(std::count(extensions.begin(), extensions.end(), "bmp"), 1);
    EXPECT_EQ(std::count(extensions.begin(), extensions.end(), "pelotest"), 1);
}

TEST(Palette, FixedTablesAreSharedAndSized) {
    EXPECT_EQ(SystemPalette16()->EntryCount(), 16);
    EXPECT_EQ(SystemPalette20()->EntryCount(), 20);
    EXPECT_EQ(HalftonePalette()->EntryCount(), 256);
    // Each call returns the same handle, so the table is shared rather than made anew.
    EXPECT_EQ(HalftonePalette(), HalftonePalette());
    // The static colours lead and end the halftone table.
    EXPECT_EQ(HalftonePalette()->Entry(0), SystemPalette20()->Entry(0));
    EXPECT_EQ(HalftonePalette()->Entry(255), SystemPalette20()->Entry(19));

    EXPECT_EQ(CreateLogicalPalette({}), nullptr);
    TPaletteEntry out[4];
    // Asking for four entries from index 14 of 16 gives 16 - 14 = 2. out[1] is entry 15, which is
    // white.
    EXPECT_EQ(GetPaletteEntries(SystemPalette16(), 14, 4, out), 2);
    EXPECT_EQ(out[1], (TPaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(GetPaletteEntries(nullptr, 0, 4, out), 0);
    const TPaletteHandle copy = CopyPalette(SystemPalette16());
    // The copy is a new handle with equal entries.
    EXPECT_NE(copy, SystemPalette16());
    EXPECT_EQ(copy->Entry(3), SystemPalette16()->Entry(3));
}

TEST(Screen, WithoutAGuiApplicationTheDepthIs24) {
    // The test main creates a QCoreApplication, not a GUI application, so 24 is the fallback
    // depth.
    EXPECT_EQ(ScreenBitsPerPixel(), 24);
}
