/*
 * Tests the command-line helpers and the registration of a context-menu verb through
 * ManageShellVerb. TFileTypeRegistry keeps its keys, a desktop entry and mimeapps.list inside the
 * temporary XDG folders that TSettingsFolderTest sets up. Apply marks or unmarks items in one
 * registry and flushes it, Registered asks a new registry, and the tests then read the written
 * files byte for byte. ExecArguments parses an Exec value the way a launcher would, so written
 * entries can be checked to run the intended program. ExitStatusWithFileSizeLimit runs a flush in
 * a child process under a file size limit, to see how cut-short writes end.
 */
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
    // An empty line gives two empty parts, and an unclosed quote takes the rest of the line as the
    // program. Unquoted, "|" and a quote also end the program and start the parameters.
    const Case cases[] = {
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
    for (const Case& c : cases) {
        QString program;
        QString parameters;
        SplitCommandLine(QString::fromUtf8(c.Line), program, parameters);
        EXPECT_EQ(program, QString::fromUtf8(c.Program)) << c.Line;
        EXPECT_EQ(parameters, QString::fromUtf8(c.Parameters)) << c.Line;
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
    // The first pass resolves the string-value escapes before arguments are split. A backslash at
    // the very end is kept as it is.
    QString unescaped;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        if (Value[i] != u'\\' || i + 1 == Value.size()) {
            unescaped += Value[i];
            continue;
        }
        const QChar next = Value[++i];
        // \s, \n, \t and \r become their characters, and any other escaped character stands for
        // itself, so two backslashes become one.
        unescaped += next == u's'   ? QChar(u' ')
                     : next == u'n' ? QChar(u'\n')
                     : next == u't' ? QChar(u'\t')
                     : next == u'r' ? QChar(u'\r')
                                    : next;
    }
    // The second pass splits arguments at blanks outside quotes. inArgument makes a pair of empty
    // quotes give an empty argument, while a run of blanks gives none.
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < unescaped.size() &&
                       QStringLiteral("\"`$\\").contains(unescaped[i + 1])) {
                current += unescaped[++i];
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (inArgument)
                arguments += current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments += current;
    // %% becomes % only after splitting, so it applies inside and outside quotes alike. Example:
    // "/opt/a \\$b" %f loses one backslash in the first pass, and the second pass reads \$ as $,
    // giving /opt/a $b and %f.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// Derives from TSettingsFolderTest, so every registry here reads and writes under the temporary
// XDG folders.
class ShellRegistrationTest : public TSettingsFolderTest {
protected:
    TXdgFolders Folders() const {
        return {FRoot.filePath("xdg-config"), FRoot.filePath("xdg-data")};
    }
    TShellContexMenu Menu(const QString& Item,
                          const QString& Program = QStringLiteral("/opt/pelo/bin/pelo"),
                          const QString& Caption = QStringLiteral("View with Pelo")) const {
        // The extension gets a leading dot, and the class name is the item followed by "File". The
        // verb name is fixed, and the parameters are always "%1" in quotes.
        return {"." + Item, Caption, "Pelo", Item + "File", Program, "\"%1\""};
    }
    // Registers or unregisters each item in one registry, as the preferences window does.
    QString Apply(const std::vector<std::pair<QString, bool>>& Marks,
                  const QString& Program = QStringLiteral("/opt/pelo/bin/pelo"),
                  const QString& Caption = QStringLiteral("View with Pelo")) {
        // All marks go through one registry and a single Flush. The problem text returned is
        // expected to be empty on success.
        TFileTypeRegistry registry(Folders());
        for (const auto& [Item, Marked] : Marks)
            EXPECT_TRUE(ManageShellVerb(registry, Marked ? svmRegister : svmUnregister,
                                        Menu(Item, Program, Caption), false))
                << Item.toStdString();
        registry.Flush();
        return registry.Problem();
    }
    bool Registered(const QString& Item) {
        // A new registry per query, so the answer depends on what earlier Apply calls left in the
        // folders, not on one registry's memory.
        TFileTypeRegistry registry(Folders());
        return ManageShellVerb(registry, svmQuery, Menu(Item), false);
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

    TFileTypeRegistry registry(Folders());
    EXPECT_EQ(registry.ReadDefault(".gif"), "gifFile");
    EXPECT_EQ(registry.ReadDefault("gifFile\\shell\\Pelo"), "View with Pelo");
    // The command is found under other letter cases of its class, verb and subkey names, so
    // lookups do not depend on case.
    EXPECT_EQ(registry.ReadDefault("GIFFILE\\Shell\\pelo\\Command"), "/opt/pelo/bin/pelo \"%1\"");

    // The entry lists three MIME types, while mimeapps.list gets only two: image/pjpeg is offered
    // in the entry without an association being added.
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

TEST_F(ShellRegistrationTest, EachPluginFormatOffersItsMimeTypes) {
    const struct {
        const char* Extension;
        const char* MimeType;
    } cases[] = {
        {"png", "image/png"},
        {"webp", "image/webp"},
        {"tif", "image/tiff"},
        {"tga", "image/x-tga"},
        {"svg", "image/svg+xml"},
        {"svgz", "image/svg+xml-compressed"},
        {"pgm", "image/x-portable-graymap"},
        {"icns", "image/x-icns"},
    };
    // Each format is marked and unmarked on its own, and the desktop entry must be gone after each
    // unmark, so no type is left over from an earlier case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Extension);
        EXPECT_EQ(Apply({{c.Extension, true}}), "");
        EXPECT_TRUE(ReadFile(DesktopFile()).contains(QByteArray("MimeType=") + c.MimeType + ';'));
        EXPECT_TRUE(
            ReadFile(MimeApps()).contains(QByteArray(c.MimeType) + "=pelo-verb-pelo.desktop;"));
        EXPECT_EQ(Apply({{c.Extension, false}}), "");
        EXPECT_FALSE(QFileInfo::exists(DesktopFile()));
    }
}

TEST_F(ShellRegistrationTest, OtherProgramsEntriesAreKeptByteForByte) {
    // The list mixes CRLF line ends, a comment, several groups, a value without a trailing ";" and
    // a Removed Associations line naming our own desktop id. All of it must survive.
    const QByteArray original = "# managed by hand\r\n"
                                "[Default Applications]\r\n"
                                "image/gif=otherviewer.desktop\r\n"
                                "\r\n"
                                "[Added Associations]\r\n"
                                "image/gif=otherviewer.desktop;gimp.desktop;\r\n"
                                "text/plain=pelo.desktop;\r\n"
                                "image/bmp=someone.desktop\r\n"
                                "[Removed Associations]\r\n"
                                "image/jpeg=pelo-verb-pelo.desktop;\r\n";
    WriteFile(MimeApps(), original);
    // Another program's entries, one of them with a name like ours.
    const QString apps = FRoot.filePath("xdg-data/applications/");
    WriteFile(apps + "pelo.desktop", "[Desktop Entry]\nName=Other\nExec=/usr/bin/pelo %f\n");
    WriteFile(apps + "otherviewer.desktop", "[Desktop Entry]\nName=V\nExec=v %f\n");

    EXPECT_EQ(Apply({{"gif", true}, {"bmp", true}}), "");
    // Marking only appends our id to existing lines, adding a ";" first where a line had none.
    // Everything else, including the Removed Associations line, keeps its bytes.
    EXPECT_EQ(ReadFile(MimeApps()),
              QByteArray(original)
                  .replace("image/gif=otherviewer.desktop;gimp.desktop;\r\n",
                           "image/gif=otherviewer.desktop;gimp.desktop;pelo-verb-pelo.desktop;\r\n")
                  .replace("image/bmp=someone.desktop\r\n",
                           "image/bmp=someone.desktop;pelo-verb-pelo.desktop;\r\n"));

    // Unmarking gif while bmp stays marked restores only the gif line, and the entry is rewritten
    // with bmp's types.
    EXPECT_EQ(Apply({{"gif", false}, {"bmp", true}}), "");
    EXPECT_TRUE(ReadFile(MimeApps()).contains("image/gif=otherviewer.desktop;gimp.desktop;\r\n"));
    EXPECT_TRUE(ReadFile(DesktopFile()).contains("MimeType=image/bmp;image/x-bmp;"));

    EXPECT_EQ(Apply({{"gif", false}, {"bmp", false}}), "");
    // "someone.desktop" had no ";" of its own: the one added before our id goes with it.
    EXPECT_EQ(ReadFile(MimeApps()), original);
    // Another program's desktop file with a similar name keeps its content.
    EXPECT_EQ(ReadFile(apps + "pelo.desktop"),
              "[Desktop Entry]\nName=Other\nExec=/usr/bin/pelo %f\n");
    EXPECT_TRUE(QFileInfo::exists(apps + "otherviewer.desktop"));
    EXPECT_FALSE(QFileInfo::exists(DesktopFile()));
}

TEST_F(ShellRegistrationTest, AnotherCopyUpdatesTheVerbAndCaptionChangesRewriteIt) {
    // The second Apply uses another program path and caption. Afterwards there is still one verb
    // subkey, and its command and the desktop entry carry the new values.
    Apply({{"gif", true}});
    Apply({{"gif", true}}, "/home/u/build/viewer/pelo", "Mit Pelo anzeigen");
    TFileTypeRegistry registry(Folders());
    EXPECT_EQ(registry.SubKeyNames("gifFile\\shell"), QStringList{"Pelo"});
    EXPECT_EQ(registry.ReadDefault("gifFile\\shell\\Pelo\\Command"),
              "/home/u/build/viewer/pelo \"%1\"");
    const QByteArray desktop = ReadFile(DesktopFile());
    EXPECT_TRUE(desktop.contains("Name=Mit Pelo anzeigen\n"));
    EXPECT_TRUE(desktop.contains("Exec=/home/u/build/viewer/pelo %f\n"));
}

TEST_F(ShellRegistrationTest, UnmarkingLeavesOtherVerbsAndKeysAlone) {
    TFileTypeRegistry registry(Folders());
    // A lower-case class key with two foreign verbs exists first, one of them sharing our verb's
    // prefix.
    ASSERT_TRUE(registry.WriteDefault(".gif", "giffile"));
    ASSERT_TRUE(registry.WriteDefault("giffile\\shell\\open\\Command", "/usr/bin/other \"%1\""));
    ASSERT_TRUE(registry.WriteDefault("giffile\\shell\\Peloton\\Command", "/opt/pelo/bin/pelo"));
    Apply({{"gif", true}});
    // Registration adds our verb beside the existing ones rather than replacing the class.
    EXPECT_EQ(TFileTypeRegistry(Folders()).SubKeyNames("giffile\\shell"),
              (QStringList{"open", "Pelo", "Peloton"}));
    Apply({{"gif", false}});
    const TFileTypeRegistry after(Folders());
    // Only the exact verb name is removed; the verb whose name merely starts with it stays.
    EXPECT_EQ(after.SubKeyNames("giffile\\shell"), (QStringList{"open", "Peloton"}));
    EXPECT_EQ(after.ReadDefault("giffile\\shell\\open\\Command"), "/usr/bin/other \"%1\"");
    EXPECT_EQ(after.ReadDefault(".gif"), "giffile");
}

TEST_F(ShellRegistrationTest, ProgramPathWithBlanksIsQuotedAndReadBack) {
    const QString program = "/opt/my apps/pelo $1/pelo";
    Apply({{"gif", true}}, program);
    TFileTypeRegistry registry(Folders());
    // The blanks make the command quote the program, and TExtensionItem splits it back into the
    // same program and parameters.
    EXPECT_EQ(registry.ReadDefault("gifFile\\shell\\Pelo\\Command"), "\"" + program + "\" \"%1\"");
    TExtensionItem item(registry, ".gif", false);
    ASSERT_EQ(item.FindOwnVerb("Pelo"), 0);
    EXPECT_EQ(item.Verbs[0].Program, program);
    EXPECT_EQ(item.Verbs[0].Parameters, "\"%1\"");
    EXPECT_EQ(item.Verbs[0].Caption, "View with Pelo");
    // In the Exec line, the $ gets a backslash inside the quotes, and the string-value escaping
    // doubles that backslash again.
    EXPECT_TRUE(ReadFile(DesktopFile()).contains("Exec=\"/opt/my apps/pelo \\\\$1/pelo\" %f\n"));

    // The external validator is optional. Without it, the test skips after the checks above; with
    // it, a 10-second wait bounds the run.
    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QProcess process;
    process.start(validate, {DesktopFile()});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
}

TEST_F(ShellRegistrationTest, SymlinkedMimeAppsListIsEditedThroughTheLink) {
    // Kept in a dotfiles folder and linked into place, as many users do.
    const QString target = FRoot.filePath("dotfiles/mimeapps.list");
    WriteFile(target, "[Default Applications]\ntext/plain=editor.desktop\n");
    QDir().mkpath(QFileInfo(MimeApps()).absolutePath());
    ASSERT_TRUE(QFile::link(target, MimeApps()));
    Apply({{"gif", true}});
    // The link itself stays, and the added group goes into the file it points to.
    EXPECT_TRUE(QFileInfo(MimeApps()).isSymLink());
    EXPECT_EQ(ReadFile(target), "[Default Applications]\ntext/plain=editor.desktop\n"
                                "[Added Associations]\nimage/gif=pelo-verb-pelo.desktop;\n");
    Apply({{"gif", false}});
    EXPECT_TRUE(QFileInfo(MimeApps()).isSymLink());
    // Unmarking takes the target back to its first bytes.
    EXPECT_EQ(ReadFile(target), "[Default Applications]\ntext/plain=editor.desktop\n");
}

TEST_F(ShellRegistrationTest, UnparsableMimeAppsListIsLeftUntouchedAndReported) {
    const QByteArray garbage = "[Added Associations]\nthis is not a key\n\xff\xfe\n";
    // The file has a line without "=" and bytes that are not valid UTF-8.
    WriteFile(MimeApps(), garbage);
    const QString problem = Apply({{"gif", true}});
    EXPECT_TRUE(problem.contains(MimeApps())) << problem.toStdString();
    EXPECT_EQ(ReadFile(MimeApps()), garbage);
    // The verb and its desktop entry are there all the same.
    EXPECT_TRUE(Registered("gif"));
    EXPECT_TRUE(QFileInfo::exists(DesktopFile()));
}

TEST_F(ShellRegistrationTest, UnwritableKeyStoreFailsQuietly) {
    // A folder where the key file should be: nothing can be written.
    QDir().mkpath(FRoot.filePath("xdg-config/pelo/file-types.ini"));
    TFileTypeRegistry registry(Folders());
    // Registering and querying report false. Unregistering reports true, so removing nothing is
    // not treated as a failure.
    EXPECT_FALSE(ManageShellVerb(registry, svmRegister, Menu("gif"), false));
    EXPECT_FALSE(ManageShellVerb(registry, svmQuery, Menu("gif"), false));
    EXPECT_TRUE(ManageShellVerb(registry, svmUnregister, Menu("gif"), false));
}

TEST_F(ShellRegistrationTest, TheDesktopEntryRunsTheProgramWhateverItsFolderIsCalled) {
    // Each path holds characters with a meaning in Exec quoting or in a shell: blanks, quotes, $,
    // backslash, backquote and %, as well as ?, ;, |, *, < and >.
    const char* const programs[] = {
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
    for (const char* program : programs) {
        // Each Apply registers over the previous one in the same folders, replacing the program as
        // the earlier test shows.
        Apply({{"gif", true}}, QString::fromUtf8(program));
        QString exec;
        // The last Exec= line wins, and its value after the five characters of "Exec=" is parsed.
        for (const QString& line : QString::fromUtf8(ReadFile(DesktopFile())).split(u'\n'))
            if (line.startsWith(QStringLiteral("Exec=")))
                exec = line.mid(5);
        // The entry must split into exactly the program and %f, so no character of the path may
        // add, split or drop an argument.
        EXPECT_EQ(ExecArguments(exec), (QStringList{QString::fromUtf8(program), "%f"}))
            << program << " -> " << exec.toStdString();
        TFileTypeRegistry registry(Folders());
        TExtensionItem item(registry, ".gif", false);
        ASSERT_EQ(item.FindOwnVerb("Pelo"), 0) << program;
        // The key store must give the same path back through TExtensionItem.
        EXPECT_EQ(item.Verbs[0].Program, QString::fromUtf8(program));
        EXPECT_EQ(item.Verbs[0].Parameters, "\"%1\"") << program;
    }
}

TEST_F(ShellRegistrationTest, MarkingThenUnmarkingGivesBackTheUsersFileByteForByte) {
    // Files as a user may write them by hand: mixed or missing final line breaks, blanks around
    // "=" and ";", an empty value, only a comment, and empty or blank-line files.
    const char* const files[] = {
        // Mixed line breaks.
        "[Default Applications]\r\ntext/plain=editor.desktop\n[Added Associations]\r\n",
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
    for (const char* text : files) {
        const QByteArray original(text);
        WriteFile(MimeApps(), original);
        EXPECT_EQ(Apply({{"gif", true}}), "") << text;
        const QByteArray marked = ReadFile(MimeApps());
        EXPECT_TRUE(marked.contains("pelo-verb-pelo.desktop;")) << marked.toStdString();
        // Every line of the user's stays, its line break included.
        for (const QByteArray& line : original.split('\n')) {
            if (!line.contains("image/gif")) {
                EXPECT_TRUE(marked.contains(line)) << line.toStdString();
            }
        }
        EXPECT_EQ(Apply({{"gif", false}}), "") << text;
        EXPECT_EQ(ReadFile(MimeApps()), original) << text;
    }
}

TEST_F(ShellRegistrationTest, LinksPlantedAtOurFilesAreReplacedAndNeverFollowed) {
    const QString victim = FRoot.filePath("victim.txt");
    const QString keys = FRoot.filePath("xdg-config/pelo/file-types.ini");
    const QString record = FRoot.filePath("xdg-config/pelo/desktop-entries.ini");
    // Each of the three files in turn is replaced by a link to a file outside the folders, once
    // with the target present and once with it absent.
    for (const QString& planted : {keys, record, DesktopFile()}) {
        // The key folder and the desktop entry are cleared first, so the link is the only thing at
        // that path.
        QDir(FRoot.filePath("xdg-config/pelo")).removeRecursively();
        QFile::remove(DesktopFile());
        for (const bool targetExists : {true, false}) {
            QFile::remove(victim);
            QFile::remove(planted);
            if (targetExists)
                WriteFile(victim, "precious\n");
            QDir().mkpath(QFileInfo(planted).absolutePath());
            ASSERT_TRUE(QFile::link(victim, planted));
            EXPECT_EQ(Apply({{"gif", true}}), "") << planted.toStdString();
            // The target keeps its content, or stays absent, so nothing was written through the
            // link.
            EXPECT_EQ(ReadFile(victim), targetExists ? "precious\n" : "<missing>")
                << planted.toStdString();
            // The path is now a regular file, and registration still worked.
            EXPECT_FALSE(QFileInfo(planted).isSymLink()) << planted.toStdString();
            EXPECT_TRUE(Registered("gif")) << planted.toStdString();
            EXPECT_TRUE(ReadFile(DesktopFile()).contains("Name=View with Pelo\n"));
            Apply({{"gif", false}});
        }
    }

    // mimeapps.list stays a link, but one naming nothing may be a folder not mounted yet: the
    // file is not made there.
    QFile::remove(victim);
    QDir().mkpath(QFileInfo(MimeApps()).absolutePath());
    // The link's target and its folder do not exist.
    const QString unmounted = FRoot.filePath("unmounted/mimeapps.list");
    ASSERT_TRUE(QFile::link(unmounted, MimeApps()));
    const QString problem = Apply({{"gif", true}});
    // The problem names the list's path. No folder is created for the target, the link stays, and
    // the verb is still registered.
    EXPECT_TRUE(problem.contains(MimeApps())) << problem.toStdString();
    EXPECT_FALSE(QFileInfo::exists(FRoot.filePath("unmounted")));
    EXPECT_TRUE(QFileInfo(MimeApps()).isSymLink());
    EXPECT_TRUE(Registered("gif"));
}

// Runs Body in a child process whose files may not grow beyond Limit bytes (a write past it
// fails with EFBIG instead of killing the process); its exit status, or -1.
int ExitStatusWithFileSizeLimit(rlim_t Limit, const std::function<int()>& Body) {
    // fork gives the child a copy of the test's memory, so Body can use its captured references.
    // _exit ends the child without running cleanup such as static destructors.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit fileSize = {Limit, Limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::_exit(Body());
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait and a child ended by a signal. Otherwise this is the
    // value Body returned, of which only the low 8 bits reach the parent.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(ShellRegistrationTest, WritesCutShortByAFileSizeLimitFailAndLeaveTheOldFiles) {
    // The user's list, larger than the limit: its replacement cannot be written whole.
    QByteArray users = "[Default Applications]\n";
    // Grows the list line by line until it is at least 6000 bytes, above the 4096-byte limit used
    // below, so a full rewrite of it cannot fit.
    while (users.size() < 6000)
        users += "x-scheme-handler/s" + QByteArray::number(users.size()) + "=browser.desktop\n";
    const QString linked = FRoot.filePath("dotfiles/mimeapps.list");
    const QString record = FRoot.filePath("xdg-config/pelo/desktop-entries.ini");
    enum TList { Existing, Absent, LinkedList };
    struct Case {
        const char* Name;
        TList List;
        bool LongEntry; // a desktop entry larger than the limit is to be written
        bool Fails;
    };
    // An absent list is replaced by two short lines well under the limit, so that case must
    // succeed. In the others, the list or the entry cannot fit, so those must fail.
    const Case cases[] = {
        {"existing list", Existing, false, true},
        {"absent list", Absent, false, false},
        {"linked list", LinkedList, false, true},
        {"desktop entry", Absent, true, true},
    };
    for (const Case& c : cases) {
        QDir(FRoot.filePath("xdg-config")).removeRecursively();
        QDir(FRoot.filePath("xdg-data")).removeRecursively();
        QFile::remove(linked);
        // Registered before, with no limit; what is left to do is written under it.
        const QString caption =
            c.LongEntry ? QString(2000, QChar(0x20AC)) : QStringLiteral("View with Pelo");
        // Registered first with no limit, so the keys already exist. Removing the list, its record
        // section and, for the long entry, the desktop entry leaves those files for the child's
        // flush to write.
        ASSERT_EQ(Apply({{"gif", true}}, "/opt/pelo/bin/pelo", caption), "") << c.Name;
        ASSERT_TRUE(QFile::remove(MimeApps()));
        TIniFile(record).EraseSection("MimeApps");
        if (c.LongEntry) {
            ASSERT_TRUE(QFile::remove(DesktopFile()));
        }
        if (c.List == Existing)
            WriteFile(MimeApps(), users);
        if (c.List == LinkedList) {
            WriteFile(linked, users);
            ASSERT_TRUE(QFile::link(linked, MimeApps()));
        }

        // The child builds its own registry and flushes it: exit 0 means no problem was reported,
        // 1 means one was.
        const int status = ExitStatusWithFileSizeLimit(4096, [&] {
            TFileTypeRegistry registry(Folders());
            registry.Flush();
            return registry.Problem().isEmpty() ? 0 : 1;
        });
        EXPECT_EQ(status, c.Fails ? 1 : 0) << c.Name;
        switch (c.List) {
        case Existing:
            // A failed write leaves the old list, or the link and its target, exactly as they
            // were.
            EXPECT_EQ(ReadFile(MimeApps()), users) << c.Name;
            break;
        case LinkedList:
            EXPECT_TRUE(QFileInfo(MimeApps()).isSymLink()) << c.Name;
            EXPECT_EQ(ReadFile(linked), users) << c.Name;
            break;
        case Absent:
            EXPECT_EQ(ReadFile(MimeApps()),
                      "[Added Associations]\nimage/gif=pelo-verb-pelo.desktop;\n")
                << c.Name;
            break;
        }
        // The desktop entry is there whole or not at all, and no temporary file is left.
        const QByteArray desktop = ReadFile(DesktopFile());
        EXPECT_TRUE(desktop == "<missing>" || desktop.endsWith("Terminal=false\n")) << c.Name;
        for (const QString& folder : {FRoot.filePath("xdg-data/applications"),
                                      FRoot.filePath("xdg-config"), FRoot.filePath("dotfiles")})
            EXPECT_EQ(QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList())
                << c.Name << " in " << folder.toStdString();
    }
}

TEST_F(ShellRegistrationTest, AHugeCaptionFromALanguageFileCannotBreakTheRegistration) {
    QString pattern;
    // Repeats a 9-character format item while the pattern stays within TIniFile::MaxStringLength.
    // A limit of 40, for example, gives four items of 36 characters in all.
    while (pattern.size() + 9 <= TIniFile::MaxStringLength)
        pattern += QStringLiteral("%0:99999s");
    const QString caption = FormatOrUnformatted(pattern, {QStringLiteral("Pelo")});
    // The caption is passed as it comes out of the formatting. Registration must still succeed,
    // and the key file must stay under 64 KiB.
    Apply({{"gif", true}}, "/opt/pelo/bin/pelo", caption);
    EXPECT_TRUE(Registered("gif"));
    EXPECT_LT(QFileInfo(FRoot.filePath("xdg-config/pelo/file-types.ini")).size(), 64 * 1024);
    // With the language file gone, the usual caption is written again.
    Apply({{"gif", true}});
    EXPECT_TRUE(Registered("gif"));
    EXPECT_TRUE(ReadFile(DesktopFile()).contains("Name=View with Pelo\n"));
}

TEST_F(ShellRegistrationTest, AnOversizedKeyFileIsMadeAgain) {
    // Left by an earlier version: read as empty, and no write could replace it.
    const QString keys = FRoot.filePath("xdg-config/pelo/file-types.ini");
    // Starts with a valid gif key, then pads the file to one byte over TIniFile::MaxFileSize.
    WriteFile(keys, "[.gif]\n@=gifFile\n");
    ASSERT_TRUE(QFile(keys).resize(TIniFile::MaxFileSize + 1));
    EXPECT_EQ(Apply({{"gif", true}}), "");
    EXPECT_TRUE(Registered("gif"));
    // After Apply, the file has been written anew, well under 4096 bytes, and the gif verb is
    // found.
    EXPECT_LT(QFileInfo(keys).size(), 4096);
}

} // namespace
