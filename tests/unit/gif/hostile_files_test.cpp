// Files that once broke the library outside the decoder, kept in tests/data/: each loads, writes
// and draws as gif/LENIENCY.md and the model's headers document. (Those that broke the decoder are
// checked in lzw_decoder_test.cpp.)
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "gif/application_extension.h"
#include "gif/draw_flags.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "tests/support/image_io.h"
#include "tests/support/test_data.h"

namespace {

// The message of the GIFException Action raises; "" when it returns.
template <typename Action> std::string ErrorOf(Action&& Run) {
    try {
        Run();
    } catch (const GIFException& error) {
        return error.Message();
    }
    return "";
}

void LoadTestData(TGIFImage& Image, const std::string& Name) {
    const std::vector<uint8_t> bytes = ReadTestData(Name);
    ASSERT_FALSE(bytes.empty()) << Name;
    Load(Image, bytes);
}

} // namespace

TEST(HostileFiles, FrameWithoutAnyColorTableFailsClearlyWhenDithered) {
    // Dithering copied the entries of the empty table from a null pointer.
    TGIFImage image;
    LoadTestData(image, "no-color-table.gif");
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    image.SetDrawFlags(dfDither);
    ASSERT_TRUE(image.ShouldDither());
    EXPECT_EQ(ErrorOf([&] { image.FrameList().Frame(0).GetFrameBitmap(); }),
              GIFMessages::ColorTableEmpty);
}

TEST(HostileFiles, RawBlockWithTheLoopIdentityIsNotWrittenAsALoop) {
    // A 12-byte application block named like the loop extension is kept raw; written back with
    // 11 bytes it became a loop (forever) when read again.
    TGIFImage image;
    LoadTestData(image, "loop-identity-in-long-block.gif");
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    ASSERT_NE(dynamic_cast<TGIFUnknownAppExtension*>(
                  &image.FrameList().Frame(0).FrameExtensions().Extension(0)),
              nullptr);
    for (const uint8_t kind : {0, 1}) {
        SCOPED_TRACE(kind == 1 ? "run-length" : "LZW");
        image.SetCompressionKind(kind);
        TGIFImage again;
        Load(again, Saved(image));
        ASSERT_EQ(again.FrameList().ItemCount(), 1);
        const TGIFExtensionList& extensions = again.FrameList().Frame(0).FrameExtensions();
        ASSERT_EQ(extensions.ItemCount(), 1);
        const auto* raw = dynamic_cast<TGIFUnknownAppExtension*>(&extensions.Extension(0));
        ASSERT_NE(raw, nullptr) << "read back as " << extensions.Extension(0).ClassName();
        EXPECT_EQ(std::string(raw->AppIdentity().begin(), raw->AppIdentity().end()), "NETSCAPE2.0");
        EXPECT_EQ(Pixels(again.FrameList().Frame(0)), std::vector<uint8_t>{1});
    }
}

TEST(HostileFiles, ScreenBeyondThePixelLimitIsDrawnAtAReducedScale) {
    // A 1 x 1 frame on a 65535 x 65535 screen: the still picture once asked for 16 GB.
    TGIFImage image;
    LoadTestData(image, "huge-screen.gif");
    ASSERT_EQ(image.FrameList().ItemCount(), 1);
    ASSERT_NE(image.FrameList().Frame(0).GetFrameBitmap(), nullptr);
    try {
        const TBitmap* still = image.GetCompositeBitmap();
        ASSERT_NE(still, nullptr);
        EXPECT_LE(int64_t{still->Width()} * still->Height(), CompositePixelLimit);
        const TBitmap& composite = image.EnsureCompositeBitmap();
        EXPECT_LE(int64_t{composite.Width()} * composite.Height(), CompositePixelLimit);
    } catch (const std::bad_alloc&) {
        FAIL() << "the screen-sized picture was allocated";
    }
}
