// pelo-gif recode, run as a program: the file it writes with each encoder shows giflib the same
// frames as the file it read, an optimised file shows the same pictures, and a file it cannot
// load is refused with the reader's message.
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/corpus/corpus_files.h"
#include "tests/support/gif_builder.h"
#include "tests/support/giflib_view.h"
#include "tests/tools/pelo_gif_run.h"

namespace {

// What the first FrameCount frames of a GIF show, frame after frame, as colours (0x00RRGGBB) on a
// Width x Height screen: each frame laid through its transparent index onto what the previous
// frames left, then disposed of (2: its area cleared to Nothing, 3: the picture before it
// restored). Pictures equal to the one before are left out, so that a frame that changes nothing
// does not count.
constexpr uint32_t Nothing = 0xFF000000;

std::vector<std::vector<uint32_t>> ShownPictures(const GiflibImage& Gif, int Width, int Height,
                                                 size_t FrameCount) {
    std::vector<uint32_t> screen(static_cast<size_t>(Width) * Height, Nothing);
    std::vector<std::vector<uint32_t>> shown;
    for (size_t f = 0; f < std::min(FrameCount, Gif.Frames.size()); ++f) {
        const GiflibFrame& frame = Gif.Frames[f];
        const std::vector<uint8_t>& table =
            frame.LocalColors.empty() ? Gif.GlobalColors : frame.LocalColors;
        const std::vector<uint32_t> before = screen;
        const int right = std::min(frame.Left + frame.Width, Width);
        const int bottom = std::min(frame.Top + frame.Height, Height);
        for (int y = frame.Top; y < bottom; ++y)
            for (int x = frame.Left; x < right; ++x) {
                const int index = frame.Pixels[static_cast<size_t>(y - frame.Top) * frame.Width +
                                               (x - frame.Left)];
                if (index == frame.TransparentIndex)
                    continue;
                const size_t entry = static_cast<size_t>(index) * 3;
                // An index past the table shows as its own value, in both files alike.
                const uint32_t color =
                    entry + 2 < table.size()
                        ? static_cast<uint32_t>(table[entry] << 16 | table[entry + 1] << 8 |
                                                table[entry + 2])
                        : 0xFE000000 | static_cast<uint32_t>(index);
                screen[static_cast<size_t>(y) * Width + x] = color;
            }
        if (shown.empty() || shown.back() != screen)
            shown.push_back(screen);
        if (frame.Disposal == 2) {
            for (int y = frame.Top; y < bottom; ++y)
                for (int x = frame.Left; x < right; ++x)
                    screen[static_cast<size_t>(y) * Width + x] = Nothing;
        } else if (frame.Disposal == 3) {
            screen = before;
        }
    }
    return shown;
}

// How many frames optimising keeps showing the same: up to and including the first frame whose
// disposal it may change. Such a frame restores the background or the previous picture and is
// followed by an opaque frame lying inside it (its disposal becomes 0), or restores the background
// while transparent (cropping shrinks the area it clears).
size_t FramesShownAlike(const GiflibImage& Gif) {
    for (size_t i = 0; i < Gif.Frames.size(); ++i) {
        const GiflibFrame& frame = Gif.Frames[i];
        if (frame.Disposal == 2 && frame.TransparentIndex >= 0)
            return i + 1;
        if ((frame.Disposal == 2 || frame.Disposal == 3) && i + 1 < Gif.Frames.size()) {
            const GiflibFrame& next = Gif.Frames[i + 1];
            if (next.TransparentIndex < 0 && next.Left >= frame.Left && next.Top >= frame.Top &&
                next.Left + next.Width <= frame.Left + frame.Width &&
                next.Top + next.Height <= frame.Top + frame.Height)
                return i + 1;
        }
    }
    return Gif.Frames.size();
}

} // namespace

