#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "settings/caption_format.h"
#include "settings/shell_registration.h"
#include "settings_fixture.h"

namespace {

TEST(CommandLine, SplitsProgramAndParameters) {
    struct Case {
        const char* Line;
        const char* Program;
        const char* Parameters;
    };
    const Case Cases[] = {
        {"", "", ""},
        {"\"/opt/my app/pelo\" \"%1\"", "/opt/my app/pelo", "\"%1\""},
        {"\"/opt/pelo\"", "/opt/pelo", ""},
        {"/usr/bin/pelo \"%1\"", "/usr/bin/pelo", "\"%1\""},
        // A blank after a folder delimiter and before any "." belongs to the program.
        {"C:\\Program Files\\App\\app.exe %1", "C:\\Program Files\\App\\app.exe", "%1"},
        {"/opt/my app/pelo.bin %1", "/opt/my app/pelo.bin", "%1"},
        {"notepad.exe %1", "notepad.exe", "%1"},
        {"notepad %1", "notepad", "%1"},
        {"viewer|more", "viewer", "|more"},
        {"app\"quoted\"", "app", "\"quoted\""},
        {"\"unterminated", "unterminated", ""},
        // Quoted, every character is the program's; a doubled quote is one.
        {"\"/opt/a?b|c*d<e>/pelo\" \"%1\"", "/opt/a?b|c*d<e>/pelo", "\"%1\""},
        {"\"/opt/say \"\"hi\"\"/pelo\" \"%1\"", "/opt/say \"hi\"/pelo", "\"%1\""},
    };
    for (const Case& C : Cases) {
        QString Program;
        QString Parameters;
        SplitCommandLine(QString::fromUtf8(C.Line), Program, Parameters);
        EXPECT_EQ(Program, QString::fromUtf8(C.Program)) << C.Line;
        EXPECT_EQ(Parameters, QString::fromUtf8(C.Parameters)) << C.Line;
    }
}

TEST(CommandLine, ExecArgumentsAreQuotedWhereTheDesktopEntryRulesAskForIt) {
    EXPECT_EQ(QuoteExecArgument("/usr/bin/pelo"), "/usr/bin/pelo");
    EXPECT_EQ(QuoteExecArgument("/opt/my app/pelo"), "\"/opt/my app/pelo\"");
    EXPECT_EQ(QuoteExecArgument("/opt/a$b`c\"d\\e/pelo"), "\"/opt/a\\$b\\`c\\\"d\\\\e/pelo\"");
    EXPECT_EQ(QuoteExecArgument("/opt/100%/pelo"), "/opt/100%%/pelo");
}

// The arguments of an Exec key's value as a launcher following the desktop entry rules reads
// them: the string value's escapes first, then the quoting of arguments, then "%%" as "%". Other
// field codes are kept as written.
QStringList ExecArguments(const QString& Value) {
    QString Unescaped;
    for (qsizetype I = 0; I < Value.size(); ++I) {
        if (Value[I] != u'\\' || I + 1 == Value.size()) {
            Unescaped += Value[I];
            continue;
        }
        const QChar Next = Value[++I];
        Unescaped += Next == u's'   ? QChar(u' ')
                     : Next == u'n' ? QChar(u'\n')
                     : Next == u't' ? QChar(u'\t')
                     : Next == u'r' ? QChar(u'\r')
                                    : Next;
    }
    QStringList Arguments;
    QString Current;
    bool InArgument = false;
    bool Quoted = false;
    for (qsizetype I = 0; I < Unescaped.size(); ++I) {
        const QChar C = Unescaped[I];
        if (Quoted) {
            if (C == u'"') {
                Quoted = false;
            } else if (C == u'\\' && I + 1 < Unescaped.size() &&
                       QStringLiteral("\"`$\\").contains(Unescaped[I + 1])) {
                Current += Unescaped[++I];
            } else {
                Current += C;
            }
        } else if (C == u' ') {
            if (InArgument)
                Arguments += Current;
            Current.clear();
            InArgument = false;
        } else if (C == u'"') {
            Quoted = true;
            InArgument = true;
        } else {
            Current += C;
            InArgument = true;
        }
    }
    if (InArgument)
        Arguments += Current;
    for (QString& Argument : Arguments)
        Argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return Arguments;
}

class ShellRegistrationTest : public TSettingsFolderTest {
protected:
    TXdgFolders Folders() const {
        return {FRoot.filePath("xdg-config"), FRoot.filePath("xdg-data")};
    }
    TShellContexMenu Menu(const QString& Item,
                          const QString& Program = QStringLiteral("/opt/pelo/bin/pelo"),
                          const QString& Caption = QStringLiteral("View with Pelo")) const {
        return {"." + Item, Caption, "Pelo", Item + "File", Program, "\"%1\""};
    }
    // Registers or unregisters each item in one registry, as the preferences window does.
    QString Apply(const std::vector<std::pair<QString, bool>>& Marks,
                  const QString& Program = QStringLiteral("/opt/pelo/bin/pelo"),
                  const QString& Caption = QStringLiteral("View with Pelo")) {
        TFileTypeRegistry Registry(Folders());
        for (const auto& [Item, Marked] : Marks)
            EXPECT_TRUE(ManageShellVerb(Registry, Marked ? svmRegister : svmUnregister,
                                        Menu(Item, Program, Caption), false))
                << Item.toStdString();
        Registry.Flush();
        return Registry.Problem();
    }
    bool Registered(const QString& Item) {
        TFileTypeRegistry Registry(Folders());
        return ManageShellVerb(Registry, svmQuery, Menu(Item), false);
    }
    QString DesktopFile() const {
        return FRoot.filePath("xdg-data/applications/pelo-verb-pelo.desktop");
    }
    QString MimeApps() const { return FRoot.filePath("xdg-config/mimeapps.list"); }
};

TEST_F(ShellRegistrationTest, MarkingCreatesTheKeysTheDesktopEntryAndTheAssociation) {
    EXPECT_FALSE(Registered("gif"));
    EXPECT_EQ(Apply({{"gif", true}, {"jpg", true}}), "");
    EXPECT_TRUE(Registered("gif"));
    EXPECT_TRUE(Registered("jpg"));
    EXPECT_FALSE(Registered("bmp"));

    TFileTypeRegistry Registry(Folders());
    EXPECT_EQ(Registry.ReadDefault(".gif"), "gifFile");
    EXPECT_EQ(Registry.ReadDefault("gifFile\\shell\\Pelo"), "View with Pelo");
    EXPECT_EQ(Registry.ReadDefault("GIFFILE\\Shell\\pelo\\Command"), "/opt/pelo/bin/pelo \"%1\"");

    EXPECT_EQ(ReadFile(DesktopFile()), "[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=View with Pelo\n"
                                       "Exec=/opt/pelo/bin/pelo %f\n"
                                       "MimeType=image/gif;image/jpeg;image/pjpeg;\n"
                                       "NoDisplay=true\n"
                                       "Terminal=false\n");
    EXPECT_EQ(ReadFile(MimeApps()), "[Added Associations]\n"
                                    "image/gif=pelo-verb-pelo.desktop;\n"
                                    "image/jpeg=pelo-verb-pelo.desktop;\n");

    // Unmarking everything takes away exactly what was added.
    EXPECT_EQ(Apply({{"gif", false}, {"jpg", false}}), "");
    EXPECT_FALSE(Registered("gif"));
    EXPECT_FALSE(QFileInfo::exists(DesktopFile()));
    EXPECT_FALSE(QFileInfo::exists(MimeApps()));
    // The extension and class keys stay.
    EXPECT_EQ(TFileTypeRegistry(Folders()).ReadDefault(".gif"), "gifFile");
}

TEST_F(ShellRegistrationTest, OtherProgramsEntriesAreKeptByteForByte) {
    const QByteArray Original = "# managed by hand\r\n"
                                "[Default Applications]\r\n"
                                "image/gif=otherviewer.desktop\r\n"
                                "\r\n"
                                "[Added Associations]\r\n"
                                "image/gif=otherviewer.desktop;gimp.desktop;\r\n"
                                "text/plain=pelo.desktop;\r\n"
                                "image/bmp=someone.desktop\r\n"
                                "[Removed Associations]\r\n"
                                "image/jpeg=pelo-verb-pelo.desktop;\r\n";
    WriteFile(MimeApps(), Original);
    // Another program's entries, one of them with a name like ours.
    const QString Apps = FRoot.filePath("xdg-data/applications/");
    WriteFile(Apps + "pelo.desktop", "[Desktop Entry]\nName=Other\nExec=/usr/bin/pelo %f\n");
    WriteFile(Apps + "otherviewer.desktop", "[Desktop Entry]\nName=V\nExec=v %f\n");

    EXPECT_EQ(Apply({{"gif", true}, {"bmp", true}}), "");
    EXPECT_EQ(ReadFile(MimeApps()),
              QByteArray(Original)
                  .replace("image/gif=otherviewer.desktop;gimp.desktop;\r\n",
                           "image/gif=otherviewer.desktop;gimp.desktop;pelo-verb-pelo.desktop;\r\n")
                  .replace("image/bmp=someone.desktop\r\n",
                           "image/bmp=someone.desktop;pelo-verb-pelo.desktop;\r\n"));

    EXPECT_EQ(Apply({{"gif", false}, {"bmp", true}}), "");
    EXPECT_TRUE(ReadFile(MimeApps()).contains("image/gif=otherviewer.desktop;gimp.desktop;\r\n"));
    EXPECT_TRUE(ReadFile(DesktopFile()).contains("MimeType=image/bmp;image/x-bmp;"));

    EXPECT_EQ(Apply({{"gif", false}, {"bmp", false}}), "");
    // "someone.desktop" had no ";" of its own: the one added before our id goes with it.
    EXPECT_EQ(ReadFile(MimeApps()), Original);
    EXPECT_EQ(ReadFile(Apps + "pelo.desktop"),
              "[Desktop Entry]\nName=Other\nExec=/usr/bin/pelo %f\n");
    EXPECT_TRUE(QFileInfo::exists(Apps + "otherviewer.desktop"));
    EXPECT_FALSE(QFileInfo::exists(DesktopFile()));
}

TEST_F(ShellRegistrationTest, AnotherCopyUpdatesTheVerbAndCaptionChangesRewriteIt) {
    Apply({{"gif", true}});
    Apply({{"gif", true}}, "/home/u/build/viewer/pelo", "Mit Pelo anzeigen");
    TFileTypeRegistry Registry(Folders());
    EXPECT_EQ(Registry.SubKeyNames("gifFile\\shell"), QStringList{"Pelo"});
    EXPECT_EQ(Registry.ReadDefault("gifFile\\shell\\Pelo\\Command"),
              "/home/u/build/viewer/pelo \"%1\"");
    const QByteArray Desktop = ReadFile(DesktopFile());
    EXPECT_TRUE(Desktop.contains("Name=Mit Pelo anzeigen\n"));
    EXPECT_TRUE(Desktop.contains("Exec=/home/u/build/viewer/pelo %f\n"));
}

TEST_F(ShellRegistrationTest, UnmarkingLeavesOtherVerbsAndKeysAlone) {
    TFileTypeRegistry Registry(Folders());
    ASSERT_TRUE(Registry.WriteDefault(".gif", "giffile"));
    ASSERT_TRUE(Registry.WriteDefault("giffile\\shell\\open\\Command", "/usr/bin/other \"%1\""));
    ASSERT_TRUE(Registry.WriteDefault("giffile\\shell\\Peloton\\Command", "/opt/pelo/bin/pelo"));
    Apply({{"gif", true}});
    EXPECT_EQ(TFileTypeRegistry(Folders()).SubKeyNames("giffile\\shell"),
              (QStringList{"open", "Pelo", "Peloton"}));
    Apply({{"gif", false}});
    const TFileTypeRegistry After(Folders());
    EXPECT_EQ(After.SubKeyNames("giffile\\shell"), (QStringList{"open", "Peloton"}));
    EXPECT_EQ(After.ReadDefault("giffile\\shell\\open\\Command"), "/usr/bin/other \"%1\"");
    EXPECT_EQ(After.ReadDefault(".gif"), "giffile");
}

TEST_F(ShellRegistrationTest, ProgramPathWithBlanksIsQuotedAndReadBack) {
    const QString Program = "/opt/my apps/pelo $1/pelo";
    Apply({{"gif", true}}, Program);
    TFileTypeRegistry Registry(Folders());
    EXPECT_EQ(Registry.ReadDefault("gifFile\\shell\\Pelo\\Command"), "\"" + Program + "\" \"%1\"");
    TExtensionItem Item(Registry, ".gif", false);
    ASSERT_EQ(Item.FindOwnVerb("Pelo"), 0);
    EXPECT_EQ(Item.Verbs[0].Program, Program);
    EXPECT_EQ(Item.Verbs[0].Parameters, "\"%1\"");
    EXPECT_EQ(Item.Verbs[0].Caption, "View with Pelo");
    EXPECT_TRUE(ReadFile(DesktopFile()).contains("Exec=\"/opt/my apps/pelo \\\\$1/pelo\" %f\n"));

    const QString Validate = QStandardPaths::findExecutable("desktop-file-validate");
    if (Validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QProcess Process;
    Process.start(Validate, {DesktopFile()});
    ASSERT_TRUE(Process.waitForFinished(10000));
    EXPECT_EQ(Process.exitCode(), 0) << Process.readAllStandardOutput().toStdString();
}

TEST_F(ShellRegistrationTest, SymlinkedMimeAppsListIsEditedThroughTheLink) {
    // Kept in a dotfiles folder and linked into place, as many users do.
    const QString Target = FRoot.filePath("dotfiles/mimeapps.list");
    WriteFile(Target, "[Default Applications]\ntext/plain=editor.desktop\n");
    QDir().mkpath(QFileInfo(MimeApps()).absolutePath());
    ASSERT_TRUE(QFile::link(Target, MimeApps()));
    Apply({{"gif", true}});
    EXPECT_TRUE(QFileInfo(MimeApps()).isSymLink());
    EXPECT_EQ(ReadFile(Target), "[Default Applications]\ntext/plain=editor.desktop\n"
                                "[Added Associations]\nimage/gif=pelo-verb-pelo.desktop;\n");
    Apply({{"gif", false}});
    EXPECT_TRUE(QFileInfo(MimeApps()).isSymLink());
    EXPECT_EQ(ReadFile(Target), "[Default Applications]\ntext/plain=editor.desktop\n");
}

TEST_F(ShellRegistrationTest, UnparsableMimeAppsListIsLeftUntouchedAndReported) {
    const QByteArray Garbage = "[Added Associations]\nthis is not a key\n\xff\xfe\n";
    WriteFile(MimeApps(), Garbage);
    const QString Problem = Apply({{"gif", true}});
    EXPECT_TRUE(Problem.contains(MimeApps())) << Problem.toStdString();
    EXPECT_EQ(ReadFile(MimeApps()), Garbage);
    // The verb and its desktop entry are there all the same.
    EXPECT_TRUE(Registered("gif"));
    EXPECT_TRUE(QFileInfo::exists(DesktopFile()));
}

TEST_F(ShellRegistrationTest, UnwritableKeyStoreFailsQuietly) {
    // A folder where the key file should be: nothing can be written.
    QDir().mkpath(FRoot.filePath("xdg-config/pelo/file-types.ini"));
    TFileTypeRegistry Registry(Folders());
    EXPECT_FALSE(ManageShellVerb(Registry, svmRegister, Menu("gif"), false));
    EXPECT_FALSE(ManageShellVerb(Registry, svmQuery, Menu("gif"), false));
    EXPECT_TRUE(ManageShellVerb(Registry, svmUnregister, Menu("gif"), false));
}

TEST_F(ShellRegistrationTest, TheDesktopEntryRunsTheProgramWhateverItsFolderIsCalled) {
    const char* const Programs[] = {
        "/opt/pelo/bin/pelo",
        "/opt/my apps/pelo",
        "/opt/what?/pelo",
        "/opt/say \"hi\"/pelo",
        "/opt/\"/pelo",
        "/opt/a$HOME/pelo",
        "/opt/back\\slash/pelo",
        "/opt/`touch x`/pelo",
        "/opt/100%/pelo",
        "/opt/it's; a|b*c<d>/pelo",
        "/opt/ \" $ \\ ` ? % mixed/pelo",
    };
    for (const char* Program : Programs) {
        Apply({{"gif", true}}, QString::fromUtf8(Program));
        QString Exec;
        for (const QString& Line : QString::fromUtf8(ReadFile(DesktopFile())).split(u'\n'))
            if (Line.startsWith(QStringLiteral("Exec=")))
                Exec = Line.mid(5);
        EXPECT_EQ(ExecArguments(Exec), (QStringList{QString::fromUtf8(Program), "%f"}))
            << Program << " -> " << Exec.toStdString();
        TFileTypeRegistry Registry(Folders());
        TExtensionItem Item(Registry, ".gif", false);
        ASSERT_EQ(Item.FindOwnVerb("Pelo"), 0) << Program;
        EXPECT_EQ(Item.Verbs[0].Program, QString::fromUtf8(Program));
        EXPECT_EQ(Item.Verbs[0].Parameters, "\"%1\"") << Program;
    }
}

TEST_F(ShellRegistrationTest, MarkingThenUnmarkingGivesBackTheUsersFileByteForByte) {
    const char* const Files[] = {
        // Mixed line breaks.
        "[Default Applications]\r\ntext/plain=editor.desktop\n[Added Associations]\r\n"
        "image/png=viewer.desktop;\n",
        // Blanks around "=" and ";", and no ";" after the last id.
        "[Added Associations]\nimage/gif = a.desktop ; b.desktop\nimage/png=c.desktop;\n",
        "[Added Associations]\r\nimage/gif=a.desktop;b.desktop  \r\n",
        "[Added Associations]\nimage/gif=\n",
        // No line break at the end, with and without the group.
        "[Added Associations]\nimage/png=viewer.desktop;",
        "[Added Associations]\nimage/gif=a.desktop",
        "[Default Applications]\r\ntext/plain=editor.desktop",
        "# only a comment",
        "",
        "\n\n",
    };
    for (const char* Text : Files) {
        const QByteArray Original(Text);
        WriteFile(MimeApps(), Original);
        EXPECT_EQ(Apply({{"gif", true}}), "") << Text;
        const QByteArray Marked = ReadFile(MimeApps());
        EXPECT_TRUE(Marked.contains("pelo-verb-pelo.desktop;")) << Marked.toStdString();
        // Every line of the user's stays, its line break included.
        for (const QByteArray& Line : Original.split('\n')) {
            if (!Line.contains("image/gif")) {
                EXPECT_TRUE(Marked.contains(Line)) << Line.toStdString();
            }
        }
        EXPECT_EQ(Apply({{"gif", false}}), "") << Text;
        EXPECT_EQ(ReadFile(MimeApps()), Original) << Text;
    }
}

TEST_F(ShellRegistrationTest, LinksPlantedAtOurFilesAreReplacedAndNeverFollowed) {
    const QString Victim = FRoot.filePath("victim.txt");
    const QString Keys = FRoot.filePath("xdg-config/pelo/file-types.ini");
    const QString Record = FRoot.filePath("xdg-config/pelo/desktop-entries.ini");
    for (const QString& Planted : {Keys, Record, DesktopFile()}) {
        QDir(FRoot.filePath("xdg-config/pelo")).removeRecursively();
        QFile::remove(DesktopFile());
        for (const bool TargetExists : {true, false}) {
            QFile::remove(Victim);
            QFile::remove(Planted);
            if (TargetExists)
                WriteFile(Victim, "precious\n");
            QDir().mkpath(QFileInfo(Planted).absolutePath());
            ASSERT_TRUE(QFile::link(Victim, Planted));
            EXPECT_EQ(Apply({{"gif", true}}), "") << Planted.toStdString();
            EXPECT_EQ(ReadFile(Victim), TargetExists ? "precious\n" : "<missing>")
                << Planted.toStdString();
            EXPECT_FALSE(QFileInfo(Planted).isSymLink()) << Planted.toStdString();
            EXPECT_TRUE(Registered("gif")) << Planted.toStdString();
            EXPECT_TRUE(ReadFile(DesktopFile()).contains("Name=View with Pelo\n"));
            Apply({{"gif", false}});
        }
    }

    // mimeapps.list stays a link, but one naming nothing may be a folder not mounted yet: the
    // file is not made there.
    QFile::remove(Victim);
    QDir().mkpath(QFileInfo(MimeApps()).absolutePath());
    const QString Unmounted = FRoot.filePath("unmounted/mimeapps.list");
    ASSERT_TRUE(QFile::link(Unmounted, MimeApps()));
    const QString Problem = Apply({{"gif", true}});
    EXPECT_TRUE(Problem.contains(MimeApps())) << Problem.toStdString();
    EXPECT_FALSE(QFileInfo::exists(FRoot.filePath("unmounted")));
    EXPECT_TRUE(QFileInfo(MimeApps()).isSymLink());
    EXPECT_TRUE(Registered("gif"));
}

// Runs Body in a child process whose files may not grow beyond Limit bytes (a write past it
// fails with EFBIG instead of killing the process); its exit status, or -1.
int ExitStatusWithFileSizeLimit(rlim_t Limit, const std::function<int()>& Body) {
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit FileSize = {Limit, Limit};
        ::setrlimit(RLIMIT_FSIZE, &FileSize);
        ::_exit(Body());
    }
    int Status = 0;
    if (Child < 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return -1;
    return WEXITSTATUS(Status);
}

TEST_F(ShellRegistrationTest, WritesCutShortByAFileSizeLimitFailAndLeaveTheOldFiles) {
    // The user's list, larger than the limit: its replacement cannot be written whole.
    QByteArray Users = "[Default Applications]\n";
    while (Users.size() < 6000)
        Users += "x-scheme-handler/s" + QByteArray::number(Users.size()) + "=browser.desktop\n";
    const QString Linked = FRoot.filePath("dotfiles/mimeapps.list");
    const QString Record = FRoot.filePath("xdg-config/pelo/desktop-entries.ini");
    enum TList { Existing, Absent, LinkedList };
    struct Case {
        const char* Name;
        TList List;
        bool LongEntry; // a desktop entry larger than the limit is to be written
        bool Fails;
    };
    const Case Cases[] = {
        {"existing list", Existing, false, true},
        {"absent list", Absent, false, false},
        {"linked list", LinkedList, false, true},
        {"desktop entry", Absent, true, true},
    };
    for (const Case& C : Cases) {
        QDir(FRoot.filePath("xdg-config")).removeRecursively();
        QDir(FRoot.filePath("xdg-data")).removeRecursively();
        QFile::remove(Linked);
        // Registered before, with no limit; what is left to do is written under it.
        const QString Caption =
            C.LongEntry ? QString(2000, QChar(0x20AC)) : QStringLiteral("View with Pelo");
        ASSERT_EQ(Apply({{"gif", true}}, "/opt/pelo/bin/pelo", Caption), "") << C.Name;
        ASSERT_TRUE(QFile::remove(MimeApps()));
        TIniFile(Record).EraseSection("MimeApps");
        if (C.LongEntry) {
            ASSERT_TRUE(QFile::remove(DesktopFile()));
        }
        if (C.List == Existing)
            WriteFile(MimeApps(), Users);
        if (C.List == LinkedList) {
            WriteFile(Linked, Users);
            ASSERT_TRUE(QFile::link(Linked, MimeApps()));
        }

        const int Status = ExitStatusWithFileSizeLimit(4096, [&] {
            TFileTypeRegistry Registry(Folders());
            Registry.Flush();
            return Registry.Problem().isEmpty() ? 0 : 1;
        });
        EXPECT_EQ(Status, C.Fails ? 1 : 0) << C.Name;
        switch (C.List) {
        case Existing:
            EXPECT_EQ(ReadFile(MimeApps()), Users) << C.Name;
            break;
        case LinkedList:
            EXPECT_TRUE(QFileInfo(MimeApps()).isSymLink()) << C.Name;
            EXPECT_EQ(ReadFile(Linked), Users) << C.Name;
            break;
        case Absent:
            EXPECT_EQ(ReadFile(MimeApps()),
                      "[Added Associations]\nimage/gif=pelo-verb-pelo.desktop;\n")
                << C.Name;
            break;
        }
        // The desktop entry is there whole or not at all, and no temporary file is left.
        const QByteArray Desktop = ReadFile(DesktopFile());
        EXPECT_TRUE(Desktop == "<missing>" || Desktop.endsWith("Terminal=false\n")) << C.Name;
        for (const QString& Folder : {FRoot.filePath("xdg-data/applications"),
                                      FRoot.filePath("xdg-config"), FRoot.filePath("dotfiles")})
            EXPECT_EQ(QDir(Folder).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList())
                << C.Name << " in " << Folder.toStdString();
    }
}

TEST_F(ShellRegistrationTest, AHugeCaptionFromALanguageFileCannotBreakTheRegistration) {
    QString Pattern;
    while (Pattern.size() + 9 <= TIniFile::MaxStringLength)
        Pattern += QStringLiteral("%0:99999s");
    const QString Caption = FormatOrUnformatted(Pattern, {QStringLiteral("Pelo")});
    Apply({{"gif", true}}, "/opt/pelo/bin/pelo", Caption);
    EXPECT_TRUE(Registered("gif"));
    EXPECT_LT(QFileInfo(FRoot.filePath("xdg-config/pelo/file-types.ini")).size(), 64 * 1024);
    // With the language file gone, the usual caption is written again.
    Apply({{"gif", true}});
    EXPECT_TRUE(Registered("gif"));
    EXPECT_TRUE(ReadFile(DesktopFile()).contains("Name=View with Pelo\n"));
}

TEST_F(ShellRegistrationTest, AnOversizedKeyFileIsMadeAgain) {
    // Left by an earlier version: read as empty, and no write could replace it.
    const QString Keys = FRoot.filePath("xdg-config/pelo/file-types.ini");
    WriteFile(Keys, "[.gif]\n@=gifFile\n");
    ASSERT_TRUE(QFile(Keys).resize(TIniFile::MaxFileSize + 1));
    EXPECT_EQ(Apply({{"gif", true}}), "");
    EXPECT_TRUE(Registered("gif"));
    EXPECT_LT(QFileInfo(Keys).size(), 4096);
}

} // namespace
