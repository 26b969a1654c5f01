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

TEST_F(KxAppTest, FileNamesFollowTheExecutable) {
    struct Case {
        const char* Executable;
        const char* Cfg;
        const char* Ini;
    };
    const Case Cases[] = {
        {"bin/pelo", "bin/pelo.cfg", "bin/pelo.ini"},
        {"bin/pelo.bin", "bin/pelo.cfg", "bin/pelo.ini"},
        {"bin/pelo.x.y", "bin/pelo.x.cfg", "bin/pelo.x.ini"},
        // Wildcard characters are ordinary file-name characters here.
        {"a*b?c/pelo", "a*b?c/pelo.cfg", "a*b?c/pelo.ini"},
    };
    for (const Case& C : Cases) {
        const QString Exe = FRoot.filePath(QString::fromLatin1(C.Executable));
        QDir().mkpath(QFileInfo(Exe).absolutePath());
        TKx_App::SetExecutablePathForTesting(Exe);
        const TKx_App App;
        EXPECT_EQ(App.CfgFileName(), FRoot.filePath(QString::fromLatin1(C.Cfg))) << C.Executable;
        EXPECT_EQ(App.IniFileName(), FRoot.filePath(QString::fromLatin1(C.Ini))) << C.Executable;
        EXPECT_EQ(App.mainSection(), "Main");
    }
}

TEST_F(KxAppTest, UserPathRedirectsTheSettingsFile) {
    struct Case {
        QByteArray Cfg;
        QString Expected;
    };
    const QString Beside = ExeFolder() + "/pelo.ini";
    const Case Cases[] = {
        {"[Main]\nUserPath=/srv/shared\n", "/srv/shared/pelo.ini"},
        {"[main]\nuserpath=/srv/shared/\n", "/srv/shared/pelo.ini"},
        {"[Main]\nUserPath=   \n", Beside},
        {"[Main]\nUserPath=\n", Beside},
        {"[Other]\nUserPath=/srv/shared\n", Beside},
        {"UserPath=/srv/shared\n", Beside}, // a key without a section
        {QByteArray(4096, '\xff'), Beside},
    };
    for (const Case& C : Cases) {
        WriteCfg(C.Cfg);
        const TKx_App App;
        EXPECT_EQ(App.IniFileName(), C.Expected) << C.Cfg.left(40).constData();
    }
}

