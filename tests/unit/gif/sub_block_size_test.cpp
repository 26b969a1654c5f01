// GIF lets an encoder cut image data into sub-blocks of any size from 1 to 255 bytes; codes wider
// than a sub-block then span several. Every corpus file, its image data re-cut into sub-blocks of
// a few sizes, must decode to giflib's pixels, and the blocks after each image must still be found.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "platform/stream.h"
#include "tests/corpus/corpus_files.h"
#include "tests/support/giflib_view.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copies File with the image data of every frame re-cut into sub-blocks of Size bytes (the last
// one shorter); everything else is copied as it stands. The file must be well formed.
Bytes RecutImageData(const Bytes& File, size_t Size) {
    size_t at = 0;
    const auto need = [&](size_t Count) {
        if (at + Count > File.size())
            throw std::runtime_error("file ends inside a block");
    };
    const auto copyTable = [&](uint8_t Packed, Bytes& Out) {
        if (Packed & 0x80) {
            const size_t bytes = 3u << ((Packed & 7) + 1);
            need(bytes);
            Out.insert(Out.end(), File.begin() + at, File.begin() + at + bytes);
            at += bytes;
        }
    };
    // Reads the sub-blocks up to the terminator, joined.
    const auto joinSubBlocks = [&] {
        Bytes data;
        for (;;) {
            need(1);
            const size_t size = File[at++];
            if (size == 0)
                return data;
            need(size);
            data.insert(data.end(), File.begin() + at, File.begin() + at + size);
            at += size;
        }
    };

    need(13);
    Bytes out(File.begin(), File.begin() + 13);
    at = 13;
    copyTable(File[10], out);
    for (;;) {
        need(1);
        const uint8_t introducer = File[at++];
        out.push_back(introducer);
        if (introducer == 0x3B)
            return out;
        if (introducer == 0x21) {
            need(1);
            out.push_back(File[at++]);
            const size_t start = at;
            joinSubBlocks();
            out.insert(out.end(), File.begin() + start, File.begin() + at);
        } else if (introducer == 0x2C) {
            need(9);
            out.insert(out.end(), File.begin() + at, File.begin() + at + 9);
            const uint8_t packed = File[at + 8];
            at += 9;
            copyTable(packed, out);
            need(1);
            out.push_back(File[at++]); // minimum code size
            const Bytes data = joinSubBlocks();
            for (size_t offset = 0; offset < data.size(); offset += Size) {
                const size_t size = std::min(Size, data.size() - offset);
                out.push_back(static_cast<uint8_t>(size));
                out.insert(out.end(), data.begin() + offset, data.begin() + offset + size);
            }
            out.push_back(0);
        } else {
            throw std::runtime_error("unexpected block " + std::to_string(introducer));
        }
    }
}

class SubBlockSizeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SubBlockSizeTest, DecodesLikeGiflibWhateverTheSubBlockSize) {
    if (GetParam().empty())
        GTEST_SKIP() << "no corpus at " << PELO_CORPUS_DIR;
    const Bytes original = ReadFile(CorpusPath(GetParam()));
    ASSERT_FALSE(original.empty());

    for (const size_t size : {1, 2, 3, 254}) {
        SCOPED_TRACE("sub-blocks of " + std::to_string(size) + " bytes");
        const Bytes file = RecutImageData(original, size);
        const GiflibImage expected = ReadWithGiflib(file);
        ASSERT_EQ(expected.Error, "");

        std::vector<std::string> warnings;
        TGIFImage image;
        image.OnModelWarning = [&](TObject*, TGIFReportLevel, const std::string& Message) {
            warnings.push_back(Message);
        };
        TConstMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
        image.LoadFromStream(stream);
        EXPECT_EQ(warnings, std::vector<std::string>{});
        EXPECT_EQ(stream.Position(), static_cast<int64_t>(file.size())) << "the trailer is read";
        ASSERT_EQ(image.FrameList().ItemCount(), static_cast<int>(expected.Frames.size()));
        for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
            const TGIFSubImage& frame = image.FrameList().Frame(i);
            const Bytes& pixels = expected.Frames[static_cast<size_t>(i)].Pixels;
            ASSERT_EQ(static_cast<size_t>(frame.Width()) * frame.Height(), pixels.size());
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), frame.PixelData()))
                << "frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, SubBlockSizeTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& Info) { return CorpusTestName(Info.param); });

} // namespace
