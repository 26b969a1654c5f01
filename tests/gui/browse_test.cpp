// Browsing the picture's folder in the main window offscreen: the keys and mouse buttons of the
// four moves, the ends, the frame keys kept, a broken file and a vanished one in the list, a
// folder that changes, and the neighbours read ahead.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/picture.h"
#include "support/message_boxes.h"
#include "tests/gui/pixel_frames_gif.h"
#include "tests/gui/window_fixture.h"
#include "viewer/folder_list.h"
#include "viewer/main_window.h"
#include "viewer/neighbour_prefetch.h"
#include "viewer/picture_control.h"
#include "viewer/picture_load.h"
#include "viewer/preferences_access.h"
#include "widgets/tag_action.h"

namespace {

constexpr int WaitMs = 5000;

class BrowseTest : public TWindowFixture {
protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("pictures")));
    }

    QString Path(const QString& Name) const {
        return QDir(dir_.filePath(QStringLiteral("pictures"))).filePath(Name);
    }
    QString Write(const QString& Name, const QByteArray& Bytes) {
        QFile file(Path(Name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return Path(Name);
    }
    QString WriteJpeg(const QString& Name, int Width) {
        QImage image(Width, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(Path(Name), "JPG"));
        return Path(Name);
    }
    QString Log() const {
        QFile file(MsgLog().LogFileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Opens Name and waits until its folder has been read.
    void OpenAndRead(const QString& Name) {
        window_->OpenPicture(Path(Name));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->FolderList().Ready(); }, WaitMs));
    }
    QString Shown() const { return QFileInfo(window_->FileName()).fileName(); }
    void Key(const QKeySequence& Key) {
        const QKeyCombination combination = Key[0];
        QTest::keyClick(window_->PicturePreview(), combination.key(),
                        combination.keyboardModifiers());
    }
};

TEST_F(BrowseTest, KeysAndMouseButtonsMoveThroughTheFolderAndStopAtItsEnds) {
    Write(QStringLiteral("a1.gif"), MakeGif(2, 1, {{0, 0, 1}}));
    WriteJpeg(QStringLiteral("a2.jpg"), 40);
    Write(QStringLiteral("A10.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}, {0, 0, 3}}));
    Write(QStringLiteral("notes.txt"), "not a picture");
    OpenAndRead(QStringLiteral("a2.jpg"));
    EXPECT_EQ(window_->BrowsePositionText(), QStringLiteral("2 of 3"));

    // Each move from where the one before it left off; a move past an end stays.
    const struct {
        QKeySequence Key;
        const char* Shown;
        const char* Position;
    } moves[] = {
        {QKeySequence(Qt::Key_Right), "A10.gif", "3 of 3"},
        {QKeySequence(Qt::Key_Space), "A10.gif", "3 of 3"},
        {QKeySequence(Qt::Key_Left), "a2.jpg", "2 of 3"},
        {QKeySequence(Qt::Key_PageUp), "a1.gif", "1 of 3"},
        {QKeySequence(Qt::Key_Backspace), "a1.gif", "1 of 3"},
        {QKeySequence(Qt::Key_PageDown), "a2.jpg", "2 of 3"},
        {QKeySequence(Qt::Key_Space), "A10.gif", "3 of 3"},
        {QKeySequence(QStringLiteral("Ctrl+Home")), "a1.gif", "1 of 3"},
        {QKeySequence(QStringLiteral("Ctrl+End")), "A10.gif", "3 of 3"},
    };
    for (const auto& move : moves) {
        Key(move.Key);
        EXPECT_EQ(Shown(), QLatin1String(move.Shown)) << move.Key.toString().toStdString();
        EXPECT_EQ(window_->BrowsePositionText(), QLatin1String(move.Position));
    }
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();

    // On an animation the frame keys still step its frames.
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    for (const char* frameKey : {"End", "Ctrl+Left", "Home", "Ctrl+Right"})
        Key(QKeySequence(QLatin1String(frameKey)));
    EXPECT_EQ(Shown(), QStringLiteral("A10.gif"));
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("2:3"));

    // The mouse's back and forward buttons.
    const auto click = [&](Qt::MouseButton Button) {
        QTest::mouseClick(window_->PicturePreview(), Button);
    };
    click(Qt::BackButton);
    EXPECT_EQ(Shown(), QStringLiteral("a2.jpg"));
    click(Qt::ForwardButton);
    EXPECT_EQ(Shown(), QStringLiteral("A10.gif"));

    // In the comments panel the keys are the panel's.
    auto* comments = window_->findChild<QPlainTextEdit*>();
    ASSERT_NE(comments, nullptr);
    comments->setFocus();
    QTest::keyClick(comments, Qt::Key_Left);
    EXPECT_EQ(Shown(), QStringLiteral("A10.gif"));
}

TEST_F(BrowseTest, ABrokenFileSaysSoAndTheNextMoveGoesOnPastIt) {
    Write(QStringLiteral("1.gif"), MakeGif(2, 1, {{0, 0, 1}}));
    Write(QStringLiteral("2.gif"), QByteArray(300, 'x'));
    Write(QStringLiteral("3.gif"), MakeGif(3, 1, {{0, 0, 1}}));
    OpenAndRead(QStringLiteral("1.gif"));
    window_->actionNextPicture->trigger();
    EXPECT_EQ(window_->Kind(), pkEmpty);
    EXPECT_TRUE(Log().contains(QStringLiteral("Unknown image format"))) << Log().toStdString();
    EXPECT_EQ(window_->BrowsePositionText(), QStringLiteral("2 of 3"));
    window_->actionNextPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("3.gif"));
    window_->actionPreviousPicture->trigger();
    window_->actionPreviousPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("1.gif"));
}

