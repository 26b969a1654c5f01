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

class IniFileTest : public testing::Test {
protected:
    QString Path(const QString& Name = QStringLiteral("pelo.ini")) const {
        return FDir.filePath(Name);
    }
    void Write(const QByteArray& Content, const QString& Name = QStringLiteral("pelo.ini")) {
        QFile File(Path(Name));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Content);
    }
    QByteArray Read(const QString& Name = QStringLiteral("pelo.ini")) const {
        QFile File(Path(Name));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir FDir;
};

TEST(IniFileEncoding, IntegersParseDecimalAndBothHexForms) {
    struct Case {
        const char* Text;
        bool Ok;
        int Value;
    };
    const Case Cases[] = {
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
    for (const Case& C : Cases) {
        int Value = 12345;
        EXPECT_EQ(TIniFile::ParseInteger(QString::fromLatin1(C.Text), Value), C.Ok) << C.Text;
        if (C.Ok) {
            EXPECT_EQ(Value, C.Value) << C.Text;
        }
    }
}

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
    const TIniFile Ini(Path());
    EXPECT_TRUE(Ini.ReadBool("Main", "StatusBar", false));
    EXPECT_FALSE(Ini.ReadBool("Main", "Loop", true));
    EXPECT_TRUE(Ini.ReadBool("Main", "AutoPlay", false)); // any integer but 0
    EXPECT_TRUE(Ini.ReadBool("Main", "ShowHints", true)); // unparsable: the default
    EXPECT_FALSE(Ini.ReadBool("Main", "ShowHints", false));
    EXPECT_FALSE(Ini.ReadBool("Main", "Missing", false));
    EXPECT_EQ(Ini.ReadInteger("Main", "Number", -1), 16);
    EXPECT_EQ(Ini.ReadInteger("Other", "Number", -1), 5);
    EXPECT_EQ(Ini.ReadInteger("Main", "Text", -1), -1);
    EXPECT_EQ(Ini.ReadString("Main", "Text", "x"), "hello world");
    EXPECT_EQ(Ini.ReadString("Main", "Empty", "x"), ""); // present but empty is not missing
    EXPECT_EQ(Ini.ReadInteger("Main", "Empty", 3), 3);
    EXPECT_EQ(Ini.ReadString("Nowhere", "Text", "def"), "def");
}

TEST_F(IniFileTest, NamesCompareWithoutCaseAndFirstOccurrenceWins) {
    Write("[main]\nKEY=first\nkey=second\n[MAIN]\nKey=third\nOnlyLater=4\n");
    const TIniFile Ini(Path());
    EXPECT_EQ(Ini.ReadString("Main", "key", ""), "first");
    // The first section of a name is the one that counts.
    EXPECT_EQ(Ini.ReadString("Main", "OnlyLater", "none"), "none");
    EXPECT_EQ(Ini.ReadSections(), QStringList{"main"});
    EXPECT_EQ(Ini.ReadSection("MAIN"), QStringList{"KEY"});
}

