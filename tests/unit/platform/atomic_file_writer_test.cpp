/*
 * Unit tests for WriteFileAtomically and RemoveStaleTemporaries, each run inside a fresh
 * QTemporaryDir held by the fixture. Each test writes through the function and then inspects the
 * folder from outside with stat, QFileInfo and a full listing, so a changed mode, a replaced link
 * or a leftover temporary shows as a failed expectation. WriteFileAtomically returns an empty
 * optional on success and a TFileWriteError on failure, which is why success is checked with
 * EXPECT_FALSE. TAtomicWriteOptions selects how symbolic links are treated, whether special files
 * are written directly, and a BeforeRename hook that the interruption test uses to throw once the
 * temporary is complete.
 */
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
    // Names resolve inside the fixture's temporary folder, so each test starts from an empty
    // directory that QTemporaryDir deletes afterwards.
    QString Path(const QString& Name) const { return FDir.filePath(Name); }
    // An unopenable file reads as the text "<missing>", so an absent file can be compared in the
    // same expectation as real content.
    static QByteArray Read(const QString& Path) {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Keeps only the permission bits, special bits included, and drops the file-type bits; 0 means
    // stat failed, and because stat follows links a link reports its final target's mode.
    static mode_t Mode(const QString& Path) {
        struct stat info {};
        return ::stat(QFile::encodeName(Path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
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
    // The expected 0640 below is owner read-write, group read and nothing for others, which is
    // what a 027 mask leaves; the old mask is restored right after the write.
    const mode_t oldMask = ::umask(027);
    EXPECT_FALSE(WriteFileAtomically(Path("new.ini"), "fresh"));
    ::umask(oldMask);
    EXPECT_EQ(Read(Path("new.ini")), "fresh");
    EXPECT_EQ(Mode(Path("new.ini")), 0640u);

    // Sets 0604 by hand, so the next write must carry the existing file's mode over to the
    // replacement rather than derive it from the umask again.
    ASSERT_TRUE(QFile(Path("new.ini"))
                    .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    EXPECT_FALSE(WriteFileAtomically(Path("new.ini"), "second"));
    EXPECT_EQ(Read(Path("new.ini")), "second");
    EXPECT_EQ(Mode(Path("new.ini")), 0604u);

    // A link to a link: the file at the end is replaced, both links are kept.
    ASSERT_TRUE(QFile::link("new.ini", Path("link1")));
    // Link targets are relative and resolve inside the same folder, giving the chain link2 to
    // link1 to new.ini.
    ASSERT_TRUE(QFile::link("link1", Path("link2")));
    EXPECT_FALSE(WriteFileAtomically(Path("link2"), "through links"));
    EXPECT_TRUE(QFileInfo(Path("link1")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path("link2")).isSymLink());
    EXPECT_EQ(Read(Path("new.ini")), "through links");
    EXPECT_EQ(Mode(Path("new.ini")), 0604u);

    // The exact listing proves that none of the three writes left a temporary beside its target.
    EXPECT_EQ(Entries(), (QStringList{"link1", "link2", "new.ini"}));
}

TEST_F(AtomicFileWriterTest, FailuresNameThePathAndTheReasonAndLeaveNothingBehind) {
    // One target per failure kind: a folder, a FIFO, and two links that point at each other so
    // resolution loops.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("loop2", Path("loop1")));
    ASSERT_TRUE(QFile::link("loop1", Path("loop2")));
    // Snapshot of the folder before the failing writes; it must match afterwards, so a failed
    // write may neither create nor delete anything.
    const QStringList before = Entries();

    struct Case {
        QString Target;
        bool WriteSpecialFilesDirectly;
        QString Reason;
    };
    // Each message is the target path, a colon and a reason, either the writer's own wording or
    // strerror's text for the errno; /dev/full accepts an open but fails writes with ENOSPC, which
    // must surface when direct writes to special files are allowed.
    const Case cases[] = {
        {Path("folder"), false, "is a folder"},
        {Path("missing/settings.ini"), false, SystemText(ENOENT)},
        // Refused at once, rather than waiting for a reader.
        {Path("fifo"), false, "is not a regular file"},
        {Path("loop1"), false, SystemText(ELOOP)},
        // A device is written in place, and its failure reported.
        {"/dev/full", true, SystemText(ENOSPC)},
        {"/dev/full", false, "is not a regular file"},
    };
    for (const Case& c : cases) {
        TAtomicWriteOptions options;
        options.WriteSpecialFilesDirectly = c.WriteSpecialFilesDirectly;
        const std::optional<TFileWriteError> error =
            WriteFileAtomically(c.Target, "content", options);
        // ASSERT stops at the first case that unexpectedly succeeds, before error is dereferenced.
        ASSERT_TRUE(error) << c.Target.toStdString();
        EXPECT_EQ(error->Message(), c.Target + ": " + c.Reason);
    }
    // The folder target must remain empty and the missing parent must not be created, so a failed
    // write makes no directories on the way.
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(QDir(Path("folder")).isEmpty());
    EXPECT_FALSE(QFile::exists(Path("missing")));
}

TEST_F(AtomicFileWriterTest, AnInterruptedWriteLeavesTheOldFileAndNoTemporary) {
    // Creates an empty kept.ini, then writes "old" through the writer so a real file exists before
    // the interrupted attempt.
    ASSERT_TRUE(QFile(Path("kept.ini")).open(QIODevice::WriteOnly));
    ASSERT_FALSE(WriteFileAtomically(Path("kept.ini"), "old"));

    struct TInterrupted {};
    TAtomicWriteOptions options;
    bool complete = false;
    // The hook checks that exactly one hidden .kept.ini.* file exists and holds the full new
    // content, then throws before the rename can happen.
    options.BeforeRename = [&] {
        // The temporary file is whole and synced by now, beside the target.
        const QStringList hidden =
            QDir(FDir.path()).entryList({".kept.ini.*"}, QDir::Files | QDir::Hidden);
        complete = hidden.size() == 1 && Read(Path(hidden.front())) == "new content";
        throw TInterrupted();
    };
    // The exception must pass through unchanged; on the way out the temporary must be gone and
    // kept.ini must still hold "old".
    EXPECT_THROW(WriteFileAtomically(Path("kept.ini"), "new content", options), TInterrupted);
    EXPECT_TRUE(complete);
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
    // Follow writes the target through the link and creates it if absent, FollowToExistingFile
    // refuses a dangling link, and Replace swaps the link itself for a regular file, leaving the
    // old target untouched or still missing.
    const Case cases[] = {
        {"follow", TSymbolicLinkPolicy::Follow, true, true, true, "new"},
        {"follow to nothing", TSymbolicLinkPolicy::Follow, false, true, true, "new"},
        {"follow to a file", TSymbolicLinkPolicy::FollowToExistingFile, true, true, true, "new"},
        {"follow to nothing refused", TSymbolicLinkPolicy::FollowToExistingFile, false, false, true,
         "<missing>"},
        {"replace", TSymbolicLinkPolicy::Replace, true, true, false, "old"},
        {"replace a link to nothing", TSymbolicLinkPolicy::Replace, false, true, false,
         "<missing>"},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the target and link from scratch, so no case sees another's result.
        QFile::remove(Path("target"));
        QFile::remove(Path("link"));
        if (c.TargetExists) {
            ASSERT_FALSE(WriteFileAtomically(Path("target"), "old"));
        }
        // The link stores an absolute target path, so it resolves wherever it is read from.
        ASSERT_TRUE(QFile::link(Path("target"), Path("link")));
        TAtomicWriteOptions options;
        options.SymbolicLinks = c.Links;
        const std::optional<TFileWriteError> error =
            WriteFileAtomically(Path("link"), "new", options);
        EXPECT_EQ(!error, c.Succeeds) << c.Name;
        EXPECT_EQ(QFileInfo(Path("link")).isSymLink(), c.LinkStays) << c.Name;
        EXPECT_EQ(Read(Path("target")), c.Target) << c.Name;
        // When the link was replaced, the name "link" is now a regular file holding the new
        // content.
        if (!c.LinkStays) {
            EXPECT_EQ(Read(Path("link")), "new") << c.Name;
        }
    }
    // Only "link" survives: the last case replaced it with a file and never created the target,
    // and no temporary remains.
    EXPECT_EQ(Entries(), (QStringList{"link"}));
}

// The id of a process that has ended.
pid_t EndedProcess() {
    // The child exits at once and waitpid reaps it, so the returned id names a process that no
    // longer runs.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(AtomicFileWriterTest, StaleTemporariesOfOurOwnAreRemovedAndNothingElse) {
    // The test's own pid stands for a writer still at work, and the reaped child's pid for one
    // that is gone.
    const QString own = QString::number(::getpid());
    const QString ended = QString::number(EndedProcess());
    ASSERT_TRUE(QFile(Path("pelo.ini")).open(QIODevice::WriteOnly));
    struct Case {
        QString Name;
        bool Old; // last written two minutes ago
        bool Removed;
    };
    // Removal needs the full shape: a leading dot, the target's name, an optional pid, then an
    // eight-character tail like Ab3dEf7h; .bak, .short, an extra .x, another target's name or a
    // missing leading dot keep the file even when old.
    const Case cases[] = {
        {".pelo.ini." + ended + ".Ab3dEf7h", false, true}, // its writer is gone
        {".pelo.ini." + own + ".Ab3dEf7h", false, false},  // its writer is at work
        {".pelo.ini." + own + ".Zz9yXx8w", true, true},    // no write takes this long
        {".pelo.ini.Ab3dEf7h", false, false},              // no writer to ask: too young to tell
        {".pelo.ini.Zz9yXx8w", true, true},
        {".pelo.ini.bak", true, false},
        {".pelo.ini." + ended + ".short", true, false},
        {".pelo.ini." + ended + ".Ab3dEf7h.x", true, false},
        {".other.ini." + ended + ".Ab3dEf7h", true, false},
        {"pelo.ini." + ended + ".Ab3dEf7h", true, false},
    };
    // Old files get access and modification times 120 seconds in the past through utimes.
    const time_t twoMinutesAgo = std::time(nullptr) - 120;
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile(Path(c.Name)).open(QIODevice::WriteOnly));
        if (c.Old) {
            const struct timeval times[2] = {{twoMinutesAgo, 0}, {twoMinutesAgo, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(Path(c.Name)).constData(), times), 0);
        }
    }
    // A link and a folder named like a temporary are not files of ours.
    ASSERT_TRUE(QFile::link(Path("pelo.ini"), Path(".pelo.ini." + ended + ".LinkLink")));
    ASSERT_TRUE(QDir(FDir.path()).mkdir(".pelo.ini." + ended + ".Folder12"));

    // The return value must equal the number of removed files, here 3 of the ten cases.
    int expected = 0;
    for (const Case& c : cases)
        expected += c.Removed ? 1 : 0;
    EXPECT_EQ(RemoveStaleTemporaries(Path("pelo.ini")), expected);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(Path(c.Name)), !c.Removed) << c.Name.toStdString();
    // Both match the name pattern with a gone writer's pid, yet neither is a regular file, so both
    // must survive.
    EXPECT_TRUE(QFileInfo(Path(".pelo.ini." + ended + ".LinkLink")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path(".pelo.ini." + ended + ".Folder12")).isDir());
}

} // namespace
