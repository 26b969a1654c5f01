// Every GIF of the shared corpus loaded by our reader, written by our writer with each encoder and
// read back by giflib and by our reader: both must find what the model held, in the form a file
// carries it (tables padded to a power of two, extensions as blocks of bytes, frames of
// extensions only joined to the image after them).
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tests/corpus/corpus_files.h"
#include "tests/support/giflib_view.h"
#include "tests/support/written_tables.h"

namespace {

struct WrittenFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Interlaced = false;
    std::vector<uint8_t> LocalColors;
    std::vector<uint8_t> Pixels;
    std::vector<GiflibExtension> Extensions;
};

struct WrittenImage {
    int Width = 0;
    int Height = 0;
    int ColorResolution = 0;
    int BackgroundIndex = 0;
    int AspectByte = 0;
    std::vector<uint8_t> GlobalColors;
    std::vector<WrittenFrame> Frames;
    std::vector<GiflibExtension> TrailingExtensions;
};

// The extension's block as it writes itself: its label and its data sub-blocks. Empty sub-block
// lists are dropped, as giflib drops such extensions.
void AppendBlock(TGIFExtension& Extension, std::vector<GiflibExtension>& Blocks) {
    TMemoryStream stream;
    Extension.SaveToStream(stream);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    ASSERT_GE(bytes.size(), 3u);
    ASSERT_EQ(bytes[0], 0x21);
    GiflibExtension block{bytes[1], {}};
    size_t at = 2;
    while (at < bytes.size() && bytes[at] != 0) {
        const size_t size = bytes[at];
        ASSERT_LE(at + 1 + size, bytes.size());
        block.SubBlocks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 1 + size));
        at += 1 + size;
    }
    ASSERT_EQ(at + 1, bytes.size()) << "one terminator ends the block";
    if (!block.SubBlocks.empty())
        Blocks.push_back(std::move(block));
}

// What a file written from Image holds.
WrittenImage Describe(TGIFImage& Image) {
    WrittenImage written;
    const TGIFScreenRecord& screen = Image.FileHeader().ScreenRecord();
    written.Width = screen.Width;
    written.Height = screen.Height;
    written.ColorResolution = ((Image.LargestTableBits() - 1) & 7) + 1;
    written.BackgroundIndex = screen.BackgroundIndex;
    written.AspectByte = screen.AspectRatio;
    written.GlobalColors = PaddedTable(Image.FileHeader().GlobalTable());
    std::vector<GiflibExtension> pending;
    for (int i = 0; i < Image.FrameList().ItemCount(); ++i) {
        TGIFSubImage& frame = Image.FrameList().Frame(i);
        for (int e = 0; e < frame.FrameExtensions().ItemCount(); ++e)
            AppendBlock(frame.FrameExtensions().Extension(e), pending);
        if (frame.IsEmptyFrame())
            continue;
        WrittenFrame& out = written.Frames.emplace_back();
        out.Left = frame.Left();
        out.Top = frame.Top();
        out.Width = frame.Width();
        out.Height = frame.Height();
        out.Interlaced = frame.InterlaceFlag() && frame.LocalTable().EntryCount() == 0;
        out.LocalColors = PaddedTable(frame.LocalTable());
        out.Pixels.assign(frame.PixelData(), frame.PixelData() + frame.PixelDataSize());
        out.Extensions = std::move(pending);
        pending.clear();
    }
    written.TrailingExtensions = std::move(pending);
    return written;
}

WrittenImage Describe(const GiflibImage& Gif) {
    WrittenImage written;
    written.Width = Gif.Width;
    written.Height = Gif.Height;
    written.ColorResolution = Gif.ColorResolution;
    written.BackgroundIndex = Gif.BackgroundIndex;
    written.AspectByte = Gif.AspectByte;
    written.GlobalColors = Gif.GlobalColors;
    for (const GiflibFrame& frame : Gif.Frames)
        written.Frames.push_back({frame.Left, frame.Top, frame.Width, frame.Height,
                                  frame.Interlaced, frame.LocalColors, frame.Pixels,
                                  frame.Extensions});
    written.TrailingExtensions = Gif.TrailingExtensions;
    return written;
}

void ExpectSameBlocks(const std::vector<GiflibExtension>& Expected,
                      const std::vector<GiflibExtension>& Actual) {
    ASSERT_EQ(Actual.size(), Expected.size());
    for (size_t i = 0; i < Expected.size(); ++i) {
        SCOPED_TRACE("extension " + std::to_string(i));
        EXPECT_EQ(Actual[i].Label, Expected[i].Label);
        EXPECT_EQ(Actual[i].SubBlocks, Expected[i].SubBlocks);
    }
}

