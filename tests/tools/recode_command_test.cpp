// pelo-gif recode, run as a program: the file it writes with each encoder shows giflib the same
// frames as the file it read, and a file it cannot load is refused with the reader's message.
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/gif_builder.h"
#include "tests/support/giflib_view.h"
#include "tests/tools/pelo_gif_run.h"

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
        EXPECT_EQ(run.Err, "Invalid GIF signature\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}
