#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "fake_main_window.h"
#include "platform/atomic_file_writer.h"
#include "platform/ini_file.h"
#include "settings/form_config.h"
#include "settings/kx_app.h"
#include "settings/text_catalogue.h"
#include "settings_fixture.h"
#include "support/message_boxes.h"

namespace {

// A part of the first-run question that shows it was asked.
const QString FirstRunQuestion = QStringLiteral("\"Open With\" menu of Gif files?");

class FormConfigTest : public TSettingsFolderTest {
protected:
    void SetUp() override {
        TSettingsFolderTest::SetUp();
        MsgLog().SetLogFileName(FRoot.filePath("pelo.log"));
        MsgLog().SetUnattended(true);
    }
    void TearDown() override {
        FForm.reset();
        FApp.reset();
        MsgLog().SetUnattended(false);
        TSettingsFolderTest::TearDown();
    }
    TformConfig& Form() {
        if (!FForm) {
            FApp = std::make_unique<TKx_App>();
            FForm = std::make_unique<TformConfig>(FMain, *FApp, nullptr);
            FMain.Form = FForm.get();
            FMain.ApplyInternalTexts();
        }
        return *FForm;
    }
    QString IniName() const { return ExeFolder() + "/pelo.ini"; }
    TIniFile Ini() const { return TIniFile(IniName()); }
    QString Log() const { return QString::fromUtf8(ReadFile(MsgLog().LogFileName())); }
    std::vector<bool> Marks() {
        std::vector<bool> Result;
        for (int I = 0; I < 6; ++I)
            Result.push_back(Form().ShellMark(I));
        return Result;
    }