TEST_F(BrowseTest, VanishedFilesAreSkippedWithoutABoxAndTheListFollowsTheFolder) {
    for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif"})
        Write(QLatin1String(name), MakeGif(2, 1, {{0, 0, 1}}));
    OpenAndRead(QStringLiteral("b.gif"));
    // Gone before the folder is read again: the moves find it missing themselves.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("c.gif"))));
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("a.gif"))));
    window_->actionNextPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("d.gif"));
    // The picture shown vanishes too: the move goes on from its place.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("d.gif"))));
    window_->actionPreviousPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("b.gif"));
    window_->actionFirstPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("b.gif"));
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();

    // A file added and one renamed: the list is read again.
    Write(QStringLiteral("e.gif"), MakeGif(2, 1, {{0, 0, 1}}));
    ASSERT_TRUE(QFile::rename(Path(QStringLiteral("b.gif")), Path(QStringLiteral("0.gif"))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window_->FolderList().Count() == 2 && window_->BrowsePositionText().isEmpty();
        },
        WaitMs));
    window_->actionNextPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("e.gif"));
    EXPECT_EQ(window_->BrowsePositionText(), QStringLiteral("2 of 2"));
    window_->actionPreviousPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("0.gif"));
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
}

TEST_F(BrowseTest, NeighboursAreReadAheadBoundedAndReadAgainWhenChanged) {
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"})
        WriteJpeg(QLatin1String(name), 40);
    OpenAndRead(QStringLiteral("2.jpg"));
    TNeighbourPrefetch& ahead = window_->Neighbours();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ahead.Held().size() == 2; }, WaitMs));
    EXPECT_EQ(ahead.Held(),
              (QStringList{Path(QStringLiteral("3.jpg")), Path(QStringLiteral("1.jpg"))}));

    // Moving on takes the next one and drops what is no longer a neighbour; never more than
    // two loads alive.
    window_->actionNextPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("3.jpg"));
    EXPECT_LE(ahead.AliveLoads(), TNeighbourPrefetch::MaxLoads);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ahead.Held() ==
                   QStringList{Path(QStringLiteral("4.jpg")), Path(QStringLiteral("2.jpg"))};
        },
        WaitMs));
    EXPECT_LE(ahead.AliveLoads(), TNeighbourPrefetch::MaxLoads);

    // A neighbour changed on disk after it was read ahead is read again.
    QTest::qWait(20);
    WriteJpeg(QStringLiteral("4.jpg"), 64);
    QFile(Path(QStringLiteral("4.jpg")))
        .setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    window_->actionNextPicture->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("4.jpg"));
    EXPECT_EQ(window_->PictureWidth(), 64);
}

TEST(NeighbourPrefetch, KeepsNoPictureLargerThanItsBound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Small files both; decoded, the large one exceeds the bound.
    const QString large = dir.filePath(QStringLiteral("large.jpg"));
    const QString small = dir.filePath(QStringLiteral("small.jpg"));
    for (const auto& [path, width] : {std::pair{large, 5000}, std::pair{small, 40}}) {
        QImage image(width, 4000, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(path, "JPG"));
    }
    TNeighbourPrefetch ahead;
    ahead.Keep({large, small});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ahead.Held() == QStringList{small} && ahead.AliveLoads() == 1; }, 20000));
    EXPECT_EQ(ahead.Take(large), nullptr);
    std::unique_ptr<TPictureLoad> load = ahead.Take(small);
    ASSERT_NE(load, nullptr);
    const TLoadedPicture loaded = load->TakeResult();
    ASSERT_NE(loaded.Picture, nullptr);
    EXPECT_LE(TNeighbourPrefetch::DecodedBytes(*loaded.Picture),
              TNeighbourPrefetch::MaxBytesPerPicture);
}

} // namespace
