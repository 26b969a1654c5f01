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

namespace {

// A 26-byte GIF whose optimised form was once 1017 bytes: the reader repairs its screen and
// gives it a colour table, which the plain writer then writes.
const std::vector<uint8_t> GrowsWhenOptimized = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x06, 0x00, 0x80, 0xff, 0x01, 0x81, 0xfe,
    0x2c, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x01, 0x02, 0x00};

} // namespace

TEST(RecodeCommand, OptimizingNeverWritesALargerFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString grows = folder.filePath("grows.gif");
    ASSERT_TRUE(WriteBytes(grows, GrowsWhenOptimized));
    QStringList inputs{grows};
    for (const std::string& file : CorpusFiles())
        if (!file.empty())
            inputs << QString::fromStdString(CorpusPath(file));
    const QString plain = folder.filePath("plain.gif");
    const QString optimized = folder.filePath("optimized.gif");
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        ASSERT_EQ(RunPeloGif({"recode", "--optimize", input, optimized}).ExitCode, 0);
        EXPECT_LE(ReadBytes(optimized).size(), ReadBytes(input).size());
        // With another encoder asked for, the measure is the same file written unoptimised.
        ASSERT_EQ(RunPeloGif({"recode", "--rle", input, plain}).ExitCode, 0);
        ASSERT_EQ(RunPeloGif({"recode", "--rle", "--optimize", input, optimized}).ExitCode, 0);
        EXPECT_LE(ReadBytes(optimized).size(), ReadBytes(plain).size());
    }
    // Where optimising saves nothing the input's own bytes are written, not a re-encoding.
    ASSERT_EQ(RunPeloGif({"recode", "--optimize", grows, optimized}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(optimized), ReadBytes(grows));
}

namespace {

// Four frames on a 2x1 screen with delays 3, 0, 65535 and 1 hundredths; the loop extension (7
// repeats) comes late, before the third frame.
std::vector<uint8_t> TimedAnimation() {
    GifBuilder gif;
    gif.Signature().Screen(2, 1, 2);
    const uint16_t delays[] = {3, 0, 65535, 1};
    for (int frame = 0; frame < 4; ++frame) {
        if (frame == 2)
            gif.Application("NETSCAPE2.0", {{1, 7, 0}});
        gif.GraphicControl(0x04, delays[frame], 0);
        gif.Image(0, 0, 2, 1,
                  {static_cast<uint8_t>(frame % 4), static_cast<uint8_t>((frame + 1) % 4)});
    }
    return gif.Trailer().Bytes();
}

int LoopExtensionsIn(const GiflibFrame& Frame) {
    return static_cast<int>(std::count_if(
        Frame.Extensions.begin(), Frame.Extensions.end(), [](const GiflibExtension& Extension) {
            return Extension.Label == 0xFF && !Extension.SubBlocks.empty() &&
                   std::string(Extension.SubBlocks[0].begin(), Extension.SubBlocks[0].end()) ==
                       "NETSCAPE2.0";
        }));
}

} // namespace

TEST(RecodeCommand, SpeedAndLoopRewriteTheTimingAndNothingElse) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString input = folder.filePath("timed.gif");
    const QString output = folder.filePath("out.gif");
    ASSERT_TRUE(WriteBytes(input, TimedAnimation()));
    const GiflibImage before = ReadWithGiflib(input.toStdString());
    ASSERT_EQ(before.Error, "");

    struct TCase {
        QStringList Options;
        std::vector<int> Delays;
        int LoopCount; // -1: no loop extension
    };
    const TCase cases[] = {
        {{}, {3, 0, 65535, 1}, 7},
        // A half rounds up; 0 stays "no delay"; a delay never falls to 0 or past 65535.
        {{"--speed", "200"}, {2, 0, 32768, 1}, 7},
        {{"--speed", "50", "--loop", "0"}, {6, 0, 65535, 2}, 0},
        {{"--speed", "1000", "--loop", "5"}, {1, 0, 6554, 1}, 5},
        {{"--loop", "none"}, {3, 0, 65535, 1}, -1},
        {{"--optimize", "--speed", "300", "--loop", "2"}, {1, 0, 21845, 1}, 2},
    };
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(testCase.Options.join(' ').toStdString());
        const ProgramRun run =
            RunPeloGif(QStringList{"recode"} + testCase.Options + QStringList{input, output});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const GiflibImage after = ReadWithGiflib(output.toStdString());
        ASSERT_EQ(after.Error, "");
        ASSERT_EQ(after.Frames.size(), before.Frames.size());
        std::vector<int> delays;
        for (const GiflibFrame& frame : after.Frames)
            delays.push_back(frame.Delay);
        EXPECT_EQ(delays, testCase.Delays);
        EXPECT_EQ(after.LoopCount, testCase.LoopCount);
        // One loop extension at most; one that --loop wrote goes with the first frame, where
        // every player looks.
        int loops = 0;
        for (const GiflibFrame& frame : after.Frames)
            loops += LoopExtensionsIn(frame);
        EXPECT_EQ(loops, testCase.LoopCount < 0 ? 0 : 1);
        if (testCase.LoopCount >= 0 && testCase.Options.contains("--loop")) {
            EXPECT_EQ(LoopExtensionsIn(after.Frames[0]), 1);
        }
        EXPECT_EQ(ShownPictures(after, 2, 1, 4), ShownPictures(before, 2, 1, 4));
    }
}

TEST(RecodeCommand, TimingOptionsRefuseValuesOutOfRange) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString input = folder.filePath("timed.gif");
    const QString output = folder.filePath("out.gif");
    ASSERT_TRUE(WriteBytes(input, TimedAnimation()));
    for (const QStringList& options :
         {QStringList{"--speed", "0"}, QStringList{"--speed", "fast"},
          QStringList{"--speed", "1001"}, QStringList{"--loop", "-1"},
          QStringList{"--loop", "65536"}, QStringList{"--loop", "forever"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const ProgramRun run =
            RunPeloGif(QStringList{"recode"} + options + QStringList{input, output});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.startsWith("pelo-gif recode: --")) << run.Err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}