    TFakeMainWindow FMain;
    std::unique_ptr<TKx_App> FApp;
    std::unique_ptr<TformConfig> FForm;
};

TEST_F(FormConfigTest, FirstRunSavesTheDesignStatesAndAsksTheQuestion) {
    Form().LoadSettings();
    EXPECT_TRUE(Log().contains(
        "Do you wish to add \"View with Pelo\" to the \"Open With\" menu of Gif files?"));

    const TIniFile File = Ini();
    const std::map<QString, int> Main{
        {"StatusBar", 1},        {"ShowHints", 1},  {"ToolBarPos", 0},     {"Loop", 1},
        {"AutoPlay", 1},         {"CenterForm", 1}, {"SetSizeToImage", 0}, {"SaveOnExit", 0},
        {"LanguageInternal", 1}, {"LanguageID", 9},
    };
    for (const auto& [Key, Value] : Main)
        EXPECT_EQ(File.ReadInteger("Main", Key, -99), Value) << Key.toStdString();
    EXPECT_EQ(File.ReadString("Main", "Language", ""), "Internal (English)");
    // Not written by Save.
    EXPECT_FALSE(File.ValueExists("Main", "windowMinHeight"));
    EXPECT_FALSE(File.ValueExists("Main", "ToolBarBorderLeft"));
    // The unattended answer is the default button, Yes: "gif" alone is marked, and registered.
    EXPECT_EQ(File.ReadInteger("ShellExt", "gif", -1), 1);
    for (const char* Item : {"jpg", "bmp", "ico", "emf", "wmf"})
        EXPECT_EQ(File.ReadInteger("ShellExt", Item, -1), 0) << Item;
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_TRUE(QFileInfo::exists(FRoot.filePath("xdg-data/applications/pelo-verb-pelo.desktop")));

    EXPECT_EQ(File.ReadInteger("Toolbar", "BackColor", -1), 0xF0F0F0);
    EXPECT_EQ(File.ReadInteger("Toolbar", "ShowComments", -1), 1);
    EXPECT_EQ(File.ReadInteger("Toolbar", "AnimationSpeed", -1), 2);
    EXPECT_EQ(File.ReadInteger("Toolbar", "Zoom", -1), 0);
    // Nothing differs from what was just saved.
    EXPECT_FALSE(Form().buttonSave->isEnabled());
}

TEST_F(FormConfigTest, ExistingFileWithoutKeysGivesTheFileDefaults) {
    WriteFile(IniName(), "[Main]\n");
    FMain.FBackColor = 0x123456;
    FMain.FSpeed = 3;
    FMain.FZoom = zmFitHeight;
    FMain.FComments = false;
    Form().LoadSettings();
    EXPECT_FALSE(Log().contains(FirstRunQuestion));
    TformConfig& F = Form();
    EXPECT_TRUE(F.checkBoxStatusBar->isChecked());
    EXPECT_TRUE(F.checkBoxShowHints->isChecked());
    EXPECT_TRUE(F.checkBoxLoop->isChecked());
    EXPECT_TRUE(F.checkBoxAutoPlay->isChecked());
    EXPECT_FALSE(F.checkBoxAutoCenter->isChecked());
    EXPECT_TRUE(F.checkBoxSetSizeToImage->isChecked());
    EXPECT_FALSE(F.checkBoxAutoSave->isChecked());
    EXPECT_EQ(F.ToolBarPositionTag(), 3);
    EXPECT_TRUE(F.radioButtonRight->isChecked());
    EXPECT_EQ(FMain.FToolBar, tbpRight);
    EXPECT_EQ(FMain.FBorders, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(FMain.FMinWidth, -1);
    EXPECT_EQ(FMain.FMinHeight, -1);
    EXPECT_EQ(Marks(), std::vector<bool>(6, false));
    // The tool-bar keys default to what the main window shows.
    EXPECT_EQ(FMain.FBackColor, 0x123456u);
    EXPECT_EQ(FMain.FSpeed, 3);
    EXPECT_EQ(FMain.FZoom, zmFitHeight);
    EXPECT_FALSE(FMain.FComments);
}

TEST_F(FormConfigTest, EveryKeyIsReadAndWrittenBack) {
    WriteFile(IniName(), "[Main]\n"
                         "StatusBar=0\nShowHints=0\nToolBarPos=1\n"
                         "ToolBarBorderLeft=0\nToolBarBorderTop=1\nToolBarBorderRight=0\n"
                         "ToolBarBorderBottom=1\n"
                         "Loop=0\nAutoPlay=0\nCenterForm=1\nSaveOnExit=1\nSetSizeToImage=0\n"
                         "windowMinHeight=200\nwindowMinWidth=$140\n"
                         "[ShellExt]\ngif=0\njpg=1\nBMP=1\nico=0\nemf=0\nwmf=1\n"
                         "[Toolbar]\nBackColor=0x00336699\nShowComments=0\nAnimationSpeed=1\n"
                         "Zoom=1\n");
    Form().LoadSettings();
    TformConfig& F = Form();
    EXPECT_FALSE(F.checkBoxStatusBar->isChecked());
    EXPECT_FALSE(FMain.FStatusBar); // the handler ran
    EXPECT_FALSE(F.checkBoxShowHints->isChecked());
    EXPECT_FALSE(FMain.FHints);
    EXPECT_EQ(F.ToolBarPositionTag(), 1);
    EXPECT_EQ(FMain.FToolBar, tbpLeft);
    EXPECT_EQ(FMain.FBorders, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_FALSE(F.checkBoxLoop->isChecked());
    EXPECT_FALSE(F.checkBoxAutoPlay->isChecked());
    EXPECT_TRUE(F.checkBoxAutoCenter->isChecked());
    EXPECT_TRUE(F.checkBoxAutoSave->isChecked());
    EXPECT_FALSE(F.checkBoxSetSizeToImage->isChecked());
    EXPECT_EQ(FMain.FMinHeight, 200);
    EXPECT_EQ(FMain.FMinWidth, 0x140);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, true, false, false, true}));
    EXPECT_EQ(FMain.FBackColor, 0x336699u);
    EXPECT_FALSE(FMain.FComments);
    EXPECT_EQ(FMain.FSpeed, 1);
    EXPECT_EQ(FMain.FZoom, zmFitWidth);

    // The speed changed in the main window is saved with the other tool-bar choices.
    FMain.FSpeed = 4;
    F.SaveSettings();
    const TIniFile File = Ini();
    EXPECT_EQ(File.ReadInteger("Toolbar", "AnimationSpeed", -1), 4);
    EXPECT_EQ(File.ReadInteger("Toolbar", "BackColor", -1), 0x336699);
    EXPECT_EQ(File.ReadInteger("Toolbar", "Zoom", -1), 1);
    EXPECT_EQ(File.ReadInteger("Main", "ToolBarPos", -1), 1);
    EXPECT_EQ(File.ReadInteger("Main", "CenterForm", -1), 1);
    EXPECT_EQ(File.ReadInteger("Main", "StatusBar", -1), 0);
    EXPECT_EQ(File.ReadInteger("ShellExt", "wmf", -1), 1);
    EXPECT_EQ(File.ReadInteger("ShellExt", "gif", -1), 0);
    // The first spelling of a key stays the one in the file.
    EXPECT_TRUE(ReadFile(IniName()).contains("\nBMP=1\n"));
}