TEST_F(IniFileTest, StringsStopAt2047Characters) {
    const QString Long(5000, u'x');
    TIniFile Ini(Path());
    Ini.WriteString("S", "K", Long);
    EXPECT_EQ(Ini.ReadString("S", "K", "").size(), TIniFile::MaxStringLength);
    // UTF-8 text round-trips, and the cut never splits a surrogate pair.
    const QString Emoji = QString(2046, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
    Ini.WriteString("S", "Emoji", Emoji);
    EXPECT_EQ(Ini.ReadString("S", "Emoji", ""), QString(2046, u'a'));
    Ini.WriteString("S", "Umlaut", QString::fromUtf8("Größe"));
    EXPECT_EQ(Ini.ReadString("S", "Umlaut", ""), QString::fromUtf8("Größe"));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineByteForByte) {
    const QByteArray Before = "; a comment\r\n"
                              "orphan=before any section\r\n"
                              "[Main]\r\n"
                              "  StatusBar = 1 \r\n"
                              "junk line without equals\r\n"
                              "Loop=1\r\n"
                              "\r\n"
                              "[Toolbar]\r\n"
                              "Zoom=2"; // no line break at the end
    Write(Before);
    TIniFile Ini(Path());
    Ini.WriteBool("main", "LOOP", false);
    EXPECT_EQ(Read(), QByteArray(Before).replace("Loop=1", "Loop=0"));

    Ini.WriteInteger("Main", "ToolBarPos", 3); // new key after the section's last key
    Ini.WriteInteger("Toolbar", "AnimationSpeed", 4);
    Ini.WriteInteger("MAIN", "statusbar", 0);         // spelling and blanks before the value stay
    Ini.WriteString("Main Window", "Win.State", "2"); // new section at the end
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
    EXPECT_EQ(Ini.ReadString("", "orphan", "none"), "none");
}

TEST_F(IniFileTest, LineBreaksInValuesCannotStartNewKeys) {
    TIniFile Ini(Path());
    Ini.WriteString("Main", "Language", "Evil\n[Main]\nLoop=0");
    EXPECT_EQ(Ini.ReadSections(), QStringList{"Main"});
    EXPECT_EQ(Ini.ReadSection("Main"), QStringList{"Language"});
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyRemoveOnlyTheirLines) {
    Write("[A]\nx=1\n[B]\ny=2\nz=3\n[a]\nw=4\n[C]\nv=5\n");
    TIniFile Ini(Path());
    Ini.DeleteKey("B", "Y");
    EXPECT_EQ(Read(), "[A]\nx=1\n[B]\nz=3\n[a]\nw=4\n[C]\nv=5\n");
    Ini.EraseSection("A");
    EXPECT_EQ(Read(), "[B]\nz=3\n[C]\nv=5\n");
    EXPECT_FALSE(Ini.SectionExists("A"));
    EXPECT_TRUE(Ini.SectionExists("c"));
    EXPECT_TRUE(Ini.ValueExists("b", "Z"));
}

TEST_F(IniFileTest, SectionWithoutKeysDoesNotExist) {
    Write("[Main Window]\n\n[Main]\nLoop=1\n");
    const TIniFile Ini(Path());
    EXPECT_FALSE(Ini.SectionExists("Main Window"));
    EXPECT_TRUE(Ini.SectionExists("Main"));
}

TEST_F(IniFileTest, WriteIntoMissingFolderFailsUnlessAskedToCreateIt) {
    const QString Deep = FDir.filePath("no/such/folder/pelo.ini");
    TIniFile Ini(Deep);
    try {
        Ini.WriteBool("Main", "Loop", true);
        FAIL() << "no exception";
    } catch (const EIniFileException& Error) {
        EXPECT_EQ(QString::fromStdString(Error.Message()), "Unable to write to " + Deep);
    }
    EXPECT_FALSE(QFile::exists(Deep));
    Ini.SetCreateFolderOnWrite(true);
    Ini.WriteBool("Main", "Loop", true);
    EXPECT_TRUE(Ini.ReadBool("Main", "Loop", false));
}

TEST_F(IniFileTest, WriteInterruptedBeforeTheRenameLeavesTheOldFile) {
    const QByteArray Old = "[Main]\nLoop=1\nStatusBar=1\n";
    Write(Old);
    struct TInterrupted {};
    TIniFile::SetBeforeCommitHookForTesting([] { throw TInterrupted(); });
    TIniFile Ini(Path());
    EXPECT_THROW(Ini.WriteBool("Main", "Loop", false), TInterrupted);
    TIniFile::SetBeforeCommitHookForTesting(nullptr);

    EXPECT_EQ(Read(), Old);
    EXPECT_TRUE(Ini.ReadBool("Main", "Loop", false));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{"pelo.ini"});
}

TEST_F(IniFileTest, UnwritableTargetRaisesAndLeavesTheOldFile) {
    // A folder in the file's place cannot be replaced by a file.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("pelo.ini"));
    TIniFile Ini(Path());
    EXPECT_THROW(Ini.WriteBool("Main", "Loop", false), EIniFileException);
    EXPECT_TRUE(QFileInfo(Path()).isDir());
    EXPECT_TRUE(Ini.ReadBool("Main", "Loop", true));
}

