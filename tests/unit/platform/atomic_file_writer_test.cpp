#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST_F(AtomicFileWriterTest, LinksAreFollowedOrReplacedAsAsked) {
    struct Case {
        const char* Name;
        TSymbolicLinkPolicy Links;
        bool TargetExists;
        bool Succeeds;
        bool LinkStays;
        const char* Target; // the target's content afterwards
    };
    const Case Cases[] = {
        {"follow", TSymbolicLinkPolicy::Follow, true, true, true, "new"},
        {"follow to nothing", TSymbolicLinkPolicy::Follow, false, true, true, "new"},
        {"follow to a file", TSymbolicLinkPolicy::FollowToExistingFile, true, true, true, "new"},
        {"follow to nothing refused", TSymbolicLinkPolicy::FollowToExistingFile, false, false, true,
         "<missing>"},
        {"replace", TSymbolicLinkPolicy::Replace, true, true, false, "old"},
        {"replace a link to nothing", TSymbolicLinkPolicy::Replace, false, true, false,
         "<missing>"},
    };
    for (const Case& C : Cases) {
        QFile::remove(Path("target"));
        QFile::remove(Path("link"));
        if (C.TargetExists) {
            ASSERT_FALSE(WriteFileAtomically(Path("target"), "old"));
        }
        ASSERT_TRUE(QFile::link(Path("target"), Path("link")));
        TAtomicWriteOptions Options;
        Options.SymbolicLinks = C.Links;
        const std::optional<TFileWriteError> Error =
            WriteFileAtomically(Path("link"), "new", Options);
        EXPECT_EQ(!Error, C.Succeeds) << C.Name;
        EXPECT_EQ(QFileInfo(Path("link")).isSymLink(), C.LinkStays) << C.Name;
        EXPECT_EQ(Read(Path("target")), C.Target) << C.Name;
        if (!C.LinkStays) {
            EXPECT_EQ(Read(Path("link")), "new") << C.Name;
        }
    }
    EXPECT_EQ(Entries(), (QStringList{"link"}));
}

// The id of a process that has ended.
pid_t EndedProcess() {
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(0);
    ::waitpid(Child, nullptr, 0);
    return Child;
}

TEST_F(AtomicFileWriterTest, StaleTemporariesOfOurOwnAreRemovedAndNothingElse) {
    const QString Own = QString::number(::getpid());
    const QString Ended = QString::number(EndedProcess());
    ASSERT_TRUE(QFile(Path("pelo.ini")).open(QIODevice::WriteOnly));
    struct Case {
        QString Name;
        bool Old; // last written two minutes ago
        bool Removed;
    };
    const Case Cases[] = {
        {".pelo.ini." + Ended + ".Ab3dEf7h", false, true}, // its writer is gone
        {".pelo.ini." + Own + ".Ab3dEf7h", false, false},  // its writer is at work
        {".pelo.ini." + Own + ".Zz9yXx8w", true, true},    // no write takes this long
        {".pelo.ini.Ab3dEf7h", false, false},              // no writer to ask: too young to tell
        {".pelo.ini.Zz9yXx8w", true, true},
        {".pelo.ini.bak", true, false},
        {".pelo.ini." + Ended + ".short", true, false},
        {".pelo.ini." + Ended + ".Ab3dEf7h.x", true, false},
        {".other.ini." + Ended + ".Ab3dEf7h", true, false},
        {"pelo.ini." + Ended + ".Ab3dEf7h", true, false},
    };
    const time_t TwoMinutesAgo = std::time(nullptr) - 120;
    for (const Case& C : Cases) {
        ASSERT_TRUE(QFile(Path(C.Name)).open(QIODevice::WriteOnly));
        if (C.Old) {
            const struct timeval Times[2] = {{TwoMinutesAgo, 0}, {TwoMinutesAgo, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(Path(C.Name)).constData(), Times), 0);
        }
    }
    // A link and a folder named like a temporary are not files of ours.
    ASSERT_TRUE(QFile::link(Path("pelo.ini"), Path(".pelo.ini." + Ended + ".LinkLink")));
    ASSERT_TRUE(QDir(FDir.path()).mkdir(".pelo.ini." + Ended + ".Folder12"));

    int Expected = 0;
    for (const Case& C : Cases)
        Expected += C.Removed ? 1 : 0;
    EXPECT_EQ(RemoveStaleTemporaries(Path("pelo.ini")), Expected);
    for (const Case& C : Cases)
        EXPECT_EQ(QFileInfo::exists(Path(C.Name)), !C.Removed) << C.Name.toStdString();
    EXPECT_TRUE(QFileInfo(Path(".pelo.ini." + Ended + ".LinkLink")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path(".pelo.ini." + Ended + ".Folder12")).isDir());
}

} // namespace