TEST_F(FormConfigTest, GarbageSettingsFileGivesEveryDefaultAndKeepsItsBytes) {
    QByteArray Garbage;
    quint32 Seed = 99;
    for (int I = 0; I < 100000; ++I) {
        Seed = Seed * 1103515245u + 12345u;
        const char C = static_cast<char>(Seed >> 24);
        Garbage += C == '[' ? '(' : C; // no section can open
    }
    WriteFile(IniName(), Garbage);
    TformConfig& F = Form();
    F.LoadSettings();
    EXPECT_FALSE(Log().contains(FirstRunQuestion)); // the file exists: no first run
    EXPECT_FALSE(F.checkBoxAutoCenter->isChecked());
    EXPECT_TRUE(F.checkBoxSetSizeToImage->isChecked());
    EXPECT_TRUE(F.checkBoxLoop->isChecked());
    EXPECT_EQ(F.ToolBarPositionTag(), 3);
    EXPECT_EQ(FMain.FSpeed, 2);
    F.SaveSettings();
    EXPECT_TRUE(ReadFile(IniName()).startsWith(Garbage));
    EXPECT_EQ(Ini().ReadInteger("Main", "ToolBarPos", -1), 3);
}

TEST_F(FormConfigTest, OutOfRangeValuesAreClampedAndBadOnesDefault) {
    struct Case {
        const char* Toolbar;
        int Speed;
        TZoomMode Zoom;
        int Tag;
    };
    const Case Cases[] = {
        {"AnimationSpeed=9\nZoom=-4\n", 4, zmActualSize, 3},
        {"AnimationSpeed=-1\nZoom=3\n", 0, zmFitHeight, 3},
        {"AnimationSpeed=fast\nZoom=\n", 2, zmActualSize, 3},
    };
    for (const Case& C : Cases) {
        WriteFile(IniName(), QByteArray("[Main]\nToolBarPos=7\n[Toolbar]\n") + C.Toolbar);
        FForm.reset();
        FMain = TFakeMainWindow();
        Form().LoadSettings();
        EXPECT_EQ(FMain.FSpeed, C.Speed) << C.Toolbar;
        EXPECT_EQ(FMain.FZoom, C.Zoom) << C.Toolbar;
        EXPECT_EQ(Form().ToolBarPositionTag(), C.Tag) << C.Toolbar;
        Form().SaveSettings();
        EXPECT_EQ(Ini().ReadInteger("Main", "ToolBarPos", -1), 3);
    }
}

TEST_F(FormConfigTest, CancelAfterOkReturnsToTheLastSavedState) {
    WriteFile(IniName(), "[Main]\nToolBarPos=2\nLoop=1\nStatusBar=1\n");
    TformConfig& F = Form();
    F.LoadSettings();
    EXPECT_FALSE(F.UpdateButtons());

    // First opening: changes closed with OK are kept but not saved.
    F.checkBoxLoop->setChecked(false);
    F.radioButtonToolBarPosClick(F.radioButtonLeft);
    EXPECT_TRUE(F.buttonSave->isEnabled());
    F.buttonOkClick();
    EXPECT_EQ(F.result(), QDialog::Accepted);
    EXPECT_FALSE(F.checkBoxLoop->isChecked());
    EXPECT_EQ(FMain.FToolBar, tbpLeft);

    // Second opening, then Cancel: back to the state at the load, not at the last opening.
    F.checkBoxStatusBar->setChecked(false);
    EXPECT_FALSE(FMain.FStatusBar);
    F.buttonCancelClick();
    EXPECT_EQ(F.result(), QDialog::Rejected);
    EXPECT_TRUE(F.checkBoxLoop->isChecked());
    EXPECT_TRUE(F.checkBoxStatusBar->isChecked());
    EXPECT_TRUE(FMain.FStatusBar);
    EXPECT_EQ(F.ToolBarPositionTag(), 2);
    EXPECT_EQ(FMain.FToolBar, tbpTop);
    EXPECT_FALSE(F.UpdateButtons());
    // Esc and the window's close button cancel the same way.
    F.checkBoxAutoPlay->setChecked(false);
    F.reject();
    EXPECT_TRUE(F.checkBoxAutoPlay->isChecked());
    // Nothing was written.
    EXPECT_EQ(Ini().ReadInteger("Main", "ToolBarPos", -1), 2);
}