TEST_F(KxAppTest, HostileRedirectionFilesFallBackToTheProgramFolder) {
    const QString Beside = ExeFolder() + "/pelo.ini";
    QByteArray ManyLines = "[Main]\n";
    for (int I = 0; I < 100000; ++I)
        ManyLines += "Other" + QByteArray::number(I) + "=x\n";
    const QByteArray LongLine = "[Main]\nUserPath=" + QByteArray(10 * 1024 * 1024, 'x') + "\n";
    const QByteArray Cases[] = {ManyLines, LongLine, "[Main]\nUserPath\n[Main\n"};
    for (const QByteArray& Cfg : Cases) {
        WriteCfg(Cfg);
        const TKx_App App;
        // The long value is a (useless) folder name; it is taken as written, cut to 2047.
        if (Cfg == LongLine) {
            EXPECT_EQ(App.IniFileName(), QString(2047, u'x') + "/pelo.ini");
        } else {
            EXPECT_EQ(App.IniFileName(), Beside);
        }
        EXPECT_EQ(ReadFile(App.CfgFileName()), Cfg);
    }
    // Neither a folder nor a FIFO in the redirection file's place is opened (a FIFO would block).
    QFile::remove(ExeFolder() + "/pelo.cfg");
    ASSERT_TRUE(QDir().mkdir(ExeFolder() + "/pelo.cfg"));
    EXPECT_EQ(TKx_App().IniFileName(), Beside);
    QDir().rmdir(ExeFolder() + "/pelo.cfg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(ExeFolder() + "/pelo.cfg").constData(), 0600), 0);
    EXPECT_EQ(TKx_App().IniFileName(), Beside);
}

TEST_F(KxAppTest, ReadOnlyProgramFolderUsesTheXdgConfigFolderCreatedOnFirstWrite) {
    TKx_App::SetExecutableFolderReadOnlyForTesting(true);
    const QString Config = FRoot.filePath("config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config));
    {
        const TKx_App App;
        EXPECT_EQ(App.IniFileName(), Config + "/pelo/pelo.ini");
        EXPECT_FALSE(QFileInfo::exists(Config + "/pelo"));
        App.OpenIniFile()->WriteBool("Main", "Loop", false);
        EXPECT_FALSE(TIniFile(App.IniFileName()).ReadBool("Main", "Loop", true));
    }
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(TKx_App().IniFileName(), QDir::homePath() + "/.config/pelo/pelo.ini");
    // A redirection still wins over the default folder.
    WriteCfg("[Main]\nUserPath=" + QFile::encodeName(FRoot.filePath("elsewhere")) + "\n");
    EXPECT_EQ(TKx_App().IniFileName(), FRoot.filePath("elsewhere") + "/pelo.ini");
}

TEST_F(KxAppTest, MissingUserPathFolderMakesWritesFailAndReadsDefault) {
    const QString Missing = FRoot.filePath("missing");
    WriteCfg("[Main]\nUserPath=" + QFile::encodeName(Missing) + "\n");
    const TKx_App App;
    EXPECT_EQ(App.OpenIniFile()->ReadInteger("Main", "ToolBarPos", 3), 3);
    try {
        App.OpenIniFile()->WriteInteger("Main", "ToolBarPos", 1);
        FAIL() << "no exception";
    } catch (const EIniFileException& Error) {
        EXPECT_EQ(QString::fromStdString(Error.Message()),
                  "Unable to write to " + Missing + "/pelo.ini");
    }
    EXPECT_FALSE(QFileInfo::exists(Missing));
}

TEST_F(KxAppTest, RedirectionFileIsNeverWritten) {
    const QByteArray Cfg = "[Main]\r\nUserPath=\r\n; keep me\r\n";
    WriteCfg(Cfg);
    QWidget Window;
    TKx_App App(&Window);
    App.SaveMainWindowPlacement();
    App.RestoreMainWindowPlacement();
    EXPECT_EQ(ReadFile(App.CfgFileName()), Cfg);
    EXPECT_TRUE(QFileInfo::exists(App.IniFileName()));
}

class PlacementTest : public TSettingsFolderTest {
protected:
    void SetUp() override {
        TSettingsFolderTest::SetUp();
        TKx_App::SetWorkAreaForTesting(QRect(0, 30, 1000, 700));
    }
};

TEST_F(PlacementTest, NormalWindowRoundTrips) {
    QWidget Window;
    TKx_App App(&Window);
    Window.setGeometry(120, 80, 400, 300);
    App.SaveMainWindowPlacement();
    const TIniFile Ini(App.IniFileName());
    EXPECT_EQ(Ini.ReadInteger("Main Window", "Win.State", -1), 0);
    EXPECT_EQ(Ini.ReadInteger("Main Window", "Win.Left", -1), 120);
    EXPECT_EQ(Ini.ReadInteger("Main Window", "Win.Top", -1), 80);
    EXPECT_EQ(Ini.ReadInteger("Main Window", "Win.Width", -1), 400);
    EXPECT_EQ(Ini.ReadInteger("Main Window", "Win.Height", -1), 300);

    QWidget Other;
    TKx_App Second(&Other);
    Other.setGeometry(0, 0, 50, 50);
    Second.RestoreMainWindowPlacement();
    EXPECT_EQ(Other.geometry(), QRect(120, 80, 400, 300));
    EXPECT_EQ(Other.windowState(), Qt::WindowNoState);
}

TEST_F(PlacementTest, MaximisedWindowSavesItsNormalRectangle) {
    QWidget Window;
    TKx_App App(&Window);
    Window.setGeometry(100, 90, 320, 240);
    Window.show();
    Window.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(Window.isMaximized());
    App.SaveMainWindowPlacement();
    const TIniFile Ini(App.IniFileName());
    EXPECT_EQ(Ini.ReadInteger("Main Window", "Win.State", -1), 2);
    EXPECT_EQ(QRect(Ini.ReadInteger("Main Window", "Win.Left", -1),
                    Ini.ReadInteger("Main Window", "Win.Top", -1),
                    Ini.ReadInteger("Main Window", "Win.Width", -1),
                    Ini.ReadInteger("Main Window", "Win.Height", -1)),
              QRect(100, 90, 320, 240));

    QWidget Restored;
    TKx_App Second(&Restored);
    Second.RestoreMainWindowPlacement();
    EXPECT_TRUE(Restored.windowState() & Qt::WindowMaximized);
    Restored.show();
    Restored.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(Restored.geometry().size(), QSize(320, 240));
}

TEST_F(PlacementTest, MissingSectionCentresOnlyTheMainWindow) {
    struct Case {
        QSize Size;
        QPoint Expected;
    };
    // Work area (0, 30) 1000 x 700; the halves truncate toward zero, also when negative.
    const Case Cases[] = {
        {{400, 300}, {300, 230}},
        {{401, 301}, {299, 229}},
        {{1201, 901}, {-100, -70}},
        {{1000, 700}, {0, 30}},
    };
    for (const Case& C : Cases) {
        QWidget Window;
        TKx_App App(&Window);
        Window.setGeometry(QRect(QPoint(5, 5), C.Size));
        App.RestoreMainWindowPlacement();
        EXPECT_EQ(Window.pos(), C.Expected) << C.Size.width();
        EXPECT_EQ(Window.size(), C.Size);
    }
    QWidget Main;
    QWidget Other;
    TKx_App App(&Main);
    Other.setGeometry(7, 8, 200, 100);
    const std::unique_ptr<TIniFile> Ini = App.OpenIniFile();
    App.ReadWindowPlacement(*Ini, Other, "Main Window");
    EXPECT_EQ(Other.geometry(), QRect(7, 8, 200, 100));
}

TEST_F(PlacementTest, StoredValuesApplyUnchangedAndBadOnesFallBack) {
    struct Case {
        QByteArray Section;
        QRect Expected;
        Qt::WindowStates State;
    };
    const Case Cases[] = {
        // Off screen and tiny: applied as stored, no clamping.
        {"Win.State=0\nWin.Top=-5000\nWin.Left=9000\nWin.Width=10\nWin.Height=20\n",
         QRect(9000, -5000, 10, 20), Qt::WindowNoState},
        // Missing and unparsable keys keep the current values; a state outside 0..2 is ignored.
        {"Win.State=7\nWin.Left=0x20\nWin.Width=abc\n", QRect(32, 60, 300, 200), Qt::WindowNoState},
        {"Win.State=-1\nWin.Top=$10\n", QRect(50, 16, 300, 200), Qt::WindowNoState},
        {"Win.State=1\n", QRect(50, 60, 300, 200), Qt::WindowMinimized},
    };
    for (const Case& C : Cases) {
        QWidget Window;
        TKx_App App(&Window);
        WriteFile(App.IniFileName(), "[Main Window]\n" + C.Section);
        Window.setGeometry(50, 60, 300, 200);
        App.RestoreMainWindowPlacement();
        EXPECT_EQ(Window.geometry(), C.Expected) << C.Section.constData();
        EXPECT_EQ(Window.windowState(), C.State) << C.Section.constData();
    }
}

} // namespace