TEST(RecodeCommand, BothEncodersWriteWhatGiflibReadsAsTheSameFrames) {
    // Two frames: one on the global table, one interlaced with a local table and a comment.
    std::vector<uint8_t> first(40 * 12);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<uint8_t>((i / 7) % 4);
    std::vector<uint8_t> second(9 * 5);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<uint8_t>(i % 16);
    GifBuilder gif;
    gif.Signature().Screen(40, 12, 2).Image(0, 0, 40, 12, first);
    gif.Comment("second").Descriptor(3, 4, 9, 5, 0xC3).ColorTable(16).ImageData(second, 4);
    gif.Trailer();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString input = folder.filePath("in.gif");
    ASSERT_TRUE(WriteBytes(input, gif.Bytes()));
    const GiflibImage original = ReadWithGiflib(input.toStdString());
    ASSERT_EQ(original.Error, "");
    ASSERT_EQ(original.Frames.size(), 2u);

    for (const bool runLength : {false, true}) {
        SCOPED_TRACE(runLength ? "--rle" : "LZW");
        const QString output = folder.filePath(runLength ? "rle.gif" : "lzw.gif");
        const ProgramRun run = RunPeloGif(runLength ? QStringList{"recode", "--rle", input, output}
                                                    : QStringList{"recode", input, output});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, "");
        const GiflibImage written = ReadWithGiflib(output.toStdString());
        ASSERT_EQ(written.Error, "");
        EXPECT_EQ(written.Width, 40);
        EXPECT_EQ(written.Height, 12);
        EXPECT_EQ(written.GlobalColors, original.GlobalColors);
        ASSERT_EQ(written.Frames.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const GiflibFrame& ours = written.Frames[i];
            const GiflibFrame& theirs = original.Frames[i];
            EXPECT_EQ(ours.Left, theirs.Left);
            EXPECT_EQ(ours.Top, theirs.Top);
            EXPECT_EQ(ours.Width, theirs.Width);
            EXPECT_EQ(ours.Height, theirs.Height);
            EXPECT_EQ(ours.LocalColors, theirs.LocalColors);
            EXPECT_EQ(ours.Pixels, theirs.Pixels);
            EXPECT_EQ(ours.Extensions.size(), theirs.Extensions.size());
        }
        // A frame with a local table is written row by row.
        EXPECT_FALSE(written.Frames[1].Interlaced);
    }
}

TEST(RecodeCommand, InputThatFailsToLoadExitsWithOneAndTheReadersMessage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString input = folder.filePath("not-a-gif.gif");
    const QString output = folder.filePath("out.gif");
    ASSERT_TRUE(WriteBytes(input, {'P', 'N', 'G', ' ', 'n', 'o', 't', ' ', 'G', 'I', 'F', '!'}));
    for (const QStringList& options : {QStringList{}, QStringList{"--rle"}}) {
        SCOPED_TRACE(options.join(" ").toStdString());
        const ProgramRun run =
            RunPeloGif(QStringList{"recode"} + options + QStringList{input, output});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, input.toUtf8() + ": Invalid GIF signature\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

TEST(RecodeCommand, OptimizedCorpusFilesShowTheSamePictures) {
    const std::vector<std::string> files = CorpusFiles();
    if (files.front().empty())
        GTEST_SKIP() << "no corpus at " << PELO_CORPUS_DIR;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plain = folder.filePath("plain.gif");
    const QString optimized = folder.filePath("optimized.gif");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const QString input = QString::fromStdString(CorpusPath(file));
        // Against the same file written without --optimize: the reader's own repairs (a screen
        // widened to hold its frames) are not what is checked here.
        ASSERT_EQ(RunPeloGif({"recode", input, plain}).ExitCode, 0);
        const ProgramRun run = RunPeloGif({"recode", "--optimize", input, optimized});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const GiflibImage before = ReadWithGiflib(plain.toStdString());
        const GiflibImage after = ReadWithGiflib(optimized.toStdString());
        ASSERT_EQ(after.Error, "");
        // Cropping a frame that reaches past the screen widens the screen to hold it; the
        // screen of the file before optimising is what is compared.
        EXPECT_GE(after.Width, before.Width);
        EXPECT_GE(after.Height, before.Height);
        const size_t alike = FramesShownAlike(before);
        EXPECT_EQ(ShownPictures(after, before.Width, before.Height, alike),
                  ShownPictures(before, before.Width, before.Height, alike));
    }
}