TEST_F(FormConfigTest, SnapshotCoversTheMainWindowsViewState) {
    WriteFile(IniName(), "[Main]\n");
    TformConfig& F = Form();
    F.LoadSettings();
    EXPECT_FALSE(F.UpdateButtons());
    FMain.FBackColor = 0x0000FF;
    EXPECT_TRUE(F.UpdateButtons()); // no control changed, yet Save is offered
    EXPECT_TRUE(F.buttonSave->isEnabled());
    F.buttonSaveClick();
    EXPECT_FALSE(F.buttonSave->isEnabled());
    EXPECT_EQ(Ini().ReadInteger("Toolbar", "BackColor", -1), 0xFF);
    FMain.FZoom = zmFitWidth;
    EXPECT_TRUE(F.UpdateButtons());
    FMain.FZoom = zmActualSize;
    EXPECT_FALSE(F.UpdateButtons());
    F.SetShellMark(3, true);
    EXPECT_TRUE(F.buttonSave->isEnabled());
    // Cancel puts check boxes back, not the view state or the shell marks.
    FMain.FComments = false;
    F.buttonCancelClick();
    EXPECT_FALSE(FMain.FComments);
}

TEST_F(FormConfigTest, UnmarkingAndCancellingStillUnregisters) {
    WriteFile(IniName(), "[ShellExt]\ngif=1\nbmp=1\n");
    TformConfig& F = Form();
    F.LoadSettings();
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true, false, false, false}));
    F.SetShellMark(0, false);
    F.buttonCancelClick();
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true, false, false, false}));
    const QByteArray Desktop =
        ReadFile(FRoot.filePath("xdg-data/applications/pelo-verb-pelo.desktop"));
    EXPECT_FALSE(Desktop.contains("image/gif"));
    EXPECT_TRUE(Desktop.contains("image/bmp"));
}

TEST_F(FormConfigTest, FailedSaveIsReportedAndKeepsSaveEnabled) {
    WriteCfg("[Main]\nUserPath=" + QFile::encodeName(FRoot.filePath("missing")) + "\n");
    TformConfig& F = Form();
    F.LoadSettings(); // no file, and it cannot be created: no question, no first save
    EXPECT_FALSE(Log().contains(FirstRunQuestion));
    F.checkBoxLoop->setChecked(false);
    F.buttonSaveClick();
    EXPECT_TRUE(Log().contains("Unable to write to " + FRoot.filePath("missing") + "/pelo.ini"));
    EXPECT_TRUE(F.buttonSave->isEnabled());
}

TEST_F(FormConfigTest, EndOfRunSavesOnlyWhenAsked) {
    WriteFile(IniName(), "[Main]\nLoop=1\n");
    Form().LoadSettings();
    Form().checkBoxLoop->setChecked(false);
    Form().FormDestroy();
    EXPECT_TRUE(Ini().ReadBool("Main", "Loop", false));

    FForm.reset();
    Form().LoadSettings();
    Form().checkBoxAutoSave->setChecked(true);
    Form().checkBoxLoop->setChecked(false);
    Form().FormDestroy();
    EXPECT_FALSE(Ini().ReadBool("Main", "Loop", true));
    EXPECT_TRUE(Ini().ReadBool("Main", "SaveOnExit", false));
}

// Makes the Nth replacement of a settings file from now on fail as a killed run would leave it:
// after the new content is complete and before it takes the old one's place.
class TFailingCommit {
public:
    explicit TFailingCommit(int Failing) {
        TIniFile::SetBeforeCommitHookForTesting([this, Failing] {
            if (++FCommits == Failing)
                throw EIniFileException("interrupted");
        });
    }
    ~TFailingCommit() { TIniFile::SetBeforeCommitHookForTesting(nullptr); }
    TFailingCommit(const TFailingCommit&) = delete;
    TFailingCommit& operator=(const TFailingCommit&) = delete;

private:
    int FCommits = 0;
};

TEST_F(FormConfigTest, FirstRunNeverLeavesAnEmptySettingsFile) {
    // Whichever write of the first run fails, there is no file or a whole one.
    for (const int Failing : {1, 2}) {
        QFile::remove(IniName());
        FForm.reset();
        {
            const TFailingCommit Fail(Failing);
            Form().LoadSettings();
        }
        const QFileInfo Info(IniName());
        if (!Info.exists())
            continue;
        EXPECT_GT(Info.size(), 0) << "write " << Failing;
        EXPECT_EQ(Ini().ReadString("Main", "Language", ""), "Internal (English)")
            << "write " << Failing;
        EXPECT_EQ(Ini().ReadInteger("Toolbar", "Zoom", -1), 0) << "write " << Failing;
    }
}

