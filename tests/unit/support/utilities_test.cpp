/*
 * Checks the support utilities' text, error-text, file, time and program-search helpers, mostly as
 * tables of input and expected result run in a loop. Each file test works inside a QTemporaryDir
 * of its own, so whatever it creates goes when the test ends. The PrepareFileForWrite test sends
 * message boxes to a TUnattendedLog and reads its lines back to check what was reported. Tests
 * that change PATH or ORGANIZATION restore or unset them before they end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/exceptions.h"
#include "support/utilities.h"
#include "unattended_log.h"

namespace {

// ASSERT_TRUE in a void helper returns from the helper only, so the calling test goes on and its
// later checks see the missing file.
void WriteFile(const QString& Path, const QByteArray& Content = "x") {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Content);
}

// Pairs an input with its expected result for the tables below.
struct TTextCase {
    const char* Input;
    const char* Expected;
};

TEST(TextUtilities, BlankAndAccelerators) {
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_TRUE(IsBlank(QStringLiteral(" \t\r\n\x01")));
    EXPECT_FALSE(IsBlank(QStringLiteral("  a ")));
    EXPECT_FALSE(IsBlank(QStringLiteral("\u00a0"))); // a no-break space is a character

    // A doubled "&" becomes one literal "&", and a lone "&" is dropped. "x&y&z" giving "xy&z"
    // shows that only the first single "&" is removed.
    const TTextCase Cases[] = {
        {"a&&b", "a&b"}, {"&Save", "Save"}, {"Save", "Save"}, {"&", ""}, {"x&y&z", "xy&z"}};
    for (const TTextCase& Case : Cases)
        EXPECT_EQ(StripAccel(QString::fromUtf8(Case.Input)), QString::fromUtf8(Case.Expected))
            << Case.Input;
}

TEST(TextUtilities, ReplaceTextCountsAndCase) {
    struct TCase {
        const char *Text, *Find, *Replacement;
        int Max;
        const char* Expected;
    };
    // Max 0 replaces every match, and Max 2 stops after two. Matching is case-sensitive. "aaa"
    // giving "ba" shows that matches are taken left to right without overlap. "XX" giving "XXXX"
    // shows that inserted text is not searched again.
    const TCase Cases[] = {
        {"aXbXcX", "X", "--", 0, "a--b--c--"}, {"aXbXcX", "X", "", 2, "abcX"},
        {"aXbxc", "x", "Y", 0, "aXbYc"},       {"aaa", "aa", "b", 0, "ba"},
        {"none", "q", "z", 0, "none"},         {"XX", "X", "XX", 0, "XXXX"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ReplaceText(Case.Text, Case.Find, Case.Replacement, Case.Max),
                  QString::fromUtf8(Case.Expected))
            << Case.Text << " " << Case.Find;
}

TEST(TextUtilities, LineBreaksAndSemicolons) {
    // "\r\n" counts as one break, and a lone "\r" or "\n" counts as one each.
    EXPECT_EQ(LineBreaksTo(QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("|")),
              QStringLiteral("a|b|c|d"));
    // The two joined literals make "///": one separator each for "\n", "\r" and "\r\n".
    EXPECT_EQ(LineBreaksTo(QStringLiteral("\n\r\r\n"), QStringLiteral("/")), QStringLiteral("//"
                                                                                            "/"));

    // A ";" becomes "\r" only when another character follows it, and the spaces after it are
    // dropped. A final ";" stays as it is.
    const TTextCase Cases[] = {
        {"one;two; three", "one\rtwo\rthree"},
        {"a;   b", "a\rb"},
        {"end;", "end;"},
        {"a;;b", "a;\rb"}, // the first ";" is followed by ";", the second by "b"
        {";x", "\rx"},
        {"plain", "plain"},
    };
    for (const TTextCase& Case : Cases)
        EXPECT_EQ(SemicolonsToLines(Case.Input), QString::fromUtf8(Case.Expected)) << Case.Input;
}

TEST(TextUtilities, SmallHelpers) {
    EXPECT_TRUE(Contains(QStringLiteral("lo W"), QStringLiteral("Hello World")));
    EXPECT_FALSE(Contains(QStringLiteral("lo w"), QStringLiteral("Hello World")));
    EXPECT_TRUE(SameTextNoCase(QStringLiteral("ÉCOLE"), QStringLiteral("école")));
    EXPECT_FALSE(SameTextNoCase(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(LeftText(QStringLiteral("abcdef"), 2), QStringLiteral("ab"));
    EXPECT_EQ(RightText(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
    EXPECT_EQ(LeftText(QStringLiteral("ab"), 9), QStringLiteral("ab"));
    EXPECT_EQ(RightText(QStringLiteral("ab"), -1), QString());
    EXPECT_EQ(IifInt(true, 1, 2), 1);
    EXPECT_EQ(IifText(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));

    const char Buffer[] = {'a', 'b', 'c', '\0', 'd'};
    // FindChar looks at exactly the given length, past the NUL at index 3.
    EXPECT_EQ(FindChar(Buffer, 'c', 5), std::optional<std::size_t>(2));
    EXPECT_EQ(FindChar(Buffer, 'd', 4), std::nullopt); // beyond the length
    EXPECT_EQ(FindChar(Buffer, 'd', 5), std::optional<std::size_t>(4));
    // The result is the lesser of the NUL position and maximum + 1. Here the NUL is at 3, so the
    // maxima 10, 1 and 0 give 3, 2 and 1.
    EXPECT_EQ(BoundedLength(Buffer, 10), 3u);
    EXPECT_EQ(BoundedLength(Buffer, 1), 2u); // looks at maximum + 1 characters
    EXPECT_EQ(BoundedLength(Buffer, 0), 1u);
}

TEST(SystemUtilities, ErrorTexts) {
    // Code 0 gives bare text. Other known codes get their hex code padded to four digits in
    // brackets, for example 1155 gives [0x0483].
    EXPECT_EQ(SystemErrorText(0), QStringLiteral("The operation completed successfully"));
    EXPECT_EQ(SystemErrorText(2), QStringLiteral("The file was not found [0x0002]."));
    EXPECT_EQ(SystemErrorText(1155),
              QStringLiteral("No application is associated with this kind of file [0x0483]."));
    EXPECT_EQ(SystemErrorText(0x12345), QStringLiteral("[0x12345]")); // no text for the code
    // With -1 the current errno is used, mapped as SystemErrorCodeOfErrno maps it. ENOENT
    // therefore reads like code 2.
    errno = ENOENT;
    EXPECT_EQ(SystemErrorText(-1), SystemErrorText(2));
    EXPECT_EQ(SystemErrorCodeOfErrno(EACCES), 5);
    EXPECT_EQ(SystemErrorCodeOfErrno(EROFS), 19);
}

TEST(FileUtilities, ExistenceTests) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("Picture.GIF"));
    WriteFile(File);
    EXPECT_TRUE(IsExistingFile(File));
    // The file was written as "Picture.GIF", so only the exact case is found.
    EXPECT_FALSE(IsExistingFile(Dir.filePath(QStringLiteral("picture.gif")))); // case-sensitive
    EXPECT_FALSE(IsExistingFile(Dir.filePath(QStringLiteral("*.GIF"))));       // never expanded
    const QString Odd = Dir.filePath(QStringLiteral("what?*.gif"));
    WriteFile(Odd);
    EXPECT_TRUE(IsExistingFile(Odd)); // a legal file name here
    EXPECT_EQ(FindFileInfo(Odd).Name, QStringLiteral("what?*.gif"));
    EXPECT_FALSE(IsExistingFile(Dir.path())); // a folder is not a file
    EXPECT_TRUE(HasWildcards(QStringLiteral("a?.gif")));
    EXPECT_FALSE(HasWildcards(QStringLiteral("a.gif")));
    EXPECT_TRUE(FolderExists(Dir.path()));
    EXPECT_FALSE(FolderExists(File));
    EXPECT_FALSE(FolderExists(Dir.filePath(QStringLiteral("missing"))));
    // No 260-character limit on paths.
    QString Deep = Dir.path();
    // Thirty segments of 24 characters make more than 720 characters, well past the 600 checked
    // below.
    for (int I = 0; I < 30; ++I)
        Deep += QStringLiteral("/folder_with_a_long_name");
    ASSERT_TRUE(QDir().mkpath(Deep));
    WriteFile(Deep + QStringLiteral("/f.gif"));
    EXPECT_GT(Deep.size(), 600);
    EXPECT_TRUE(IsExistingFile(Deep + QStringLiteral("/f.gif")));
}

TEST(FileUtilities, FindFileInfoAndTimes) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("a.gif"));
    WriteFile(File, QByteArray(1234, 'z'));
    const TFindRecord Record = FindFileInfo(File);
    EXPECT_EQ(Record.Name, QStringLiteral("a.gif"));
    EXPECT_EQ(Record.Size, 1234);
    EXPECT_FALSE(Record.Attributes & faDirectory);
    // FileTimeOr gives the fallback when the stored time can't be used. An invalid QDateTime as
    // fallback therefore shows whether the real time was read. A new file's time must lie within a
    // minute of now.
    const QDateTime Created = FileTimeOr(Record.CreationTime, QDateTime());
    ASSERT_TRUE(Created.isValid());
    EXPECT_LE(std::abs(Created.secsTo(QDateTime::currentDateTime())), 60);

    // A missing file throws EFOpenError with the same text as system code 2.
    try {
        FindFileInfo(Dir.filePath(QStringLiteral("missing.gif")));
        FAIL() << "no error for a missing file";
    } catch (const EFOpenError& Error) {
        EXPECT_EQ(QString::fromStdString(Error.Message()), SystemErrorText(2));
    }

    const QDateTime Fallback(QDate(2001, 2, 3), QTime(4, 5, 6));
    // A zero file time gives the fallback.
    EXPECT_EQ(FileTimeOr(0, Fallback), Fallback);
    EXPECT_EQ(FileTimeOr(0x1234500000000ULL, Fallback), Fallback); // low 32 bits are zero
    const QDateTime Known = QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30), Qt::UTC);
    // A round trip through the file-time form must give the same instant, in local time.
    EXPECT_EQ(FileTimeOr(FileTimeFromDateTime(Known), Fallback), Known.toLocalTime());
    // Pins the offset of the file-time scale at the Unix epoch.
    EXPECT_EQ(FileTimeFromDateTime(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)),
              116444736000000000ULL);
}

TEST(FileUtilities, BesideProgramAndProgramSearch) {
    const QString Program = QCoreApplication::applicationFilePath();
    // The suffix is appended to the program's full path as it stands.
    EXPECT_EQ(FileBesideProgram(QStringLiteral(".ini")), Program + QStringLiteral(".ini"));

    QTemporaryDir Dir;
    const QString Tool = Dir.filePath(QStringLiteral("pelo-test-tool"));
    WriteFile(Tool);
    WriteFile(Dir.filePath(QStringLiteral("other.sh")));
    const QByteArray OldPath = qgetenv("PATH");
    // The search must pass over a folder that doesn't exist and an empty entry between the two
    // colons.
    qputenv("PATH", QFile::encodeName(QStringLiteral("/nonexistent::") + Dir.path()));
    EXPECT_EQ(GetPathVariable(), QStringLiteral("/nonexistent::") + Dir.path());
    EXPECT_EQ(SearchProgramFile(QStringLiteral("pelo-test-tool"), {}), Tool);
    // Extensions are tried in turn. No "other.exe" exists, so ".sh" is found.
    EXPECT_EQ(
        SearchProgramFile(QStringLiteral("other"), {QStringLiteral(".exe"), QStringLiteral(".sh")}),
        Dir.filePath(QStringLiteral("other.sh")));
    EXPECT_EQ(SearchProgramFile(QStringLiteral("other.sh"), {}),
              Dir.filePath(QStringLiteral("other.sh")));
    // A name found nowhere gives an empty string.
    EXPECT_EQ(SearchProgramFile(QStringLiteral("absent-tool"), {QStringLiteral("")}), QString());
    // PATH is restored first, so the environment list must hold the original value.
    qputenv("PATH", OldPath);
    EXPECT_TRUE(
        GetEnvironmentList().contains(QStringLiteral("PATH=") + QString::fromLocal8Bit(OldPath)));
}

TEST(SystemUtilities, OwnerAndWorkArea) {
    // GetRegisteredOwner takes the organization from this variable. Once it is unset, the
    // organization is empty.
    qputenv("ORGANIZATION", "Example Works");
    const TRegisteredOwner Owner = GetRegisteredOwner();
    EXPECT_TRUE(Owner.Success);
    EXPECT_EQ(Owner.Organization, QStringLiteral("Example Works"));
    qunsetenv("ORGANIZATION");
    EXPECT_EQ(GetRegisteredOwner().Organization, QString());
    EXPECT_TRUE(GetWorkArea().isValid());
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("Pelo"));
}

TEST(PrepareFileForWrite, MissingExistingReadOnlyAndNoFolder) {
    QTemporaryDir Dir;
    // Message boxes from PrepareFileForWrite are written to this log instead of waiting for a
    // user.
    TUnattendedLog Log;

    EXPECT_TRUE(PrepareFileForWrite(Dir.filePath(QStringLiteral("new.lng"))));
    const QString Existing = Dir.filePath(QStringLiteral("old.lng"));
    WriteFile(Existing);
    // An existing writable file is deleted and nothing is reported.
    EXPECT_TRUE(PrepareFileForWrite(Existing));
    EXPECT_FALSE(QFile::exists(Existing));
    EXPECT_TRUE(Log.Lines().isEmpty()) << Log.Text().toStdString();

    const QString ReadOnly = Dir.filePath(QStringLiteral("locked.lng"));
    WriteFile(ReadOnly);
    // With the file read-only, preparing it fails, the file is kept, and two lines are logged. The
    // first is a title ending " I/O Error". The second is the quoted path, "\r", and a text
    // carrying code 19, the code EROFS maps to above.
    ASSERT_EQ(::chmod(QFile::encodeName(ReadOnly).constData(), 0444), 0);
    EXPECT_FALSE(PrepareFileForWrite(ReadOnly));
    EXPECT_TRUE(QFile::exists(ReadOnly));
    const QStringList Lines = Log.Lines();
    ASSERT_EQ(Lines.size(), 2) << Log.Text().toStdString();
    EXPECT_TRUE(Lines[0].endsWith(QStringLiteral(" I/O Error")));
    EXPECT_TRUE(Lines[1].endsWith(QStringLiteral("\"") + ReadOnly +
                                  QStringLiteral("\"\rThe file or medium is write-protected "
                                                 "[read only] (19).")))
        << Lines[1].toStdString();

    const QString NoFolder = Dir.filePath(QStringLiteral("missing/new.lng"));
    // A file whose folder is missing is reported by that folder's path with code 3.
    EXPECT_FALSE(PrepareFileForWrite(NoFolder));
    EXPECT_TRUE(Log.Lines().last().endsWith(QStringLiteral("\"") +
                                            Dir.filePath(QStringLiteral("missing")) +
                                            QStringLiteral("\"\rThe folder was not found (3).")))
        << Log.Text().toStdString();
}

} // namespace
