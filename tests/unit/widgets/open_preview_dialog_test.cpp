// The open dialog: the window's filter as Qt's name filters, and the preview pane showing,
// animating and letting go of the selected picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "gif/gif_defaults.h"
#include "tests/support/gif_builder.h"
#include "widgets/open_preview_dialog.h"

namespace {

// Spins the Qt event loop for at least Ms milliseconds, in slices of at most 10 ms, so the
// dialog's queued signals and the preview's timers run before the test checks their effect.
void Wait(int Ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < Ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test goes on.
void WriteFile(const QString& Path, const std::vector<uint8_t>& Bytes) {
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<qint64>(Bytes.size()));
}

TEST(OpenPreviewDialog, WindowFilterBecomesQtNameFilters) {
    const QString filter = QStringLiteral(
        "All known images (*.gif; *.jpg; *.bmp)|*.gif; *.jpg; *.bmp|Animated Gif (*.gif)|*.gif|"
        "Jpeg (*.jpg)|*.jpg|Broken|");
    // The test expects the semicolons inside a description to become spaces and the last pair,
    // "Broken" with an empty pattern, to give no name filter at all.
    EXPECT_EQ(TOpenPreviewDialog::NameFiltersFrom(filter),
              QStringList({"All known images (*.gif *.jpg *.bmp)", "Animated Gif (*.gif)",
                           "Jpeg (*.jpg)"}));

    TOpenPreviewDialog dialog(nullptr, false);
    dialog.SetFilterText(filter);
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("All known images (*.gif *.jpg *.bmp)"));
    // The expected suffix is the extension of the first pattern of the first filter, the one
    // selected.
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("gif"));
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    // Built with false as its second argument, the dialog has no preview pane.
    EXPECT_FALSE(dialog.HasPreview());
}

TEST(OpenPreviewDialog, PaneShowsTheSelectedPictureUntilReleased) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GifBuilder gif;
    // The animation has a loop block and two frames covering the whole 4 by 2 screen, one of
    // colour index 1 and one of index 2, eight pixels each.
    gif.Signature().Screen(4, 2, 2);
    gif.Application("NETSCAPE2.0", {{1, 0, 0}});
    gif.GraphicControl(0, 3, 0).Image(0, 0, 4, 2, std::vector<uint8_t>(8, 1));
    gif.GraphicControl(0, 3, 0).Image(0, 0, 4, 2, std::vector<uint8_t>(8, 2));
    const QString animation = folder.filePath(QStringLiteral("moving.gif"));
    WriteFile(animation, gif.Trailer().Bytes());
    const QString broken = folder.filePath(QStringLiteral("broken.gif"));
    // Only the signature and one byte, so the preview cannot load it.
    WriteFile(broken, {'G', 'I', 'F', '8', '9', 'a', 1});

    // DefaultDrawFlags is shared by every test: it is restored at the end, after the block has
    // destroyed the dialog.
    const TGIFDrawFlags saved = DefaultDrawFlags;
    DefaultDrawFlags |= dfAnimate; // as the window sets it while the dialog runs
    {
        TOpenPreviewDialog dialog(nullptr, true);
        ASSERT_TRUE(dialog.HasPreview());
        dialog.setDirectory(folder.path());
        dialog.show();
        // As the file list reports the item the user moves to.
        emit dialog.currentChanged(animation);
        Wait(300);
        EXPECT_EQ(dialog.PreviewFileName(), animation);

        emit dialog.currentChanged(broken);
        Wait(100);
        // A picture that fails to load leaves the pane with no file name, not the previous one.
        EXPECT_EQ(dialog.PreviewFileName(), QString());

        emit dialog.currentChanged(animation);
        Wait(300);
        EXPECT_EQ(dialog.PreviewFileName(), animation);
        dialog.reject(); // closing lets the picture go, ending its animation
        EXPECT_EQ(dialog.PreviewFileName(), QString());
        // Rejecting the dialog leaves no chosen file.
        EXPECT_EQ(dialog.FileName(), QString());
    }
    DefaultDrawFlags = saved;
}

} // namespace
