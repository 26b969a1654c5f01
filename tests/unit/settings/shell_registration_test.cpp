#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/registry.h"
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
    // "someone.desktop" had no ";" of its own: the one added before our id stays.
    EXPECT_EQ(ReadFile(MimeApps()), QByteArray(Original).replace("image/bmp=someone.desktop\r\n",
                                                                 "image/bmp=someone.desktop;\r\n"));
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

} // namespace
