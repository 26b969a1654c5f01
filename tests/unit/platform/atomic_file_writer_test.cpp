#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/atomic_file_writer.h"

namespace {

class AtomicFileWriterTest : public testing::Test {
protected:
    QString Path(const QString& Name) const { return FDir.filePath(Name); }
    static QByteArray Read(const QString& Path) {
        QFile File(Path);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<missing>");
    }
    static mode_t Mode(const QString& Path) {
        struct stat Info {};
        return ::stat(QFile::encodeName(Path).constData(), &Info) == 0 ? Info.st_mode & 07777 : 0;
    }
    // Everything in the folder, hidden files included: a temporary left behind shows here.
    QStringList Entries() const {
        return QDir(FDir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir FDir;
};

QString SystemText(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

TEST_F(AtomicFileWriterTest, NewAndReplacedFilesGetTheirPermissionsAndLinksStay) {
    const mode_t OldMask = ::umask(027);
    EXPECT_FALSE(WriteFileAtomically(Path("new.ini"), "fresh"));
    ::umask(OldMask);
    EXPECT_EQ(Read(Path("new.ini")), "fresh");
    EXPECT_EQ(Mode(Path("new.ini")), 0640u);

    ASSERT_TRUE(QFile(Path("new.ini"))
                    .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    EXPECT_FALSE(WriteFileAtomically(Path("new.ini"), "second"));
    EXPECT_EQ(Read(Path("new.ini")), "second");
    EXPECT_EQ(Mode(Path("new.ini")), 0604u);

    // A link to a link: the file at the end is replaced, both links are kept.
    ASSERT_TRUE(QFile::link("new.ini", Path("link1")));
    ASSERT_TRUE(QFile::link("link1", Path("link2")));
    EXPECT_FALSE(WriteFileAtomically(Path("link2"), "through links"));
    EXPECT_TRUE(QFileInfo(Path("link1")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path("link2")).isSymLink());
    EXPECT_EQ(Read(Path("new.ini")), "through links");
    EXPECT_EQ(Mode(Path("new.ini")), 0604u);

    EXPECT_EQ(Entries(), (QStringList{"link1", "link2", "new.ini"}));
}

TEST_F(AtomicFileWriterTest, FailuresNameThePathAndTheReasonAndLeaveNothingBehind) {
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("loop2", Path("loop1")));
    ASSERT_TRUE(QFile::link("loop1", Path("loop2")));
    const QStringList Before = Entries();

    struct Case {
        QString Target;
        bool WriteSpecialFilesDirectly;
        QString Reason;
    };
    const Case Cases[] = {
        {Path("folder"), false, "is a folder"},
        {Path("missing/settings.ini"), false, SystemText(ENOENT)},
        // Refused at once, rather than waiting for a reader.
        {Path("fifo"), false, "is not a regular file"},
        {Path("loop1"), false, SystemText(ELOOP)},
        // A device is written in place, and its failure reported.
        {"/dev/full", true, SystemText(ENOSPC)},
        {"/dev/full", false, "is not a regular file"},
    };
    for (const Case& C : Cases) {
        TAtomicWriteOptions Options;
        Options.WriteSpecialFilesDirectly = C.WriteSpecialFilesDirectly;
        const std::optional<TFileWriteError> Error =
            WriteFileAtomically(C.Target, "content", Options);
        ASSERT_TRUE(Error) << C.Target.toStdString();
        EXPECT_EQ(Error->Message(), C.Target + ": " + C.Reason);
    }
    EXPECT_EQ(Entries(), Before);
    EXPECT_TRUE(QDir(Path("folder")).isEmpty());
    EXPECT_FALSE(QFile::exists(Path("missing")));
}

TEST_F(AtomicFileWriterTest, AnInterruptedWriteLeavesTheOldFileAndNoTemporary) {
    ASSERT_TRUE(QFile(Path("kept.ini")).open(QIODevice::WriteOnly));
    ASSERT_FALSE(WriteFileAtomically(Path("kept.ini"), "old"));

    struct TInterrupted {};
    TAtomicWriteOptions Options;
    bool Complete = false;
    Options.BeforeRename = [&] {
        // The temporary file is whole and synced by now, beside the target.
        const QStringList Hidden =
            QDir(FDir.path()).entryList({".kept.ini.*"}, QDir::Files | QDir::Hidden);
        Complete = Hidden.size() == 1 && Read(Path(Hidden.front())) == "new content";
        throw TInterrupted();
    };
    EXPECT_THROW(WriteFileAtomically(Path("kept.ini"), "new content", Options), TInterrupted);
    EXPECT_TRUE(Complete);
    EXPECT_EQ(Read(Path("kept.ini")), "old");
    EXPECT_EQ(Entries(), QStringList{"kept.ini"});
}

} // namespace
