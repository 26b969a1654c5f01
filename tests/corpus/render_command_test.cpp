// pelo-gif render against giflib: every pixel of the PNG must be the colour giflib decodes for
// that frame (alpha 255), or clear (alpha 0) where the frame is transparent or absent.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <gif_lib.h>

namespace {

// The test-suite GIFs inside the shared corpus; the tests skip when the files are absent.
const std::filesystem::path Corpus = PELO_CORPUS_DIR "/gif-test-suite/gifs";

// What giflib says the frame looks like on its logical screen.
QImage ExpectedFrame(const std::string& Path, int Index) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(Path.c_str(), &error);
    // A null image means giflib could not read the file or has no such frame; the caller asserts
    // on this.
    if (!gif || DGifSlurp(gif) != GIF_OK || Index >= gif->ImageCount) {
        if (gif)
            DGifCloseFile(gif, &error);
        return {};
    }
    QImage expected(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
    // Starts fully clear, so every pixel outside the frame keeps alpha 0. Only this one frame is
    // drawn, with no earlier frames beneath it.
    expected.fill(0);
    const SavedImage& frame = gif->SavedImages[Index];
    GraphicsControlBlock control{};
    // Defaults to no transparent index before the frame's control block is read; the call's return
    // value is ignored.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, Index, &control);
    // The frame's local colour table, else the global one.
    const ColorMapObject* map =
        frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            const int index = frame.RasterBits[y * d.Width + x];
            // Transparent pixels stay clear, and pixels beyond the logical screen are skipped, as
            // in the out-of-bounds case.
            if (index == control.TransparentColor || !expected.valid(d.Left + x, d.Top + y))
                continue;
            const GifColorType& c = map->Colors[index];
            expected.setPixel(d.Left + x, d.Top + y, qRgba(c.Red, c.Green, c.Blue, 255));
        }
    DGifCloseFile(gif, &error);
    return expected;
}

} // namespace

TEST(RenderCommand, FramesMatchWhatGiflibDecodes) {
    // Frame indexes picked for each file; the two animated cases check a later frame that uses
    // restore-previous disposal and one that lies out of bounds.
    const struct {
        const char* file;
        int frame;
    } cases[] = {{"static_transparent.gif", 0},
                 {"static_nontransparent.gif", 0},
                 {"animated_transparent_frame_restoreprev_loop.gif", 1},
                 {"animated_transparent_loop_frames_out_of_bounds.gif", 2}};
    // Only the first file is checked, and its absence stands for a missing corpus.
    if (!std::filesystem::exists(Corpus / cases[0].file))
        GTEST_SKIP() << "corpus not found at " << Corpus;
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (Corpus / c.file).string();
        // Every case writes the same file, so each case reads the output of its own run.
        const QString out = dir.filePath("frame.png");
        QProcess tool;
        tool.start(PELO_GIF_TOOL, {"render", "--frame", QString::number(c.frame),
                                   QString::fromStdString(path), out});
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

        const QImage expected = ExpectedFrame(path, c.frame);
        ASSERT_FALSE(expected.isNull());
        // Converted so that the pixels read below carry alpha the same way as those of the
        // expected image.
        const QImage rendered = QImage(out).convertToFormat(QImage::Format_ARGB32);
        // Both must be the size of the logical screen, since the expected image is built at that
        // size.
        ASSERT_EQ(rendered.size(), expected.size());
        int transparent = 0;
        int mismatches = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb want = expected.pixel(x, y);
                const QRgb got = rendered.pixel(x, y);
                transparent += qAlpha(want) == 0;
                // Clear pixels compare by alpha only: their colour carries no meaning.
                if (qAlpha(want) != qAlpha(got) || (qAlpha(want) != 0 && want != got))
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
        // This file must give some clear pixels, so the test really covers transparency.
        if (std::string(c.file) == "static_transparent.gif") {
            EXPECT_GT(transparent, 0);
        }
    }
}

// The test expects index 5 to be absent from this file: the tool must exit with 1 and write no
// PNG.
TEST(RenderCommand, RefusesAMissingFrame) {
    const std::filesystem::path file = Corpus / "static_transparent.gif";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "corpus not found at " << Corpus;
    QTemporaryDir dir;
    QProcess tool;
    tool.start(PELO_GIF_TOOL, {"render", "--frame", "5", QString::fromStdString(file.string()),
                               dir.filePath("none.png")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.png")));
}
