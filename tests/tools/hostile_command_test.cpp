// pelo-gif render and frames, run as programs on files of hostile shapes: a picture the size of a
// 65535 x 65535 screen is refused with a message instead of taking 16 GiB, and frames far outside
// the screen leave it clear.
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/hostile_gifs.h"
#include "tests/tools/pelo_gif_run.h"

TEST(HostileCommands, HugeScreensFailCleanlyAndFarFramesDrawNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString huge = folder.filePath("huge.gif");
    const QString animated = folder.filePath("animated.gif");
    const QString outside = folder.filePath("outside.gif");
    ASSERT_TRUE(WriteBytes(huge, hostile::HugeScreen()));
    ASSERT_TRUE(WriteBytes(animated, hostile::HugeScreen(3)));
    ASSERT_TRUE(WriteBytes(outside, hostile::FramesFarOutside()));

    struct Case {
        QStringList Arguments;
        int ExitCode;
        QByteArray Error;
    };
    const Case cases[] = {
        {{"render", huge, folder.filePath("huge.png")},
         1,
         huge.toUtf8() + ": Out of system resources\n"},
        {{"frames", animated, folder.filePath("frames")},
         1,
         animated.toUtf8() + ": Out of system resources\n"},
        {{"render", "--frame", "3", outside, folder.filePath("outside.png")}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const ProgramRun run = RunPeloGif(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Err, c.Error);
    }

    // The frame reaching past 65535 does not wrap into the screen: every pixel stays clear.
    const QImage picture(folder.filePath("outside.png"));
    ASSERT_EQ(picture.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(qAlpha(picture.pixel(x, y)), 0) << x << ", " << y;
}
