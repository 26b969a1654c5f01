/*
 * Checks how TKx_App chooses its settings files and how it saves and restores the main window's
 * placement. The .cfg and .ini names follow the executable path set for testing. A UserPath in the
 * .cfg's [Main] section redirects the .ini to another folder, and a read-only program folder sends
 * it to the XDG config folder instead. The .cfg is only ever read, and unusable .cfg files leave
 * the .ini in the program folder. PlacementTest fixes the work area so centring and stored
 * rectangles can be checked as exact numbers in the [Main Window] section.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/ini_file.h"
#include "settings/kx_app.h"
#include "settings_fixture.h"

namespace {

class KxAppTest : public TSettingsFolderTest {};

// Only the last extension is replaced, a name without one gets .cfg and .ini appended, and '*' and
// '?' in a folder name are taken literally.
TEST_F(KxAppTest, FileNamesFollowTheExecutable) {
    struct Case {
        const char* Executable;
        const char* Cfg;
        const char* Ini;
    };
    const Case cases[] = {
        {"bin/pelo", "bin/pelo.cfg", "bin/pelo.ini"},
        {"bin/pelo.bin", "bin/pelo.cfg", "bin/pelo.ini"},
        {"bin/pelo.x.y", "bin/pelo.x.cfg", "bin/pelo.x.ini"},
        // Wildcard characters are ordinary file-name characters here.
        {"a*b?c/pelo", "a*b?c/pelo.cfg", "a*b?c/pelo.ini"},
    };
    for (const Case& c : cases) {
        const QString exe = FRoot.filePath(QString::fromLatin1(c.Executable));
        QDir().mkpath(QFileInfo(exe).absolutePath());
        TKx_App::SetExecutablePathForTesting(exe);
        const TKx_App app;
        EXPECT_EQ(app.CfgFileName(), FRoot.filePath(QString::fromLatin1(c.Cfg))) << c.Executable;
        EXPECT_EQ(app.IniFileName(), FRoot.filePath(QString::fromLatin1(c.Ini))) << c.Executable;
        EXPECT_EQ(app.mainSection(), "Main");
    }
}

// UserPath is found without case in both section and key, loses a trailing slash, and gets
// pelo.ini appended. A blank value, another section, a key before any section, or 4096 bytes of
// 0xff all leave the .ini beside the executable.
TEST_F(KxAppTest, UserPathRedirectsTheSettingsFile) {
    struct Case {
        QByteArray Cfg;
        QString Expected;
    };
    const QString beside = ExeFolder() + "/pelo.ini";
    const Case cases[] = {
        {"[Main]\nUserPath=/srv/shared\n", "/srv/shared/pelo.ini"},
        {"[main]\nuserpath=/srv/shared/\n", "/srv/shared/pelo.ini"},
        {"[Main]\nUserPath=   \n", beside},
        {"[Main]\nUserPath=\n", beside},
        {"[Other]\nUserPath=/srv/shared\n", beside},
        {"UserPath=/srv/shared\n", beside}, // a key without a section
        {QByteArray(4096, '\xff'), beside},
    };
    for (const Case& c : cases) {
        WriteCfg(c.Cfg);
        const TKx_App app;
        EXPECT_EQ(app.IniFileName(), c.Expected) << c.Cfg.left(40).constData();
    }
}

// Neither 100000 other keys without UserPath nor a key lacking '=' before a broken header
// redirects anything. The 10 MiB value is cut to 2047 characters and used as the folder. After
// each case the .cfg must still hold exactly the bytes written.
TEST_F(KxAppTest, HostileRedirectionFilesFallBackToTheProgramFolder) {
    const QString beside = ExeFolder() + "/pelo.ini";
    QByteArray manyLines = "[Main]\n";
    for (int i = 0; i < 100000; ++i)
        manyLines += "Other" + QByteArray::number(i) + "=x\n";
    const QByteArray longLine = "[Main]\nUserPath=" + QByteArray(10 * 1024 * 1024, 'x') + "\n";
    const QByteArray cases[] = {manyLines, longLine, "[Main]\nUserPath\n[Main\n"};
    for (const QByteArray& cfg : cases) {
        WriteCfg(cfg);
        const TKx_App app;
        // The long value is a (useless) folder name; it is taken as written, cut to 2047.
        if (cfg == longLine) {
            EXPECT_EQ(app.IniFileName(), QString(2047, u'x') + "/pelo.ini");
        } else {
            EXPECT_EQ(app.IniFileName(), beside);
        }
        EXPECT_EQ(ReadFile(app.CfgFileName()), cfg);
    }
    // Neither a folder nor a FIFO in the redirection file's place is opened (a FIFO would block).
    QFile::remove(ExeFolder() + "/pelo.cfg");
    // A directory and then a FIFO at the .cfg path must both be skipped without being opened.
    ASSERT_TRUE(QDir().mkdir(ExeFolder() + "/pelo.cfg"));
    EXPECT_EQ(TKx_App().IniFileName(), beside);
    QDir().rmdir(ExeFolder() + "/pelo.cfg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(ExeFolder() + "/pelo.cfg").constData(), 0600), 0);
    EXPECT_EQ(TKx_App().IniFileName(), beside);
}

// With the program folder reported read-only, an absolute XDG_CONFIG_HOME gives
// <config>/pelo/pelo.ini. That folder appears only on the first write through OpenIniFile's
// TIniFile, so that reader creates missing folders.
TEST_F(KxAppTest, ReadOnlyProgramFolderUsesTheXdgConfigFolderCreatedOnFirstWrite) {
    TKx_App::SetExecutableFolderReadOnlyForTesting(true);
    const QString config = FRoot.filePath("config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    {
        const TKx_App app;
        EXPECT_EQ(app.IniFileName(), config + "/pelo/pelo.ini");
        EXPECT_FALSE(QFileInfo::exists(config + "/pelo"));
        app.OpenIniFile()->WriteBool("Main", "Loop", false);
        EXPECT_FALSE(TIniFile(app.IniFileName()).ReadBool("Main", "Loop", true));
    }
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(TKx_App().IniFileName(), QDir::homePath() + "/.config/pelo/pelo.ini");
    // A redirection still wins over the default folder.
    WriteCfg("[Main]\nUserPath=" + QFile::encodeName(FRoot.filePath("elsewhere")) + "\n");
    EXPECT_EQ(TKx_App().IniFileName(), FRoot.filePath("elsewhere") + "/pelo.ini");
}

// Unlike the XDG folder, a redirected folder is not created. Reads give defaults, the write raises
// with the full .ini path, and the folder stays absent.
TEST_F(KxAppTest, MissingUserPathFolderMakesWritesFailAndReadsDefault) {
    const QString missing = FRoot.filePath("missing");
    WriteCfg("[Main]\nUserPath=" + QFile::encodeName(missing) + "\n");
    const TKx_App app;
    EXPECT_EQ(app.OpenIniFile()->ReadInteger("Main", "ToolBarPos", 3), 3);
    try {
        app.OpenIniFile()->WriteInteger("Main", "ToolBarPos", 1);
        FAIL() << "no exception";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  "Unable to write to " + missing + "/pelo.ini");
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Saving and restoring placement touch only the .ini, so the .cfg keeps its CRLF bytes and
// comment. An empty UserPath leaves the .ini in the program folder, where the save creates it.
TEST_F(KxAppTest, RedirectionFileIsNeverWritten) {
    const QByteArray cfg = "[Main]\r\nUserPath=\r\n; keep me\r\n";
    WriteCfg(cfg);
    QWidget window;
    TKx_App app(&window);
    app.SaveMainWindowPlacement();
    app.RestoreMainWindowPlacement();
    EXPECT_EQ(ReadFile(app.CfgFileName()), cfg);
    EXPECT_TRUE(QFileInfo::exists(app.IniFileName()));
}

class PlacementTest : public TSettingsFolderTest {
protected:
    // Every placement test uses a fixed work area at (0, 30), 1000 by 700, so centring results are
    // exact numbers.
    void SetUp() override {
        TSettingsFolderTest::SetUp();
        TKx_App::SetWorkAreaForTesting(QRect(0, 30, 1000, 700));
    }
};

// State 0 is a normal window. The rectangle goes into Win.Left, Win.Top, Win.Width and Win.Height,
// and a second TKx_App applies it to another widget.
TEST_F(PlacementTest, NormalWindowRoundTrips) {
    QWidget window;
    TKx_App app(&window);
    window.setGeometry(120, 80, 400, 300);
    app.SaveMainWindowPlacement();
    const TIniFile ini(app.IniFileName());
    EXPECT_EQ(ini.ReadInteger("Main Window", "Win.State", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Main Window", "Win.Left", -1), 120);
    EXPECT_EQ(ini.ReadInteger("Main Window", "Win.Top", -1), 80);
    EXPECT_EQ(ini.ReadInteger("Main Window", "Win.Width", -1), 400);
    EXPECT_EQ(ini.ReadInteger("Main Window", "Win.Height", -1), 300);

    QWidget other;
    TKx_App second(&other);
    other.setGeometry(0, 0, 50, 50);
    second.RestoreMainWindowPlacement();
    EXPECT_EQ(other.geometry(), QRect(120, 80, 400, 300));
    EXPECT_EQ(other.windowState(), Qt::WindowNoState);
}

// A maximised window stores state 2 with its normal rectangle, not the maximised one.
// processEvents lets the state change arrive before the check. Restoring sets the maximised flag,
// and showNormal then returns the stored 320 by 240.
TEST_F(PlacementTest, MaximisedWindowSavesItsNormalRectangle) {
    QWidget window;
    TKx_App app(&window);
    window.setGeometry(100, 90, 320, 240);
    window.show();
    window.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(window.isMaximized());
    app.SaveMainWindowPlacement();
    const TIniFile ini(app.IniFileName());
    EXPECT_EQ(ini.ReadInteger("Main Window", "Win.State", -1), 2);
    EXPECT_EQ(QRect(ini.ReadInteger("Main Window", "Win.Left", -1),
                    ini.ReadInteger("Main Window", "Win.Top", -1),
                    ini.ReadInteger("Main Window", "Win.Width", -1),
                    ini.ReadInteger("Main Window", "Win.Height", -1)),
              QRect(100, 90, 320, 240));

    QWidget restored;
    TKx_App second(&restored);
    second.RestoreMainWindowPlacement();
    EXPECT_TRUE(restored.windowState() & Qt::WindowMaximized);
    restored.show();
    restored.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(restored.geometry().size(), QSize(320, 240));
}

// For 400 by 300, x = 0 + (1000 - 400) / 2 = 300 and y = 30 + (700 - 300) / 2 = 230. For 1201 by
// 901, x = (1000 - 1201) / 2 = -100 and y = 30 - 100 = -70. The size never changes, and a widget
// other than the main one keeps its geometry when the section is missing.
TEST_F(PlacementTest, MissingSectionCentresOnlyTheMainWindow) {
    struct Case {
        QSize Size;
        QPoint Expected;
    };
    // Work area (0, 30) 1000 x 700; the halves truncate toward zero, also when negative.
    const Case cases[] = {
        {{400, 300}, {300, 230}},
        {{401, 301}, {299, 229}},
        {{1201, 901}, {-100, -70}},
        {{1000, 700}, {0, 30}},
    };
    for (const Case& c : cases) {
        QWidget window;
        TKx_App app(&window);
        window.setGeometry(QRect(QPoint(5, 5), c.Size));
        app.RestoreMainWindowPlacement();
        EXPECT_EQ(window.pos(), c.Expected) << c.Size.width();
        EXPECT_EQ(window.size(), c.Size);
    }
    QWidget main;
    QWidget other;
    TKx_App app(&main);
    other.setGeometry(7, 8, 200, 100);
    // The unique_ptr keeps the TIniFile alive for the ReadWindowPlacement call and frees it at
    // scope end.
    const std::unique_ptr<TIniFile> ini = app.OpenIniFile();
    app.ReadWindowPlacement(*ini, other, "Main Window");
    EXPECT_EQ(other.geometry(), QRect(7, 8, 200, 100));
}

// Each key is applied on its own over the widget's current rectangle 50, 60, 300, 200. Left=0x20
// gives 32, while unparsable Width and missing Top and Height stay as they are. In the next case
// $10 sets Top to 16. State 1 minimises, and 7 or -1 leave the state alone.
TEST_F(PlacementTest, StoredValuesApplyUnchangedAndBadOnesFallBack) {
    struct Case {
        QByteArray Section;
        QRect Expected;
        Qt::WindowStates State;
    };
    const Case cases[] = {
        // Off screen and tiny: applied as stored, no clamping.
        {"Win.State=0\nWin.Top=-5000\nWin.Left=9000\nWin.Width=10\nWin.Height=20\n",
         QRect(9000, -5000, 10, 20), Qt::WindowNoState},
        // Missing and unparsable keys keep the current values; a state outside 0..2 is ignored.
        {"Win.State=7\nWin.Left=0x20\nWin.Width=abc\n", QRect(32, 60, 300, 200), Qt::WindowNoState},
        {"Win.State=-1\nWin.Top=$10\n", QRect(50, 16, 300, 200), Qt::WindowNoState},
        {"Win.State=1\n", QRect(50, 60, 300, 200), Qt::WindowMinimized},
    };
    for (const Case& c : cases) {
        QWidget window;
        TKx_App app(&window);
        WriteFile(app.IniFileName(), "[Main Window]\n" + c.Section);
        window.setGeometry(50, 60, 300, 200);
        app.RestoreMainWindowPlacement();
        EXPECT_EQ(window.geometry(), c.Expected) << c.Section.constData();
        EXPECT_EQ(window.windowState(), c.State) << c.Section.constData();
    }
}

} // namespace
