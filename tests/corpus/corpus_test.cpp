// Every GIF of the shared corpus, read by our reader and by giflib: the two must agree on the
// logical screen, the frames with image data (place, size, interlacing, local table, every pixel
// index) and the extensions before each of them.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "gif/application_extension.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "tests/corpus/corpus_files.h"
#include "tests/support/giflib_view.h"

namespace {

std::string TestName(const testing::TestParamInfo<std::string>& Info) {
    return CorpusTestName(Info.param);
}

// Three bytes per entry. A table without entry data gives an empty vector, so an absent table
// compares equal to giflib's empty colour list.
std::vector<uint8_t> TableBytes(const TGIFColorMap& Table) {
    const uint8_t* entries = Table.EntryData();
    return entries ? std::vector<uint8_t>(entries, entries + Table.EntryCount() * 3)
                   : std::vector<uint8_t>{};
}

// Index of the first pixel that differs, or -1; sizes are compared on their own.
int64_t FirstDifference(const uint8_t* Ours, const std::vector<uint8_t>& Theirs) {
    // The range is Theirs, so Ours must hold at least as many bytes; the size check before the
    // call ensures this. Example: Theirs {1,2,3} and Ours {1,5,3} give 1.
    const auto mismatch = std::mismatch(Theirs.begin(), Theirs.end(), Ours);
    return mismatch.first == Theirs.end() ? -1 : mismatch.first - Theirs.begin();
}

// The first loop extension found in any frame, in frame order; -1 when no frame has one.
int LoopCount(const TGIFImage& Image) {
    for (int i = 0; i < Image.FrameList().ItemCount(); ++i) {
        const TGIFExtensionList& extensions = Image.FrameList().Frame(i).FrameExtensions();
        for (int e = 0; e < extensions.ItemCount(); ++e)
            if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extensions.Extension(e)))
                return loop->LoopCount();
    }
    return -1;
}

// The parameter is the path relative to the corpus folder; an empty one means there is no corpus.
class CorpusFile : public testing::TestWithParam<std::string> {};

} // namespace

TEST_P(CorpusFile, ReadsLikeGiflib) {
    if (GetParam().empty())
        GTEST_SKIP() << "no .gif files found under " << PELO_CORPUS_DIR
                     << "; put the shared corpus there to run these tests";
    const std::string path = (std::filesystem::path(PELO_CORPUS_DIR) / GetParam()).string();

    // A file giflib rejects is skipped rather than failed, so only files both readers accept are
    // compared.
    const GiflibImage theirs = ReadWithGiflib(path);
    if (!theirs.Error.empty())
        GTEST_SKIP() << "giflib cannot read it (" << theirs.Error << "): nothing to compare with";

    TGIFImage image;
    std::string warnings;
    // Warnings are gathered while loading and attached to every later failure by the trace below.
    image.OnModelWarning = [&warnings](TObject*, TGIFReportLevel, const std::string& Message) {
        warnings += Message + "; ";
    };
    // FAIL returns from the test, so nothing below runs on a half-loaded image.
    try {
        image.LoadFromFile(path);
    } catch (const Exception& error) {
        FAIL() << "giflib reads it, we fail with: " << error.Message();
    }
    SCOPED_TRACE("our warnings: " + warnings);

    EXPECT_EQ(image.Width(), theirs.Width);
    EXPECT_EQ(image.Height(), theirs.Height);
    EXPECT_EQ(image.FileHeader().ScreenRecord().BackgroundIndex, theirs.BackgroundIndex);
    EXPECT_EQ(image.FileHeader().ScreenRecord().AspectRatio, theirs.AspectByte);
    EXPECT_EQ(TableBytes(image.FileHeader().GlobalTable()), theirs.GlobalColors);
    EXPECT_EQ(LoopCount(image), theirs.LoopCount);

    // Frames of extensions only are ours alone; the extensions after the last image form one.
    std::vector<const TGIFSubImage*> frames;
    // Counts the extensions held by frames without image data; giflib keeps these as trailing
    // extensions.
    int extensionOnly = 0;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        const TGIFSubImage& frame = image.FrameList().Frame(i);
        if (frame.IsEmptyFrame())
            extensionOnly += frame.FrameExtensions().ItemCount();
        else
            frames.push_back(&frame);
    }
    EXPECT_EQ(extensionOnly, static_cast<int>(theirs.TrailingExtensions.size()));
    // ASSERT, because the loop below indexes theirs.Frames by our frame index.
    ASSERT_EQ(frames.size(), theirs.Frames.size());

    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const TGIFSubImage& ours = *frames[i];
        const GiflibFrame& expected = theirs.Frames[i];
        EXPECT_EQ(ours.Left(), expected.Left);
        EXPECT_EQ(ours.Top(), expected.Top);
        EXPECT_EQ(ours.Width(), expected.Width);
        EXPECT_EQ(ours.Height(), expected.Height);
        EXPECT_EQ(ours.InterlaceFlag(), expected.Interlaced);
        EXPECT_EQ(TableBytes(ours.LocalTable()), expected.LocalColors);
        EXPECT_EQ(ours.FrameExtensions().ItemCount(), static_cast<int>(expected.Extensions.size()));

        const TGIFGraphicControlExtension* control = ours.ControlBlock();
        // A disagreement here ends the whole test, not just this frame.
        ASSERT_EQ(control != nullptr, expected.HasControl);
        if (control) {
            EXPECT_EQ(control->FrameDelay(), expected.Delay);
            EXPECT_EQ(control->DisposalMode(), expected.Disposal);
            // Transparency is compared as one number: the entry when it is on, else -1.
            EXPECT_EQ(control->TransparencyOn() ? control->TransparentEntry() : -1,
                      expected.TransparentIndex);
        }

        // The sizes must match before FirstDifference reads our pixels.
        ASSERT_EQ(ours.PixelDataSize(), static_cast<int64_t>(expected.Pixels.size()));
        const int64_t difference = FirstDifference(ours.PixelData(), expected.Pixels);
        // The index becomes x and y by the frame width: width 10 and index 23 give x 3, y 2.
        // max(1, …) keeps a zero width from dividing by zero.
        EXPECT_EQ(difference, -1) << "first different pixel at x "
                                  << difference % std::max(1, expected.Width) << ", y "
                                  << difference / std::max(1, expected.Width);
    }
}

// One test per corpus file, each named by TestName.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, testing::ValuesIn(CorpusFiles()), TestName);
