/*
 * Exercises TIniFile through real files in a temporary folder for each test: number parsing, name
 * lookup that ignores case and takes the first occurrence, edits that keep every other byte, and
 * writes that replace the file whole. The fixture's Path, Write and Read helpers put raw bytes on
 * disk and read them back, so expectations compare exact bytes rather than parsed values. Failures
 * are forced with a static before-commit hook, a forked child under a file-size limit, and a tiny
 * tmpfs. Each forced failure must raise and leave the old file with no stray temporary file beside
 * it. The hook is process-wide, so every test that sets it clears it again.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/ini_file.h"

namespace {

// Each test gets a fresh QTemporaryDir, removed with its contents when the fixture is destroyed;
// file names default to pelo.ini inside it.
class IniFileTest : public testing::Test {
protected:
    QString Path(const QString& Name = QStringLiteral("pelo.ini")) const {
        return FDir.filePath(Name);
    }
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed open records a
    // failure while the test goes on with nothing written.
    void Write(const QByteArray& Content, const QString& Name = QStringLiteral("pelo.ini")) {
        QFile file(Path(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content);
    }
    // Returns the marker "<missing>" when the file cannot be opened, so a test can tell an absent
    // file from an empty one.
    QByteArray Read(const QString& Name = QStringLiteral("pelo.ini")) const {
        QFile file(Path(Name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir FDir;
};

// Each case starts value at 12345 and checks it only on success, so what a failed parse leaves in
// value is not pinned down. Hex takes a 0x, 0X or $ prefix, with an optional sign before $. Hex up
// to 32 bits wraps into int: $FFFFFFFF is -1 and 0x80000000 is INT_MIN. Decimal 2147483648 and the
// 33-bit 0x100000000 are rejected. Surrounding blanks are allowed, inner ones are not.
TEST(IniFileEncoding, IntegersParseDecimalAndBothHexForms) {
    struct Case {
        const char* Text;
        bool Ok;
        int Value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-17", true, -17},
        {"+5", true, 5},
        {"  12  ", true, 12},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"$ff", true, 255},
        {"$FFFFFFFF", true, -1},
        {"0x80000000", true, static_cast<int>(0x80000000u)},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"0x100000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"true", false, 0},
        {"1.5", false, 0},
        {"0xG", false, 0},
    };
    for (const Case& c : cases) {
        int value = 12345;
        EXPECT_EQ(TIniFile::ParseInteger(QString::fromLatin1(c.Text), value), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(value, c.Value) << c.Text;
        }
    }
}

// Booleans are read as integers: 0 is false, any other integer is true, and anything unparsable
// gives the default. Values are trimmed at both ends, so " 0x10 " reads as 16 and Text keeps only
// its inner space. An empty value is unparsable for ReadInteger, so Empty gives the default 3.
TEST_F(IniFileTest, ReadsValuesWithDefaultsForMissingAndUnparsable) {
    Write("[Main]\n"
          "StatusBar=1\n"
          "Loop=0\n"
          "AutoPlay=7\n"
          "ShowHints=yes\n"
          "Number= 0x10 \n"
          "Text=  hello world  \n"
          "Empty=\n"
          "[Other]\n"
          "Number=5\n");
    const TIniFile ini(Path());
    EXPECT_TRUE(ini.ReadBool("Main", "StatusBar", false));
    EXPECT_FALSE(ini.ReadBool("Main", "Loop", true));
    EXPECT_TRUE(ini.ReadBool("Main", "AutoPlay", false)); // any integer but 0
    EXPECT_TRUE(ini.ReadBool("Main", "ShowHints", true)); // unparsable: the default
    EXPECT_FALSE(ini.ReadBool("Main", "ShowHints", false));
    EXPECT_FALSE(ini.ReadBool("Main", "Missing", false));
    EXPECT_EQ(ini.ReadInteger("Main", "Number", -1), 16);
    EXPECT_EQ(ini.ReadInteger("Other", "Number", -1), 5);
    EXPECT_EQ(ini.ReadInteger("Main", "Text", -1), -1);
    EXPECT_EQ(ini.ReadString("Main", "Text", "x"), "hello world");
    EXPECT_EQ(ini.ReadString("Main", "Empty", "x"), ""); // present but empty is not missing
    EXPECT_EQ(ini.ReadInteger("Main", "Empty", 3), 3);
    EXPECT_EQ(ini.ReadString("Nowhere", "Text", "def"), "def");
}

// The later duplicate key and the later [MAIN] section are invisible to reads. The listings keep
// the spelling of the first occurrence: "main" for the section and "KEY" for the key.
TEST_F(IniFileTest, NamesCompareWithoutCaseAndFirstOccurrenceWins) {
    Write("[main]\nKEY=first\nkey=second\n[MAIN]\nKey=third\nOnlyLater=4\n");
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("Main", "key", ""), "first");
    // The first section of a name is the one that counts.
    EXPECT_EQ(ini.ReadString("Main", "OnlyLater", "none"), "none");
    EXPECT_EQ(ini.ReadSections(), QStringList{"main"});
    EXPECT_EQ(ini.ReadSection("MAIN"), QStringList{"KEY"});
}

// 5000 characters are written, but only MaxStringLength come back.
TEST_F(IniFileTest, StringsStopAt2047Characters) {
    const QString longValue(5000, u'x');
    TIniFile ini(Path());
    ini.WriteString("S", "K", longValue);
    EXPECT_EQ(ini.ReadString("S", "K", "").size(), TIniFile::MaxStringLength);
    // UTF-8 text round-trips, and the cut never splits a surrogate pair.
    const QString emoji = QString(2046, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
    // 2046 letters plus a character stored as a surrogate pair make 2048 UTF-16 units. A cut at
    // 2047 would split the pair, so the whole pair is dropped and exactly 2046 letters remain.
    ini.WriteString("S", "Emoji", emoji);
    EXPECT_EQ(ini.ReadString("S", "Emoji", ""), QString(2046, u'a'));
    ini.WriteString("S", "Umlaut", QString::fromUtf8("Größe"));
    EXPECT_EQ(ini.ReadString("S", "Umlaut", ""), QString::fromUtf8("Größe"));
}

// Each write alters only the line it targets. A replaced value keeps the key's spelling and the
// blanks before '=', but drops the old value's blanks: "  StatusBar = 1 " becomes "  StatusBar
// =0". A new key goes right after the section's last key line, before the blank line. The
// unterminated "Zoom=2" gets a line break before the appended key, and every added line ends in
// the file's CRLF.
TEST_F(IniFileTest, WritesKeepEveryOtherLineByteForByte) {
    const QByteArray before = "; a comment\r\n"
                              "orphan=before any section\r\n"
                              "[Main]\r\n"
                              "  StatusBar = 1 \r\n"
                              "junk line without equals\r\n"
                              "Loop=1\r\n"
                              "\r\n"
                              "[Toolbar]\r\n"
                              "Zoom=2"; // no line break at the end
    Write(before);
    TIniFile ini(Path());
    ini.WriteBool("main", "LOOP", false);
    // Only the value changes, although the section and key are given in a different case from the
    // file.
    EXPECT_EQ(Read(), QByteArray(before).replace("Loop=1", "Loop=0"));

    ini.WriteInteger("Main", "ToolBarPos", 3); // new key after the section's last key
    ini.WriteInteger("Toolbar", "AnimationSpeed", 4);
    ini.WriteInteger("MAIN", "statusbar", 0);         // spelling and blanks before the value stay
    ini.WriteString("Main Window", "Win.State", "2"); // new section at the end
    EXPECT_EQ(Read(), QByteArray("; a comment\r\n"
                                 "orphan=before any section\r\n"
                                 "[Main]\r\n"
                                 "  StatusBar =0\r\n"
                                 "junk line without equals\r\n"
                                 "Loop=0\r\n"
                                 "ToolBarPos=3\r\n"
                                 "\r\n"
                                 "[Toolbar]\r\n"
                                 "Zoom=2\r\n"
                                 "AnimationSpeed=4\r\n"
                                 "[Main Window]\r\n"
                                 "Win.State=2\r\n"));
    // The key before any section is not part of any section.
    EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
}

// The embedded line breaks must not reach the file as separate lines, or "[Main]" and "Loop=0"
// would be read back as a section and a key; how the value is stored instead is not asserted.
TEST_F(IniFileTest, LineBreaksInValuesCannotStartNewKeys) {
    TIniFile ini(Path());
    ini.WriteString("Main", "Language", "Evil\n[Main]\nLoop=0");
    EXPECT_EQ(ini.ReadSections(), QStringList{"Main"});
    EXPECT_EQ(ini.ReadSection("Main"), QStringList{"Language"});
}

// DeleteKey removes one key line. EraseSection removes every section whose name matches without
// case, here both [A] and [a] together with their keys.
TEST_F(IniFileTest, EraseSectionAndDeleteKeyRemoveOnlyTheirLines) {
    Write("[A]\nx=1\n[B]\ny=2\nz=3\n[a]\nw=4\n[C]\nv=5\n");
    TIniFile ini(Path());
    ini.DeleteKey("B", "Y");
    EXPECT_EQ(Read(), "[A]\nx=1\n[B]\nz=3\n[a]\nw=4\n[C]\nv=5\n");
    ini.EraseSection("A");
    EXPECT_EQ(Read(), "[B]\nz=3\n[C]\nv=5\n");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_TRUE(ini.SectionExists("c"));
    EXPECT_TRUE(ini.ValueExists("b", "Z"));
}

// SectionExists is true only for a section that holds at least one key, even though the [Main
// Window] header line is there.
TEST_F(IniFileTest, SectionWithoutKeysDoesNotExist) {
    Write("[Main Window]\n\n[Main]\nLoop=1\n");
    const TIniFile ini(Path());
    EXPECT_FALSE(ini.SectionExists("Main Window"));
    EXPECT_TRUE(ini.SectionExists("Main"));
}

// The failing write raises with the full path in its message and creates nothing. Only after
// SetCreateFolderOnWrite(true) does the same write build the three missing folders and succeed.
TEST_F(IniFileTest, WriteIntoMissingFolderFailsUnlessAskedToCreateIt) {
    const QString deep = FDir.filePath("no/such/folder/pelo.ini");
    TIniFile ini(deep);
    try {
        ini.WriteBool("Main", "Loop", true);
        FAIL() << "no exception";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()), "Unable to write to " + deep);
    }
    EXPECT_FALSE(QFile::exists(deep));
    ini.SetCreateFolderOnWrite(true);
    ini.WriteBool("Main", "Loop", true);
    EXPECT_TRUE(ini.ReadBool("Main", "Loop", false));
}

// The hook runs after the new content is ready and before it replaces the file, so throwing from
// it stands for a crash at that point. The thrown type is TInterrupted, not EIniFileException, and
// EXPECT_THROW shows it reaches the caller as thrown.
TEST_F(IniFileTest, WriteInterruptedBeforeTheRenameLeavesTheOldFile) {
    const QByteArray old = "[Main]\nLoop=1\nStatusBar=1\n";
    Write(old);
    struct TInterrupted {};
    TIniFile::SetBeforeCommitHookForTesting([] { throw TInterrupted(); });
    TIniFile ini(Path());
    EXPECT_THROW(ini.WriteBool("Main", "Loop", false), TInterrupted);
    // The hook is static, so it must be cleared before any later write in any test.
    TIniFile::SetBeforeCommitHookForTesting(nullptr);

    EXPECT_EQ(Read(), old);
    EXPECT_TRUE(ini.ReadBool("Main", "Loop", false));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{"pelo.ini"});
}

TEST_F(IniFileTest, UnwritableTargetRaisesAndLeavesTheOldFile) {
    // A folder in the file's place cannot be replaced by a file.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("pelo.ini"));
    TIniFile ini(Path());
    // The directory in the file's place survives the failed replacement, and reads give defaults.
    EXPECT_THROW(ini.WriteBool("Main", "Loop", false), EIniFileException);
    EXPECT_TRUE(QFileInfo(Path()).isDir());
    EXPECT_TRUE(ini.ReadBool("Main", "Loop", true));
}

// Each case must read the expected values and still accept a write within 10 seconds. Random bytes
// hold nothing, while Loop=0 after 100000 keys is found. A 10 MiB run of 7s does not fit an int,
// so Loop takes the default while Zoom on the next line still reads 2. Keys before any section and
// a bare "[]" give no Main, and the first Loop of the first [Main] wins. A NUL after the 0 makes
// the value unparsable.
TEST_F(IniFileTest, HostileFilesReadAsDefaultsWithinBoundedTime) {
    QByteArray garbage;
    quint32 seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        // A fixed-seed recurrence, keeping the top byte of each step, gives the same 200000
        // pseudo-random bytes on every run.
        seed = seed * 1103515245u + 12345u;
        garbage += static_cast<char>(seed >> 24);
    }
    QByteArray manyLines = "[Main]\n";
    for (int i = 0; i < 100000; ++i)
        manyLines += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    manyLines += "Loop=0\n";
    QByteArray longLine = "[Main]\nLoop=" + QByteArray(10 * 1024 * 1024, '7') + "\nZoom=2\n";
    const QByteArray noSections = "Loop=0\nStatusBar=0\n=\n==\n[\n]\n[]\n";
    const QByteArray duplicates = "[Main]\nLoop=0\nLoop=1\n[Main]\nLoop=1\n";
    // The explicit length 22 (7 + 8 + 7 bytes) keeps the NUL bytes, which the one-argument
    // constructor would stop at.
    QByteArray nul = QByteArray("[Main]\nLoop=0\0\nZoom=\0\n", 22);

    struct Case {
        const char* Name;
        QByteArray Content;
        bool Loop;
        int Zoom;
    };
    const Case cases[] = {
        {"garbage", garbage, true, -1},        {"many lines", manyLines, false, -1},
        {"long line", longLine, true, 2},      {"no sections", noSections, true, -1},
        {"duplicates", duplicates, false, -1}, {"nul bytes", nul, true, -1},
    };
    for (const Case& c : cases) {
        Write(c.Content);
        QElapsedTimer timer;
        timer.start();
        TIniFile ini(Path());
        EXPECT_EQ(ini.ReadBool("Main", "Loop", true), c.Loop) << c.Name;
        EXPECT_EQ(ini.ReadInteger("Main", "Zoom", -1), c.Zoom) << c.Name;
        // Writing keeps the rest of the file as it was.
        ini.WriteInteger("Toolbar", "Zoom", 1);
        EXPECT_EQ(ini.ReadInteger("Toolbar", "Zoom", -1), 1) << c.Name;
        // The new [Toolbar] section is appended at the end, so the original bytes must survive as
        // a prefix.
        EXPECT_TRUE(Read().startsWith(c.Content)) << c.Name;
        EXPECT_LT(timer.elapsed(), 10000) << c.Name;
    }
}

// MaxFileSize spaces plus the header push the file past the limit. Reading ignores the file, so
// Loop falls back to true, writing raises, and the file keeps its size.
TEST_F(IniFileTest, FilesBeyondTheSizeLimitAreNeitherReadNorReplaced) {
    QByteArray huge = "[Main]\nLoop=0\n" + QByteArray(TIniFile::MaxFileSize, ' ');
    Write(huge);
    TIniFile ini(Path());
    EXPECT_TRUE(ini.ReadBool("Main", "Loop", true));
    EXPECT_THROW(ini.WriteBool("Main", "Loop", true), EIniFileException);
    EXPECT_EQ(QFileInfo(Path()).size(), huge.size());
}

TEST_F(IniFileTest, SpecialFilesAreNotOpened) {
    // Reading a FIFO would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.ini")).constData(), 0600), 0);
    TIniFile ini(Path("fifo.ini"));
    EXPECT_EQ(ini.ReadInteger("Main", "Zoom", 9), 9);
    // Writing to the FIFO must raise rather than block.
    EXPECT_THROW(ini.WriteInteger("Main", "Zoom", 1), EIniFileException);
    // A folder reads as an empty file.
    EXPECT_EQ(TIniFile(FDir.path()).ReadString("Main", "Zoom", "d"), "d");
}

// Runs Body in a child process whose writes fail with EFBIG past FileSizeLimit bytes of a file (a
// failure in the middle of a write, as a full disk gives); Body's result is the exit status, or
// -1 when the child did not end normally.
int ExitStatusWithFileSizeLimit(rlim_t FileSizeLimit, const std::function<int()>& Body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // SIGXFSZ is ignored so that going past RLIMIT_FSIZE makes write fail with EFBIG instead
        // of killing the child. _exit skips the exit handlers the child inherited. Body reports
        // through its return value because gtest assertions in the child never reach the parent.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{FileSizeLimit, FileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(Body());
    }
    int status = 0;
    // A fork or wait failure, or a child ended by a signal, gives -1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A settings file of several keys, larger than a write may get before it fails.
QByteArray ManyKeys(int Count) {
    // Each KeyN line holds 40 'v' bytes. ManyKeys(20) is 14 + 10*46 + 10*47 = 944 bytes, and
    // ManyKeys(120) is 14 + 460 + 90*47 + 20*48 = 5664 bytes.
    QByteArray content = "[Main]\nLoop=1\n";
    for (int i = 0; i < Count; ++i)
        content += "Key" + QByteArray::number(i) + "=" + QByteArray(40, 'v') + "\n";
    return content;
}

// The child's limit is 944 / 2 = 472 bytes, so the replacement, the same size as the old file,
// fails half-way. Status 0 means the expected message was raised. Listing hidden files too catches
// a leftover temporary file with a dot name.
TEST_F(IniFileTest, WriteCutShortByAFileSizeLimitRaisesAndLeavesTheOldFile) {
    const QByteArray old = ManyKeys(20);
    Write(old);
    const QString expected = "Unable to write to " + Path();
    const int status = ExitStatusWithFileSizeLimit(old.size() / 2, [&] {
        try {
            // RLIMIT_FSIZE limits only writing, so reading the old 944 bytes in the child is
            // unaffected.
            TIniFile(Path()).WriteBool("Main", "Loop", false);
            return 10; // the write was taken for a success
        } catch (const EIniFileException& error) {
            return QString::fromStdString(error.Message()) == expected ? 0 : 11;
        }
    });
    EXPECT_EQ(status, 0) << "10: no exception, 11: another message";
    EXPECT_EQ(Read(), old);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pelo.ini"});
}

// With pelo.ini a symbolic link, a write must replace the link with a regular file and leave the
// link's target untouched, whether that target exists or dangles. EraseSection and DeleteKey
// through a fresh link likewise never change or create the victim.
TEST_F(IniFileTest, ALinkPlantedAtTheFileIsReplacedNeverWrittenThrough) {
    struct Case {
        const char* Name;
        bool TargetExists;
    };
    const Case cases[] = {{"to another file", true}, {"to nothing", false}};
    for (const Case& c : cases) {
        const QString victim = Path("victim");
        QFile::remove(victim);
        QFile::remove(Path());
        if (c.TargetExists)
            Write("[Main]\nsecret=1\n", "victim");
        ASSERT_TRUE(QFile::link(victim, Path())) << c.Name;

        TIniFile ini(Path());
        ini.WriteStrings({{"Main", "Loop", "0"}, {"Main", "Zoom", "2"}});
        EXPECT_FALSE(QFileInfo(Path()).isSymLink()) << c.Name;
        EXPECT_EQ(Read(), "[Main]\nLoop=0\nZoom=2\n") << c.Name;
        EXPECT_EQ(Read("victim"), c.TargetExists ? "[Main]\nsecret=1\n" : "<missing>") << c.Name;

        // Erasing through a link touches nothing behind it either.
        QFile::remove(Path());
        ASSERT_TRUE(QFile::link(victim, Path()));
        ini.EraseSection("Main");
        ini.DeleteKey("Main", "secret");
        EXPECT_EQ(Read("victim"), c.TargetExists ? "[Main]\nsecret=1\n" : "<missing>") << c.Name;
    }
}

// The counting hook shows that four values cost one file replacement. The last pair repeats
// Main/Loop in lower case and overrides the first, while the file keeps its own spellings [Main]
// and Loop.
TEST_F(IniFileTest, ManyValuesAreWrittenInOneReplacement) {
    Write("; kept\n[Main]\nLoop=1\n");
    int commits = 0;
    TIniFile::SetBeforeCommitHookForTesting([&] { ++commits; });
    TIniFile(Path()).WriteStrings({{"Main", "Loop", "0"},
                                   {"Main", "Zoom", "2"},
                                   {"Toolbar", "Speed", "3"},
                                   {"main", "loop", "1"}});
    TIniFile::SetBeforeCommitHookForTesting(nullptr);
    EXPECT_EQ(commits, 1);
    // Later values of the same key win, as they would written one by one.
    EXPECT_EQ(Read(), "; kept\n[Main]\nLoop=1\nZoom=2\n[Toolbar]\nSpeed=3\n");
}

// A tmpfs of a few pages mounted for one test, unmounted whatever the test does.
class TSmallFileSystem {
public:
    // A failed mount is not a test failure: the strerror text is kept so the test can skip and
    // give the reason.
    explicit TSmallFileSystem(const QString& Folder) : FFolder(QFile::encodeName(Folder)) {
        if (::mount("tmpfs", FFolder.constData(), "tmpfs", 0, "size=12k") == 0)
            FMounted = true;
        else
            FError = std::strerror(errno);
    }
    // MNT_DETACH unmounts lazily, so the unmount goes ahead even while something inside is still
    // open.
    ~TSmallFileSystem() {
        if (FMounted)
            ::umount2(FFolder.constData(), MNT_DETACH);
    }
    // Copying is deleted so that only one destructor undoes the mount.
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool Mounted() const { return FMounted; }
    const char* Error() const { return FError; }

private:
    QByteArray FFolder;
    bool FMounted = false;
    const char* FError = "";
};

// Mounting needs root; otherwise the test is skipped. The 12k tmpfs is three 4096-byte pages. The
// 5664-byte old file takes two of them, so a replacement of the same size gets only one page and
// runs out of room.
TEST_F(IniFileTest, WriteOnAFullDiskRaisesAndLeavesTheOldFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    ASSERT_TRUE(QDir(FDir.path()).mkdir("small"));
    const TSmallFileSystem disk(FDir.filePath("small"));
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs: " << disk.Error();
    // Two of the three pages hold the old file; its replacement runs out of room half-way.
    const QByteArray old = ManyKeys(120);
    ASSERT_GT(old.size(), 4096);
    ASSERT_LE(old.size(), 8192);
    Write(old, "small/pelo.ini");
    TIniFile ini(Path("small/pelo.ini"));
    try {
        ini.WriteInteger("Main", "Zoom", 2);
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  "Unable to write to " + Path("small/pelo.ini"));
    }
    EXPECT_EQ(Read("small/pelo.ini"), old);
    EXPECT_EQ(QDir(Path("small")).entryList(QDir::Files | QDir::Hidden), QStringList{"pelo.ini"});
}

} // namespace
