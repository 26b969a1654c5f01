/*
 * Tests the file helpers against real files in a temporary folder. They cover existence and
 * wildcard checks, file records and time conversions, finding files next to the program or along
 * PATH, and clearing a file before it is written. Each test makes its own QTemporaryDir, so what
 * it writes goes away when the test ends. PrepareFileForWrite reports its failures through the
 * message log, so its test creates a TUnattendedLog first and reads the entries back from it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/exceptions.h"
#include "support/file_utilities.h"
#include "support/prepare_file_for_write.h"
#include "support/system_error_text.h"
#include "support/system_utilities.h"
#include "unattended_log.h"

namespace {

// Writes Content to a new or truncated file at Path. A failed ASSERT only returns from this
// helper, so the calling test carries on and fails at its own checks.
void WriteFile(const QString& Path, const QByteArray& Content = "x") {
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Content);
}

TEST(FileUtilities, ExistenceTests) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Picture.GIF"));
    WriteFile(file);
    EXPECT_TRUE(IsExistingFile(file));
    EXPECT_FALSE(IsExistingFile(dir.filePath(QStringLiteral("picture.gif")))); // case-sensitive
    EXPECT_FALSE(IsExistingFile(dir.filePath(QStringLiteral("*.GIF"))));       // never expanded
    // "?" and "*" are plain characters in a file name here, so the name must be tested as given
    // and FindFileInfo must return it unchanged.
    const QString odd = dir.filePath(QStringLiteral("what?*.gif"));
    WriteFile(odd);
    EXPECT_TRUE(IsExistingFile(odd)); // a legal file name here
    EXPECT_EQ(FindFileInfo(odd).Name, QStringLiteral("what?*.gif"));
    EXPECT_FALSE(IsExistingFile(dir.path())); // a folder is not a file
    // HasWildcards looks only at the text, so "a?.gif" counts even though no such file exists.
    EXPECT_TRUE(HasWildcards(QStringLiteral("a?.gif")));
    EXPECT_FALSE(HasWildcards(QStringLiteral("a.gif")));
    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(dir.filePath(QStringLiteral("missing"))));
    // No 260-character limit on paths.
    QString deep = dir.path();
    // Each step adds 24 characters, so 30 steps add 720 to the temporary folder's path, which
    // keeps the length check above 600 whatever the folder's own length.
    for (int i = 0; i < 30; ++i)
        deep += QStringLiteral("/folder_with_a_long_name");
    ASSERT_TRUE(QDir().mkpath(deep));
    WriteFile(deep + QStringLiteral("/f.gif"));
    EXPECT_GT(deep.size(), 600);
    EXPECT_TRUE(IsExistingFile(deep + QStringLiteral("/f.gif")));
}

TEST(FileUtilities, FindFileInfoAndTimes) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.gif"));
    WriteFile(file, QByteArray(1234, 'z'));
    const TFindRecord record = FindFileInfo(file);
    EXPECT_EQ(record.Name, QStringLiteral("a.gif"));
    EXPECT_EQ(record.Size, 1234);
    EXPECT_FALSE(record.Attributes & faDirectory);
    // FileTimeOr returns the fallback for an unset time, so an invalid QDateTime here means no
    // creation time was filled in.
    const QDateTime created = FileTimeOr(record.CreationTime, QDateTime());
    ASSERT_TRUE(created.isValid());
    // The file was just written, so its creation time must lie within a minute of now; the
    // absolute value accepts a difference either way.
    EXPECT_LE(std::abs(created.secsTo(QDateTime::currentDateTime())), 60);

    try {
        // A missing file must throw EFOpenError whose message is the text SystemErrorText gives
        // for code 2, the "file was not found" text.
        FindFileInfo(dir.filePath(QStringLiteral("missing.gif")));
        FAIL() << "no error for a missing file";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()), SystemErrorText(2));
    }

    const QDateTime fallback(QDate(2001, 2, 3), QTime(4, 5, 6));
    // A time of zero counts as unset.
    EXPECT_EQ(FileTimeOr(0, fallback), fallback);
    EXPECT_EQ(FileTimeOr(0x1234500000000ULL, fallback), fallback); // low 32 bits are zero
    const QDateTime known = QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30), Qt::UTC);
    // A UTC time turned into a file time and back gives the same instant expressed in local time.
    EXPECT_EQ(FileTimeOr(FileTimeFromDateTime(known), fallback), known.toLocalTime());
    // The Unix epoch has a fixed file-time value, which pins both the origin and the unit of the
    // conversion.
    EXPECT_EQ(FileTimeFromDateTime(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)),
              116444736000000000ULL);
}

TEST(FileUtilities, BesideProgramAndProgramSearch) {
    const QString program = QCoreApplication::applicationFilePath();
    // The ending is appended to the full program path; any extension the path already has stays.
    EXPECT_EQ(FileBesideProgram(QStringLiteral(".ini")), program + QStringLiteral(".ini"));

    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("pelo-test-tool"));
    WriteFile(tool);
    WriteFile(dir.filePath(QStringLiteral("other.sh")));
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds a folder that does not exist and an empty entry before the temporary folder, so
    // the search must pass over both to reach the tool.
    qputenv("PATH", QFile::encodeName(QStringLiteral("/nonexistent::") + dir.path()));
    EXPECT_EQ(GetPathVariable(), QStringLiteral("/nonexistent::") + dir.path());
    EXPECT_EQ(SearchProgramFile(QStringLiteral("pelo-test-tool"), {}), tool);
    // Extensions are tried in the listed order; there is no "other.exe", so the ".sh" file is
    // returned.
    EXPECT_EQ(
        SearchProgramFile(QStringLiteral("other"), {QStringLiteral(".exe"), QStringLiteral(".sh")}),
        dir.filePath(QStringLiteral("other.sh")));
    // A name that already carries its ending is found with an empty extension list.
    EXPECT_EQ(SearchProgramFile(QStringLiteral("other.sh"), {}),
              dir.filePath(QStringLiteral("other.sh")));
    EXPECT_EQ(SearchProgramFile(QStringLiteral("absent-tool"), {QStringLiteral("")}), QString());
    // PATH is restored before the environment list is read, so the list must hold the original
    // value.
    qputenv("PATH", oldPath);
    EXPECT_TRUE(
        GetEnvironmentList().contains(QStringLiteral("PATH=") + QString::fromLocal8Bit(oldPath)));
}

TEST(PrepareFileForWrite, MissingExistingReadOnlyAndNoFolder) {
    QTemporaryDir dir;
    TUnattendedLog log;

    // A file that does not exist needs no work, so preparing it succeeds.
    EXPECT_TRUE(PrepareFileForWrite(dir.filePath(QStringLiteral("new.lng"))));
    const QString existing = dir.filePath(QStringLiteral("old.lng"));
    WriteFile(existing);
    // An existing writable file is deleted, and neither success writes to the log.
    EXPECT_TRUE(PrepareFileForWrite(existing));
    EXPECT_FALSE(QFile::exists(existing));
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Text().toStdString();

    const QString readOnly = dir.filePath(QStringLiteral("locked.lng"));
    WriteFile(readOnly);
    // Mode 0444 removes every write permission.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    EXPECT_FALSE(PrepareFileForWrite(readOnly));
    EXPECT_TRUE(QFile::exists(readOnly));
    const QStringList lines = log.Lines();
    // A refused file gives two log lines: one ending with the " I/O Error" caption, then the
    // quoted path, a "\r" and the write-protected text with code 19.
    ASSERT_EQ(lines.size(), 2) << log.Text().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" I/O Error")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\"") + readOnly +
                                  QStringLiteral("\"\rThe file or medium is write-protected "
                                                 "[read only] (19).")))
        << lines[1].toStdString();

    const QString noFolder = dir.filePath(QStringLiteral("missing/new.lng"));
    // When the folder is missing, the entry names the folder rather than the file, with code 3.
    EXPECT_FALSE(PrepareFileForWrite(noFolder));
    EXPECT_TRUE(log.Lines().last().endsWith(QStringLiteral("\"") +
                                            dir.filePath(QStringLiteral("missing")) +
                                            QStringLiteral("\"\rThe folder was not found (3).")))
        << log.Text().toStdString();
}

} // namespace
