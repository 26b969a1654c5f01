// pelo-gif reduce, run as a program: a PNG written here becomes a one-frame GIF that giflib reads,
// of the picture's size and close to its colours; wrong options and unreadable pictures are
// refused.
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/giflib_view.h"
#include "tests/tools/pelo_gif_run.h"

namespace {

// 16 splits evenly at 8, so each quarter is 8x8 pixels and every probe below falls wholly inside
// one quarter.
constexpr int Side = 16;
const QColor Red(200, 30, 30), Green(30, 200, 30), White(255, 255, 255), Black(0, 0, 0);

// Four flat quarters: red, green on top; white, black below.
QImage Quarters() {
    // Format_RGB32 has no alpha channel, so the saved PNG is fully opaque.
    QImage image(Side, Side, QImage::Format_RGB32);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            // The halves split at 8: for example (12, 4) is right and not bottom, so it is green.
            const bool right = x >= Side / 2;
            const bool bottom = y >= Side / 2;
            image.setPixelColor(x, y, bottom ? (right ? Black : White) : (right ? Green : Red));
        }
    return image;
}

// The colour giflib decodes at (X, Y) of the only frame, through its local or the global table.
QColor ColorAt(const GiflibImage& Gif, int X, int Y) {
    // at() throws instead of reading past the end; the tests assert a single frame before calling
    // this.
    const GiflibFrame& frame = Gif.Frames.at(0);
    const std::vector<uint8_t>& table =
        frame.LocalColors.empty() ? Gif.GlobalColors : frame.LocalColors;
    // Pixels are row-major in the frame's own width: (2, 13) on a width of 16 reads index 13 * 16
    // + 2 = 210.
    const size_t index = frame.Pixels.at(static_cast<size_t>(Y) * frame.Width + X);
    // An index with no table entry gives an invalid QColor, so a comparison with a real colour
    // fails.
    if (3 * index + 2 >= table.size())
        return {};
    return QColor(table[3 * index], table[3 * index + 1], table[3 * index + 2]);
}

// Takes the largest single-channel difference, so every channel must be within the tolerance:
// (200, 30, 30) against (204, 0, 51) is max(4, 30, 21) = 30.
int Distance(const QColor& A, const QColor& B) {
    return std::max({std::abs(A.red() - B.red()), std::abs(A.green() - B.green()),
                     std::abs(A.blue() - B.blue())});
}

// The set keeps each decoded colour once, so its size is the number of distinct colours across the
// whole frame.
std::set<std::tuple<int, int, int>> ColoursUsed(const GiflibImage& Gif) {
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < Gif.Frames.at(0).Height; ++y)
        for (int x = 0; x < Gif.Frames.at(0).Width; ++x) {
            const QColor colour = ColorAt(Gif, x, y);
            colours.insert({colour.red(), colour.green(), colour.blue()});
        }
    return colours;
}

class ReduceCommand : public testing::Test {
protected:
    // A failed ASSERT here stops the test before its body runs, so no test works on a missing PNG.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(Quarters().save(Input(), "PNG"));
    }
    QString Input() const { return folder_.filePath("in.png"); }
    QString Output() const { return folder_.filePath("out.gif"); }
    QString Path(const QString& Name) const { return folder_.filePath(Name); }

    // Runs reduce with Options from the PNG and reads the GIF it wrote.
    GiflibImage Reduce(const QStringList& Options) {
        // EXPECT rather than ASSERT: a failed run still returns what giflib reads, and the
        // caller's check of gif.Error stops the test.
        const ProgramRun run =
            RunPeloGif(QStringList{"reduce"} + Options + QStringList{Input(), Output()});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, "");
        return ReadWithGiflib(Output().toStdString());
    }

private:
    // Each test gets a fresh folder, which is removed with its files when the fixture is
    // destroyed.
    QTemporaryDir folder_;
};

} // namespace