void ExpectSame(const WrittenImage& Expected, const WrittenImage& Actual) {
    EXPECT_EQ(Actual.Width, Expected.Width);
    EXPECT_EQ(Actual.Height, Expected.Height);
    EXPECT_EQ(Actual.ColorResolution, Expected.ColorResolution);
    EXPECT_EQ(Actual.BackgroundIndex, Expected.BackgroundIndex);
    EXPECT_EQ(Actual.AspectByte, Expected.AspectByte);
    EXPECT_EQ(Actual.GlobalColors, Expected.GlobalColors);
    {
        SCOPED_TRACE("after the last image");
        ExpectSameBlocks(Expected.TrailingExtensions, Actual.TrailingExtensions);
    }
    ASSERT_EQ(Actual.Frames.size(), Expected.Frames.size());
    for (size_t i = 0; i < Expected.Frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const WrittenFrame& expected = Expected.Frames[i];
        const WrittenFrame& actual = Actual.Frames[i];
        EXPECT_EQ(actual.Left, expected.Left);
        EXPECT_EQ(actual.Top, expected.Top);
        EXPECT_EQ(actual.Width, expected.Width);
        EXPECT_EQ(actual.Height, expected.Height);
        EXPECT_EQ(actual.Interlaced, expected.Interlaced);
        EXPECT_EQ(actual.LocalColors, expected.LocalColors);
        ExpectSameBlocks(expected.Extensions, actual.Extensions);
        ASSERT_EQ(actual.Pixels.size(), expected.Pixels.size());
        const auto difference =
            std::mismatch(expected.Pixels.begin(), expected.Pixels.end(), actual.Pixels.begin());
        EXPECT_TRUE(difference.first == expected.Pixels.end())
            << "first different pixel at " << (difference.first - expected.Pixels.begin());
    }
}

using RoundTripParam = std::tuple<std::string, int>;

std::string TestName(const testing::TestParamInfo<RoundTripParam>& Info) {
    return CorpusTestName(std::get<0>(Info.param)) +
           (std::get<1>(Info.param) == 1 ? "_RLE" : "_LZW");
}

class CorpusRoundTrip : public testing::TestWithParam<RoundTripParam> {};

} // namespace

TEST_P(CorpusRoundTrip, GiflibAndOurReaderFindWhatTheModelHeld) {
    const auto& [file, compression] = GetParam();
    if (file.empty())
        GTEST_SKIP() << "no .gif files found under " << PELO_CORPUS_DIR
                     << "; put the shared corpus there to run these tests";

    TGIFImage image;
    try {
        image.LoadFromFile(CorpusPath(file));
    } catch (const Exception& error) {
        GTEST_SKIP() << "our reader refuses it (" << error.Message() << "): nothing to write";
    }
    image.SetCompressionKind(static_cast<uint8_t>(compression));

    TMemoryStream stream;
    if (HoldsIndexOutsideItsTable(image)) {
        try {
            image.SaveToStream(stream);
            FAIL() << "a pixel index outside its table was written";
        } catch (const GIFException& error) {
            EXPECT_EQ(error.Message(), "Color not in color table");
        }
        return;
    }
    image.SaveToStream(stream);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    const WrittenImage expected = Describe(image);

    {
        SCOPED_TRACE("giflib");
        const GiflibImage theirs = ReadWithGiflib(bytes);
        ASSERT_EQ(theirs.Error, "");
        ExpectSame(expected, Describe(theirs));
    }
    {
        SCOPED_TRACE("our reader");
        TGIFImage again;
        std::string warnings;
        again.OnModelWarning = [&warnings](TObject*, TGIFReportLevel, const std::string& Message) {
            warnings += Message + "; ";
        };
        TConstMemoryStream input(bytes);
        again.LoadFromStream(input);
        EXPECT_EQ(warnings, "");
        EXPECT_EQ(input.Position(), input.Size()) << "the trailer ends the file";
        EXPECT_EQ(again.Revision(), image.Revision());
        EXPECT_EQ(again.FileHeader().ScreenRecord().Packed,
                  image.FileHeader().ScreenRecord().Packed);
        ExpectSame(expected, Describe(again));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip,
                         testing::Combine(testing::ValuesIn(CorpusFiles()), testing::Values(0, 1)),
                         TestName);
