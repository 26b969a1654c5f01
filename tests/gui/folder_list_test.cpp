// The folder list against real folders: the order a file manager shows, the files it leaves out,
// its ends, a file that vanished, and a folder that changes on disk.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "viewer/folder_list.h"

namespace {

const QStringList Extensions = {"gif", "jpg", "jpeg", "bmp"};

bool Touch(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::WriteOnly);
}

// Points List at File and waits until the folder has been read.
bool ReadFolder(TFolderList& List, const QString& File) {
    QSignalSpy changed(&List, &TFolderList::Changed);
    List.SetCurrent(File);
    return changed.wait(5000) && List.Ready();
}

QStringList Names(const QStringList& Paths) {
    QStringList names;
    for (const QString& path : Paths)
        names << QFileInfo(path).fileName();
    return names;
}

class FolderListTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        for (const char* name :
             {"img10.gif", "img2.gif", "Img1.gif", "b.GIF", "a.jpeg", "\xC3\xA9mile.gif", "fig.bmp",
              "zeta.png", "notes.txt", ".hidden.gif", "noextension"})
            ASSERT_TRUE(Touch(Path(QString::fromUtf8(name))));
        ASSERT_TRUE(QDir(folder_.path()).mkdir("folder.gif"));
        ASSERT_EQ(mkfifo(Path("pipe.gif").toLocal8Bit().constData(), 0600), 0);
    }
    QString Path(const QString& Name) const { return folder_.filePath(Name); }

    QTemporaryDir folder_;
};

TEST_F(FolderListTest, ListsThePicturesInNaturalOrder) {
    TFolderList list(Extensions, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(ReadFolder(list, Path("img2.gif")));
    // Numbers by value, case ignored, the accented letter beside its base letter; hidden files,
    // other kinds, folders and pipes left out.
    EXPECT_EQ(Names(list.Files()),
              (QStringList{"a.jpeg", "b.GIF", QString::fromUtf8("\xC3\xA9mile.gif"), "fig.bmp",
                           "Img1.gif", "img2.gif", "img10.gif"}));
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(list.Position(), 6);
}

TEST_F(FolderListTest, StepsStopAtEitherEndAndPassAVanishedFile) {
    TFolderList list(Extensions, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(ReadFolder(list, Path("img2.gif")));
    struct TStep {
        const char* From;
        const char* After;  // "" at the end
        const char* Before; // "" at the start
    };
    const TStep steps[] = {
        {"a.jpeg", "b.GIF", ""},
        {"fig.bmp", "Img1.gif", "\xC3\xA9mile.gif"},
        {"img2.gif", "img10.gif", "Img1.gif"},
        {"img10.gif", "", "img2.gif"},
        // Not in the list: a hidden file and a name that was never there keep their place.
        {".hidden.gif", "a.jpeg", ""},
        {"img3.gif", "img10.gif", "img2.gif"},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.From);
        const QString from = Path(QString::fromUtf8(step.From));
        const QString after = *step.After ? Path(QString::fromUtf8(step.After)) : QString();
        const QString before = *step.Before ? Path(QString::fromUtf8(step.Before)) : QString();
        EXPECT_EQ(list.After(from), after);
        EXPECT_EQ(list.Before(from), before);
    }
    EXPECT_EQ(list.First(), Path("a.jpeg"));
    EXPECT_EQ(list.Last(), Path("img10.gif"));

    // The current file is removed: it has no place number, and its neighbours stay its
    // neighbours.
    list.Remove(Path("img2.gif"));
    EXPECT_EQ(list.Position(), 0);
    EXPECT_EQ(list.After(Path("img2.gif")), Path("img10.gif"));
    EXPECT_EQ(list.Before(Path("img2.gif")), Path("Img1.gif"));
    EXPECT_EQ(list.Count(), 6);
}

TEST_F(FolderListTest, FollowsTheFolderAsItChanges) {
    TFolderList list(Extensions, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(ReadFolder(list, Path("img2.gif")));
    QSignalSpy changed(&list, &TFolderList::Changed);
    ASSERT_TRUE(Touch(Path("img3.gif")));
    ASSERT_TRUE(QFile::remove(Path("a.jpeg")));
    ASSERT_TRUE(QFile::rename(Path("b.GIF"), Path("c.gif")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Files().contains(Path("img3.gif")); }, 5000));
    EXPECT_EQ(Names(list.Files()),
              (QStringList{"c.gif", QString::fromUtf8("\xC3\xA9mile.gif"), "fig.bmp", "Img1.gif",
                           "img2.gif", "img3.gif", "img10.gif"}));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(list.Position(), 5);
}

TEST_F(FolderListTest, AnotherFolderIsReadAnewAndALostFolderLeavesAnEmptyList) {
    TFolderList list(Extensions, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(ReadFolder(list, Path("img2.gif")));
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(Touch(other.filePath("only.gif")));
    ASSERT_TRUE(ReadFolder(list, other.filePath("only.gif")));
    EXPECT_EQ(list.Files(), QStringList{other.filePath("only.gif")});
    EXPECT_EQ(list.Position(), 1);
    EXPECT_EQ(list.After(other.filePath("only.gif")), QString());

    ASSERT_TRUE(ReadFolder(list, other.filePath("missing/gone.gif")));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Position(), 0);
    EXPECT_EQ(list.After(other.filePath("missing/gone.gif")), QString());
}

} // namespace