TEST_F(ReduceCommand, WritesOneFrameOfThePicturesSizeCloseToItsColours) {
    struct Case {
        QStringList Options;
        int Tolerance; // per channel
    };
    const Case cases[] = {
        {{"--method", "octree", "--dither", "floydSteinberg"}, 4},
        {{"--method", "octree", "--bits", "3", "--rle"}, 4},
        {{}, 50}, // the 216-colour cube: level (c + 3) / 51, so up to a step of 51 below
    };
    // Each probe lies a few pixels inside its quarter, away from the edges at 8.
    const std::pair<QPoint, QColor> probes[] = {
        {{3, 3}, Red}, {{12, 4}, Green}, {{2, 13}, White}, {{14, 14}, Black}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.join(" ").toStdString());
        const GiflibImage gif = Reduce(c.Options);
        ASSERT_EQ(gif.Error, "");
        EXPECT_EQ(gif.Width, Side);
        EXPECT_EQ(gif.Height, Side);
        ASSERT_EQ(gif.Frames.size(), 1u);
        EXPECT_EQ(gif.Frames[0].Left, 0);
        EXPECT_EQ(gif.Frames[0].Top, 0);
        EXPECT_EQ(gif.Frames[0].Width, Side);
        EXPECT_EQ(gif.Frames[0].Height, Side);
        // Each probe gets its own message naming the point and both colours, so the failing
        // quarter shows in the output.
        for (const auto& [point, colour] : probes) {
            const QColor found = ColorAt(gif, point.x(), point.y());
            EXPECT_LE(Distance(found, colour), c.Tolerance)
                << "at " << point.x() << ", " << point.y() << ": " << found.name().toStdString()
                << " for " << colour.name().toStdString();
        }
    }
}

TEST_F(ReduceCommand, Gray256LeavesOnlyGreys) {
    const GiflibImage gif = Reduce({"--method", "gray256"});
    ASSERT_EQ(gif.Error, "");
    ASSERT_EQ(gif.Frames.size(), 1u);
    // Every decoded colour must have equal channels, not just the probed pixels.
    for (const auto& [red, green, blue] : ColoursUsed(gif)) {
        EXPECT_EQ(red, green);
        EXPECT_EQ(green, blue);
    }
    EXPECT_GE(ColoursUsed(gif).size(), 3u); // red, green and black are three greys
    EXPECT_EQ(ColorAt(gif, 2, 13), White);
    EXPECT_EQ(ColorAt(gif, 14, 14), Black);
}

TEST_F(ReduceCommand, MonoLeavesTwoColoursAtMost) {
    const GiflibImage gif = Reduce({"--method", "mono"});
    ASSERT_EQ(gif.Error, "");
    ASSERT_EQ(gif.Frames.size(), 1u);
    EXPECT_EQ(gif.Frames[0].Width, Side);
    EXPECT_EQ(gif.Frames[0].Height, Side);
    // Besides at most two colours, the white and black quarters must come through exactly.
    EXPECT_LE(ColoursUsed(gif).size(), 2u);
    EXPECT_EQ(ColorAt(gif, 2, 13), White);
    EXPECT_EQ(ColorAt(gif, 14, 14), Black);
}

TEST_F(ReduceCommand, UnknownOptionsAreAUsageError) {
    // Each set is refused as a usage error before any output file is made.
    const QStringList wrong[] = {
        {"--method", "gray16"}, {"--method"},    {"--dither", "random"},
        {"--bits", "9"},        {"--bits", "x"}, {"--colours", "4"},
    };
    for (const QStringList& options : wrong) {
        SCOPED_TRACE(options.join(" ").toStdString());
        const ProgramRun run =
            RunPeloGif(QStringList{"reduce"} + options + QStringList{Input(), Output()});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.startsWith("pelo-gif reduce: ")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains("usage: pelo-gif reduce")) << run.Err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Output()));
    }
    // A single path and no output path is also a usage error.
    EXPECT_EQ(RunPeloGif({"reduce", Input()}).ExitCode, 2);
}

TEST_F(ReduceCommand, FailuresExitWithOneAndTheirMessage) {
    // More colours than a table holds, kept without reduction.
    QImage many(300, 1, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x)
        many.setPixelColor(x, 0, QColor(x % 256, x / 256, 0));
    ASSERT_TRUE(many.save(Path("many.png"), "PNG"));
    // With --method none the colours are kept, so more than a table's 256 entries reach the
    // writer; exit status 1 marks a failure, not the usage error 2.
    ProgramRun run = RunPeloGif({"reduce", "--method", "none", Path("many.png"), Output()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, Path("many.png").toUtf8() + ": Color table overflow\n");

    ASSERT_TRUE(WriteBytes(Path("text.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}));
    // Text with a .png name must be refused by the picture reader, and no GIF may be left behind.
    run = RunPeloGif({"reduce", Path("text.png"), Output()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, Path("text.png").toUtf8() + ": is no picture Qt can read\n");
    EXPECT_FALSE(QFileInfo::exists(Output()));
}