TEST_F(IniFileTest, HostileFilesReadAsDefaultsWithinBoundedTime) {
    QByteArray Garbage;
    quint32 Seed = 12345;
    for (int I = 0; I < 200000; ++I) {
        Seed = Seed * 1103515245u + 12345u;
        Garbage += static_cast<char>(Seed >> 24);
    }
    QByteArray ManyLines = "[Main]\n";
    for (int I = 0; I < 100000; ++I)
        ManyLines += "Key" + QByteArray::number(I) + "=" + QByteArray::number(I) + "\n";
    ManyLines += "Loop=0\n";
    QByteArray LongLine = "[Main]\nLoop=" + QByteArray(10 * 1024 * 1024, '7') + "\nZoom=2\n";
    const QByteArray NoSections = "Loop=0\nStatusBar=0\n=\n==\n[\n]\n[]\n";
    const QByteArray Duplicates = "[Main]\nLoop=0\nLoop=1\n[Main]\nLoop=1\n";
    QByteArray Nul = QByteArray("[Main]\nLoop=0\0\nZoom=\0\n", 22);

    struct Case {
        const char* Name;
        QByteArray Content;
        bool Loop;
        int Zoom;
    };
    const Case Cases[] = {
        {"garbage", Garbage, true, -1},        {"many lines", ManyLines, false, -1},
        {"long line", LongLine, true, 2},      {"no sections", NoSections, true, -1},
        {"duplicates", Duplicates, false, -1}, {"nul bytes", Nul, true, -1},
    };
    for (const Case& C : Cases) {
        Write(C.Content);
        QElapsedTimer Timer;
        Timer.start();
        TIniFile Ini(Path());
        EXPECT_EQ(Ini.ReadBool("Main", "Loop", true), C.Loop) << C.Name;
        EXPECT_EQ(Ini.ReadInteger("Main", "Zoom", -1), C.Zoom) << C.Name;
        // Writing keeps the rest of the file as it was.
        Ini.WriteInteger("Toolbar", "Zoom", 1);
        EXPECT_EQ(Ini.ReadInteger("Toolbar", "Zoom", -1), 1) << C.Name;
        EXPECT_TRUE(Read().startsWith(C.Content)) << C.Name;
        EXPECT_LT(Timer.elapsed(), 10000) << C.Name;
    }
}

TEST_F(IniFileTest, FilesBeyondTheSizeLimitAreNeitherReadNorReplaced) {
    QByteArray Huge = "[Main]\nLoop=0\n" + QByteArray(TIniFile::MaxFileSize, ' ');
    Write(Huge);
    TIniFile Ini(Path());
    EXPECT_TRUE(Ini.ReadBool("Main", "Loop", true));
    EXPECT_THROW(Ini.WriteBool("Main", "Loop", true), EIniFileException);
    EXPECT_EQ(QFileInfo(Path()).size(), Huge.size());
}

TEST_F(IniFileTest, SpecialFilesAreNotOpened) {
    // Reading a FIFO would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.ini")).constData(), 0600), 0);
    TIniFile Ini(Path("fifo.ini"));
    EXPECT_EQ(Ini.ReadInteger("Main", "Zoom", 9), 9);
    EXPECT_THROW(Ini.WriteInteger("Main", "Zoom", 1), EIniFileException);
    // A folder reads as an empty file.
    EXPECT_EQ(TIniFile(FDir.path()).ReadString("Main", "Zoom", "d"), "d");
}