TEST_F(FormConfigTest, ASaveStoppedAnywhereLeavesTheOldOrTheNewSettingsWhole) {
    WriteFile(IniName(), "[Main]\nLoop=1\nAutoPlay=1\nStatusBar=1\n[ShellExt]\ngif=0\n");
    const QByteArray Old = ReadFile(IniName());
    Form().LoadSettings();
    Form().checkBoxAutoSave->setChecked(true);
    Form().checkBoxLoop->setChecked(false);
    Form().checkBoxAutoPlay->setChecked(false);
    Form().checkBoxStatusBar->setChecked(false);
    for (const int Failing : {1, 2, 3, 5, 10}) {
        {
            const TFailingCommit Fail(Failing);
            try {
                Form().SaveSettings();
            } catch (const EIniFileException&) {
            }
        }
        const QByteArray Now = ReadFile(IniName());
        if (Now == Old)
            continue;
        const TIniFile File = Ini();
        for (const char* Key : {"Loop", "AutoPlay", "StatusBar"})
            EXPECT_EQ(File.ReadInteger("Main", Key, -1), 0) << Key << ", write " << Failing;
        EXPECT_EQ(File.ReadInteger("Main", "SaveOnExit", -1), 1) << "write " << Failing;
        EXPECT_EQ(File.ReadInteger("Toolbar", "Zoom", -1), 0) << "write " << Failing;
        WriteFile(IniName(), Old);
    }
}

TEST_F(FormConfigTest, TemporariesOfAKilledSaveAreRemovedAtTheNextStart) {
    WriteFile(IniName(), "[Main]\nLoop=1\n");
    // A save killed after its temporary file was written, as kill -9 does.
    const pid_t Child = ::fork();
    if (Child == 0) {
        TIniFile::SetBeforeCommitHookForTesting([] { ::raise(SIGKILL); });
        TIniFile(IniName()).WriteBool("Main", "Loop", false);
        ::_exit(0);
    }
    ASSERT_GT(Child, 0);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status));
    const QDir Folder(ExeFolder());
    const QStringList Left = Folder.entryList({".pelo.ini.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(Left.size(), 1);
    // Files that only look alike, and a temporary of a writer still at work, stay.
    const QStringList Kept{
        ".pelo.ini.bak", ".pelo.ini." + QString::number(::getpid()) + ".Ab3dEf7h", ".pelo.ini.swp"};
    for (const QString& Name : Kept)
        WriteFile(Folder.filePath(Name), "x");

    Form().LoadSettings();
    EXPECT_FALSE(Folder.exists(Left.front()));
    for (const QString& Name : Kept)
        EXPECT_TRUE(Folder.exists(Name)) << Name.toStdString();
    EXPECT_TRUE(Form().checkBoxLoop->isChecked());
}

TEST_F(FormConfigTest, SettingsFileInAFolderWithWildcardCharactersCounts) {
    const QString Folder = FRoot.filePath("odd*name?");
    QDir().mkpath(Folder);
    TKx_App::SetExecutablePathForTesting(Folder + "/pelo");
    WriteFile(Folder + "/pelo.ini", "[Main]\nLoop=0\n");
    Form().LoadSettings();
    EXPECT_FALSE(Log().contains(FirstRunQuestion));
    EXPECT_FALSE(Form().checkBoxLoop->isChecked());
}

TEST_F(FormConfigTest, TextsOfThePreferencesWindow) {
    TformConfig& F = Form();
    EXPECT_EQ(F.Text("Preferences", "GroupShow"), " Show ");
    F.SetText("preferences", "groupshow", "   Anzeigen  ");
    EXPECT_EQ(F.groupBoxShow->title(), " Anzeigen ");
    F.SetText("Preferences", "Loop", "&Endlos");
    EXPECT_EQ(F.checkBoxLoop->text(), "&Endlos");
    EXPECT_EQ(F.Text("PREFERENCES", "LOOP"), "&Endlos");
    F.SetText("Preferences", "Button_Save", "&Sichern");
    EXPECT_EQ(F.buttonSave->text(), "&Sichern");
    F.SetText("ContextMenu", "Command", "Mit %s anzeigen");
    EXPECT_EQ(F.Text("ContextMenu", "Command"), "Mit %s anzeigen");
    // Texts of the main window are not this window's.
    F.SetText("Actions", "Config", "x");
    EXPECT_EQ(F.Text("Actions", "Config"), "");
    EXPECT_EQ(F.Text("Preferences", "NoSuchKey"), "");
}

} // namespace