// Runs Body in a child process whose writes fail with EFBIG past FileSizeLimit bytes of a file (a
// failure in the middle of a write, as a full disk gives); Body's result is the exit status, or
// -1 when the child did not end normally.
int ExitStatusWithFileSizeLimit(rlim_t FileSizeLimit, const std::function<int()>& Body) {
    const pid_t Child = ::fork();
    if (Child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{FileSizeLimit, FileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        ::_exit(Body());
    }
    int Status = 0;
    if (Child < 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return -1;
    return WEXITSTATUS(Status);
}

// A settings file of several keys, larger than a write may get before it fails.
QByteArray ManyKeys(int Count) {
    QByteArray Content = "[Main]\nLoop=1\n";
    for (int I = 0; I < Count; ++I)
        Content += "Key" + QByteArray::number(I) + "=" + QByteArray(40, 'v') + "\n";
    return Content;
}

TEST_F(IniFileTest, WriteCutShortByAFileSizeLimitRaisesAndLeavesTheOldFile) {
    const QByteArray Old = ManyKeys(20);
    Write(Old);
    const QString Expected = "Unable to write to " + Path();
    const int Status = ExitStatusWithFileSizeLimit(Old.size() / 2, [&] {
        try {
            TIniFile(Path()).WriteBool("Main", "Loop", false);
            return 10; // the write was taken for a success
        } catch (const EIniFileException& Error) {
            return QString::fromStdString(Error.Message()) == Expected ? 0 : 11;
        }
    });
    EXPECT_EQ(Status, 0) << "10: no exception, 11: another message";
    EXPECT_EQ(Read(), Old);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pelo.ini"});
}

TEST_F(IniFileTest, ALinkPlantedAtTheFileIsReplacedNeverWrittenThrough) {
    struct Case {
        const char* Name;
        bool TargetExists;
    };
    const Case Cases[] = {{"to another file", true}, {"to nothing", false}};
    for (const Case& C : Cases) {
        const QString Victim = Path("victim");
        QFile::remove(Victim);
        QFile::remove(Path());
        if (C.TargetExists)
            Write("[Main]\nsecret=1\n", "victim");
        ASSERT_TRUE(QFile::link(Victim, Path())) << C.Name;

        TIniFile Ini(Path());
        Ini.WriteStrings({{"Main", "Loop", "0"}, {"Main", "Zoom", "2"}});
        EXPECT_FALSE(QFileInfo(Path()).isSymLink()) << C.Name;
        EXPECT_EQ(Read(), "[Main]\nLoop=0\nZoom=2\n") << C.Name;
        EXPECT_EQ(Read("victim"), C.TargetExists ? "[Main]\nsecret=1\n" : "<missing>") << C.Name;

        // Erasing through a link touches nothing behind it either.
        QFile::remove(Path());
        ASSERT_TRUE(QFile::link(Victim, Path()));
        Ini.EraseSection("Main");
        Ini.DeleteKey("Main", "secret");
        EXPECT_EQ(Read("victim"), C.TargetExists ? "[Main]\nsecret=1\n" : "<missing>") << C.Name;
    }
}

TEST_F(IniFileTest, ManyValuesAreWrittenInOneReplacement) {
    Write("; kept\n[Main]\nLoop=1\n");
    int Commits = 0;
    TIniFile::SetBeforeCommitHookForTesting([&] { ++Commits; });
    TIniFile(Path()).WriteStrings({{"Main", "Loop", "0"},
                                   {"Main", "Zoom", "2"},
                                   {"Toolbar", "Speed", "3"},
                                   {"main", "loop", "1"}});
    TIniFile::SetBeforeCommitHookForTesting(nullptr);
    EXPECT_EQ(Commits, 1);
    // Later values of the same key win, as they would written one by one.
    EXPECT_EQ(Read(), "; kept\n[Main]\nLoop=1\nZoom=2\n[Toolbar]\nSpeed=3\n");
}

// A tmpfs of a few pages mounted for one test, unmounted whatever the test does.
class TSmallFileSystem {
public:
    explicit TSmallFileSystem(const QString& Folder) : FFolder(QFile::encodeName(Folder)) {
        if (::mount("tmpfs", FFolder.constData(), "tmpfs", 0, "size=12k") == 0)
            FMounted = true;
        else
            FError = std::strerror(errno);
    }
    ~TSmallFileSystem() {
        if (FMounted)
            ::umount2(FFolder.constData(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool Mounted() const { return FMounted; }
    const char* Error() const { return FError; }

private:
    QByteArray FFolder;
    bool FMounted = false;
    const char* FError = "";
};

TEST_F(IniFileTest, WriteOnAFullDiskRaisesAndLeavesTheOldFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    ASSERT_TRUE(QDir(FDir.path()).mkdir("small"));
    const TSmallFileSystem Disk(FDir.filePath("small"));
    if (!Disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs: " << Disk.Error();
    // Two of the three pages hold the old file; its replacement runs out of room half-way.
    const QByteArray Old = ManyKeys(120);
    ASSERT_GT(Old.size(), 4096);
    ASSERT_LE(Old.size(), 8192);
    Write(Old, "small/pelo.ini");
    TIniFile Ini(Path("small/pelo.ini"));
    try {
        Ini.WriteInteger("Main", "Zoom", 2);
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& Error) {
        EXPECT_EQ(QString::fromStdString(Error.Message()),
                  "Unable to write to " + Path("small/pelo.ini"));
    }
    EXPECT_EQ(Read("small/pelo.ini"), Old);
    EXPECT_EQ(QDir(Path("small")).entryList(QDir::Files | QDir::Hidden), QStringList{"pelo.ini"});
}

} // namespace
