/*
 * Drives TformConfig against TFakeMainWindow. Each test writes pelo.ini into the folder ExeFolder
 * gives, calls LoadSettings, SaveSettings or the button handlers, and then checks the check boxes,
 * the fake's fields, the written file and the message log. The log runs unattended, so a question
 * takes its default answer and is written to the log, where tests look for its text. Form() builds
 * the application object and the window on first use, so resetting FForm gives a fresh load.
 * TFailingCommit and a killed child process interrupt file replacement to check that saves leave a
 * whole file and that leftover temporaries are removed.
 */
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "fake_main_window.h"
#include "platform/atomic_file_writer.h"
#include "platform/ini_file.h"
#include "settings/form_config.h"
#include "settings/kx_app.h"
#include "settings/text_store.h"
#include "settings_fixture.h"
#include "support/message_boxes.h"

namespace {

// A part of the first-run question that shows it was asked.
const QString FirstRunQuestion = QStringLiteral("\"Open With\" menu of Gif files?");

class FormConfigTest : public TSettingsFolderTest {
protected:
    // Sends messages to a log file under the fixture's root and turns on unattended mode, so no
    // question waits for a click.
    void SetUp() override {
        TSettingsFolderTest::SetUp();
        MsgLog().SetLogFileName(FRoot.filePath("pelo.log"));
        MsgLog().SetUnattended(true);
    }
    // The window goes before the application object it was given by reference. Unattended mode is
    // switched off so it does not carry into later tests.
    void TearDown() override {
        FForm.reset();
        FApp.reset();
        MsgLog().SetUnattended(false);
        TSettingsFolderTest::TearDown();
    }
    // Builds a new application object together with each new window. ApplyInternalTexts runs on
    // the fake after construction, so the language it reports is the internal one.
    TformConfig& Form() {
        if (!FForm) {
            FApp = std::make_unique<TKx_App>();
            FForm = std::make_unique<TformConfig>(FMain, *FApp, FTexts, nullptr);
            FMain.ApplyInternalTexts();
        }
        return *FForm;
    }
    QString IniName() const { return ExeFolder() + "/pelo.ini"; }
    TIniFile Ini() const { return TIniFile(IniName()); }
    // Reads the whole log file on each call, so contains() sees every message since SetUp.
    QString Log() const { return QString::fromUtf8(ReadFile(MsgLog().LogFileName())); }
    // A fresh window and main window loading a settings file of Content.
    void Reload(const QByteArray& Content) {
        // The window is dropped before the fake is reassigned and the file rewritten, so the next
        // Form() builds a new application object and window that load Content.
        FForm.reset();
        FMain = TFakeMainWindow();
        WriteFile(IniName(), Content);
        Form().LoadSettings();
    }
    std::vector<bool> Marks() {
        std::vector<bool> result;
        // The six shell marks in the order gif, jpg, bmp, ico, emf, wmf, the order the key cases
        // spell their six digits in.
        for (int i = 0; i < 6; ++i)
            result.push_back(Form().ShellMark(i));
        return result;
    }

    TFakeMainWindow FMain;
    TTextStore FTexts;
    std::unique_ptr<TKx_App> FApp;
    std::unique_ptr<TformConfig> FForm;
};

// What the windows hold of one preference key after a load, spelt as the key cases below expect.
using THeldValue = std::function<std::string(TformConfig&, const TFakeMainWindow&)>;

// Spells a bool as the "1" or "0" a settings file holds, so held values compare with the cases'
// strings.
std::string Flag(bool Value) {
    return Value ? "1" : "0";
}

// Makes a reader for one check box, picked by a pointer to a TformConfig member.
THeldValue Checked(QCheckBox* TformConfig::*Box) {
    return
        [Box](TformConfig& Form, const TFakeMainWindow&) { return Flag((Form.*Box)->isChecked()); };
}

// One preference key alone in a settings file, with a value its absence does not give.
struct TKeyCase {
    const char* Section;
    const char* Key;
    const char* Value;
    // Read back from the window and the fake after the load, then compared with Read.
    THeldValue Held;
    std::string Read;    // what Held gives after the load
    const char* Written; // what Save writes for the key; nullptr for keys Save leaves alone
};

std::vector<TKeyCase> KeyCases() {
    // Four digits in Left, Top, Right, Bottom order. With no key all four are 1, so the single 0
    // shows which key was read.
    const THeldValue borders = [](TformConfig&, const TFakeMainWindow& Main) {
        std::string held;
        for (const bool border : Main.FBorders)
            held += Flag(border);
        return held;
    };
    // Six digits in Marks() order: "BMP=1" gives 001000.
    const THeldValue marks = [](TformConfig& Form, const TFakeMainWindow&) {
        std::string held;
        for (int i = 0; i < 6; ++i)
            held += Flag(Form.ShellMark(i));
        return held;
    };
    // Numbers in hexadecimal are read too. "$140" gives 0x140 = 320, and "0x00336699" gives
    // 3368601, which Save writes back in decimal.
    return {
        {"Main", "StatusBar", "0",
         [](TformConfig& Form, const TFakeMainWindow& Main) {
             // The key must reach both the check box and the main window: a load sets the box and
             // also shows or hides the bar.
             return Flag(Form.checkBoxStatusBar->isChecked()) + ", shown " + Flag(Main.FStatusBar);
         },
         "0, shown 0", "0"},
        {"Main", "ShowHints", "0",
         [](TformConfig& Form, const TFakeMainWindow& Main) {
             return Flag(Form.checkBoxShowHints->isChecked()) + ", shown " + Flag(Main.FHints);
         },
         "0, shown 0", "0"},
        {"Main", "ToolBarPos", "1",
         [](TformConfig& Form, const TFakeMainWindow& Main) {
             // Tag 1 must place the bar at tbpLeft. A file without the key gives tag 3.
             return std::to_string(Form.ToolBarPositionTag()) + ", placed " +
                    std::to_string(static_cast<int>(Main.FToolBar));
         },
         "1, placed " + std::to_string(static_cast<int>(tbpLeft)), "1"},
        {"Main", "ToolBarBorderLeft", "0", borders, "0111", nullptr},
        {"Main", "ToolBarBorderTop", "0", borders, "1011", nullptr},
        {"Main", "ToolBarBorderRight", "0", borders, "1101", nullptr},
        {"Main", "ToolBarBorderBottom", "0", borders, "1110", nullptr},
        {"Main", "Loop", "0", Checked(&TformConfig::checkBoxLoop), "0", "0"},
        {"Main", "AutoPlay", "0", Checked(&TformConfig::checkBoxAutoPlay), "0", "0"},
        {"Main", "CenterForm", "1", Checked(&TformConfig::checkBoxAutoCenter), "1", "1"},
        {"Main", "SaveOnExit", "1", Checked(&TformConfig::checkBoxAutoSave), "1", "1"},
        {"Main", "SetSizeToImage", "0", Checked(&TformConfig::checkBoxSetSizeToImage), "0", "0"},
        {"Main", "windowMinHeight", "200",
         [](TformConfig&, const TFakeMainWindow& Main) { return std::to_string(Main.FMinHeight); },
         "200", nullptr},
        {"Main", "windowMinWidth", "$140",
         [](TformConfig&, const TFakeMainWindow& Main) { return std::to_string(Main.FMinWidth); },
         "320", nullptr},
        {"ShellExt", "gif", "1", marks, "100000", "1"},
        {"ShellExt", "jpg", "1", marks, "010000", "1"},
        // Found whatever its case, and written back as the file spells it.
        {"ShellExt", "BMP", "1", marks, "001000", "1"},
        {"ShellExt", "ico", "1", marks, "000100", "1"},
        {"ShellExt", "emf", "1", marks, "000010", "1"},
        {"ShellExt", "wmf", "1", marks, "000001", "1"},
        {"Toolbar", "BackColor", "0x00336699",
         [](TformConfig&, const TFakeMainWindow& Main) { return std::to_string(Main.FBackColor); },
         std::to_string(0x336699), "3368601"},
        {"Toolbar", "ShowComments", "0",
         [](TformConfig&, const TFakeMainWindow& Main) { return Flag(Main.FComments); }, "0", "0"},
        {"Toolbar", "AnimationSpeed", "1",
         [](TformConfig&, const TFakeMainWindow& Main) { return std::to_string(Main.FSpeed); }, "1",
         "1"},
        {"Toolbar", "Zoom", "1",
         [](TformConfig&, const TFakeMainWindow& Main) {
             // Zoom=1 reads as zmFitWidth, and Save writes it back as 1.
             return std::to_string(static_cast<int>(Main.FZoom));
         },
         std::to_string(static_cast<int>(zmFitWidth)), "1"},
        {"Toolbar", "BrowserTiming", "1",
         [](TformConfig& Form, const TFakeMainWindow& Main) {
             // As with the status bar, the load must set both the box and the main window's
             // timing.
             return Flag(Form.checkBoxBrowserTiming->isChecked()) + ", timed " +
                    Flag(Main.FBrowserTiming);
         },
         "1, timed 1", "1"},
        {"Inspector", "Visible", "1",
         [](TformConfig&, const TFakeMainWindow& Main) { return Flag(Main.FInspector); }, "1", "1"},
        // Kept where the panel can be used.
        {"Inspector", "Width", "0x1C2",
         [](TformConfig&, const TFakeMainWindow& Main) {
             // 0x1C2 is 450, inside the 120 to 4096 range the clamp test shows, so it is kept as
             // it is.
             return std::to_string(Main.FInspectorWidth);
         },
         "450", "450"},
    };
}

// No settings file exists, so LoadSettings asks the shell question and then saves at once. The map
// holds the values that first save writes, which differ from the defaults of an existing file
// without keys.
TEST_F(FormConfigTest, FirstRunSavesTheDesignStatesAndAsksTheQuestion) {
    Form().LoadSettings();
    EXPECT_TRUE(Log().contains(
        "Do you wish to add \"View with Pelo\" to the \"Open With\" menu of Gif files?"));

    const TIniFile file = Ini();
    const std::map<QString, int> main{
        {"StatusBar", 1},        {"ShowHints", 1},  {"ToolBarPos", 0},     {"Loop", 1},
        {"AutoPlay", 1},         {"CenterForm", 1}, {"SetSizeToImage", 0}, {"SaveOnExit", 0},
        {"LanguageInternal", 1}, {"LanguageID", 9},
    };
    for (const auto& [Key, Value] : main)
        EXPECT_EQ(file.ReadInteger("Main", Key, -99), Value) << Key.toStdString();
    EXPECT_EQ(file.ReadString("Main", "Language", ""), "Internal (English)");
    // Not written by Save.
    EXPECT_FALSE(file.ValueExists("Main", "windowMinHeight"));
    EXPECT_FALSE(file.ValueExists("Main", "ToolBarBorderLeft"));
    // The unattended answer is the default button, Yes: "gif" alone is marked, and registered.
    EXPECT_EQ(file.ReadInteger("ShellExt", "gif", -1), 1);
    for (const char* item : {"jpg", "bmp", "ico", "emf", "wmf"})
        EXPECT_EQ(file.ReadInteger("ShellExt", item, -1), 0) << item;
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false, false, false, false}));
    // Registering gif writes a desktop entry under the fixture's XDG data folder.
    EXPECT_TRUE(QFileInfo::exists(FRoot.filePath("xdg-data/applications/pelo-verb-pelo.desktop")));

    EXPECT_EQ(file.ReadInteger("Toolbar", "BackColor", -1), 0xF0F0F0);
    EXPECT_EQ(file.ReadInteger("Toolbar", "ShowComments", -1), 1);
    EXPECT_EQ(file.ReadInteger("Toolbar", "AnimationSpeed", -1), 2);
    EXPECT_EQ(file.ReadInteger("Toolbar", "Zoom", -1), 0);
    EXPECT_EQ(file.ReadInteger("Toolbar", "BrowserTiming", -1), 0);
    // Nothing differs from what was just saved.
    EXPECT_FALSE(Form().buttonSave->isEnabled());
}

// The file exists, so no question is asked. Its missing keys give the existing-file defaults:
// centring off, size to image on, the tool bar at the right with all four borders. These differ
// from what a first run saves.
TEST_F(FormConfigTest, ExistingFileWithoutKeysGivesTheFileDefaults) {
    WriteFile(IniName(), "[Main]\n");
    FMain.FBackColor = 0x123456;
    FMain.FSpeed = 3;
    FMain.FZoom = zmFitHeight;
    FMain.FComments = false;
    Form().LoadSettings();
    EXPECT_FALSE(Log().contains(FirstRunQuestion));
    TformConfig& f = Form();
    EXPECT_TRUE(f.checkBoxStatusBar->isChecked());
    EXPECT_TRUE(f.checkBoxShowHints->isChecked());
    EXPECT_TRUE(f.checkBoxLoop->isChecked());
    EXPECT_TRUE(f.checkBoxAutoPlay->isChecked());
    EXPECT_FALSE(f.checkBoxAutoCenter->isChecked());
    EXPECT_TRUE(f.checkBoxSetSizeToImage->isChecked());
    EXPECT_FALSE(f.checkBoxAutoSave->isChecked());
    EXPECT_EQ(f.ToolBarPositionTag(), 3);
    EXPECT_TRUE(f.radioButtonRight->isChecked());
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

// Every preference key, alone in a settings file with a value its absence does not give: what the
// windows then hold shows that it was read, and a save writes it back as the file spells it.
TEST_F(FormConfigTest, EveryKeyIsReadAndWrittenBack) {
    // Each key goes through three loads and saves: the section alone, the section with the key,
    // and then two saves.
    for (const TKeyCase& keyCase : KeyCases()) {
        const std::string name = std::string(keyCase.Section) + "/" + keyCase.Key;
        const QByteArray section = QByteArray("[") + keyCase.Section + "]\n";
        const QByteArray line = QByteArray(keyCase.Key) + "=" + keyCase.Value + "\n";
        // Without the key the windows hold something else, or its reading could not show.
        Reload(section);
        EXPECT_NE(keyCase.Held(Form(), FMain), keyCase.Read)
            << name << ": the value is the default";

        Reload(section + line);
        EXPECT_EQ(keyCase.Held(Form(), FMain), keyCase.Read) << name << " not read";
        // Saved into a file without the key: what is there afterwards came from the save.
        WriteFile(IniName(), section);
        Form().SaveSettings();
        const QString saved =
            Ini().ReadString(QString::fromLatin1(keyCase.Section), QString::fromLatin1(keyCase.Key),
                             QStringLiteral("none"));
        // Keys marked nullptr must stay out of a file that lacked them, since only the load reads
        // them.
        if (keyCase.Written == nullptr) {
            EXPECT_EQ(saved, QStringLiteral("none")) << name << " written by Save";
            continue;
        }
        EXPECT_EQ(saved, QString::fromLatin1(keyCase.Written)) << name << " not written back";
        // Saved into the file it was read from: the key keeps the file's spelling.
        WriteFile(IniName(), section + line);
        Form().SaveSettings();
        const QByteArray file = ReadFile(IniName());
        // The match needs a newline on both sides, so the written line has exactly the case's
        // spelling, for example BMP kept in capitals.
        EXPECT_TRUE(file.contains("\n" + QByteArray(keyCase.Key) + "=" + keyCase.Written + "\n"))
            << name << " spelt otherwise: " << file.toStdString();
    }
}

// The tool-bar choices are saved as the main window holds them at the save, not as they were read.
TEST_F(FormConfigTest, ToolBarChoicesAreSavedAsTheMainWindowHoldsThem) {
    // The loaded values are then overwritten in the fake. The save must take them from the fake,
    // not from what the load read.
    WriteFile(IniName(), "[Toolbar]\nBackColor=0x00336699\nShowComments=1\nAnimationSpeed=1\n"
                         "Zoom=1\n");
    Form().LoadSettings();
    FMain.FBackColor = 0x123456;
    FMain.FComments = false;
    FMain.FSpeed = 4;
    FMain.FZoom = zmFitHeight;
    Form().SaveSettings();
    const TIniFile file = Ini();
    EXPECT_EQ(file.ReadInteger("Toolbar", "BackColor", -1), 0x123456);
    EXPECT_EQ(file.ReadInteger("Toolbar", "ShowComments", -1), 0);
    EXPECT_EQ(file.ReadInteger("Toolbar", "AnimationSpeed", -1), 4);
    EXPECT_EQ(file.ReadInteger("Toolbar", "Zoom", -1), static_cast<int>(zmFitHeight));
}

TEST_F(FormConfigTest, GarbageSettingsFileGivesEveryDefaultAndKeepsItsBytes) {
    QByteArray garbage;
    quint32 seed = 99;
    // A linear congruential sequence from seed 99 gives the same 100000 bytes on every run. The
    // top byte of each step is used.
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const char c = static_cast<char>(seed >> 24);
        garbage += c == '[' ? '(' : c; // no section can open
    }
    WriteFile(IniName(), garbage);
    TformConfig& f = Form();
    f.LoadSettings();
    EXPECT_FALSE(Log().contains(FirstRunQuestion)); // the file exists: no first run
    EXPECT_FALSE(f.checkBoxAutoCenter->isChecked());
    EXPECT_TRUE(f.checkBoxSetSizeToImage->isChecked());
    EXPECT_TRUE(f.checkBoxLoop->isChecked());
    EXPECT_EQ(f.ToolBarPositionTag(), 3);
    EXPECT_EQ(FMain.FSpeed, 2);
    f.SaveSettings();
    // The file still begins with every original byte, so Save adds its keys after them.
    EXPECT_TRUE(ReadFile(IniName()).startsWith(garbage));
    // The save writes the default tag 3 that the garbage led to.
    EXPECT_EQ(Ini().ReadInteger("Main", "ToolBarPos", -1), 3);
}

TEST_F(FormConfigTest, OutOfRangeValuesAreClampedAndBadOnesDefault) {
    struct Case {
        const char* Toolbar;
        int Speed;
        TZoomMode Zoom;
        int Tag;
    };
    // Speed 9 is clamped to 4 and -1 to 0, while "fast" gives the default 2. Zoom -4 and an empty
    // value give zmActualSize, and 3 gives zmFitHeight. ToolBarPos=7 gives tag 3.
    const Case cases[] = {
        {"AnimationSpeed=9\nZoom=-4\n", 4, zmActualSize, 3},
        {"AnimationSpeed=-1\nZoom=3\n", 0, zmFitHeight, 3},
        {"AnimationSpeed=fast\nZoom=\n", 2, zmActualSize, 3},
    };
    for (const Case& c : cases) {
        WriteFile(IniName(), QByteArray("[Main]\nToolBarPos=7\n[Toolbar]\n") + c.Toolbar);
        FForm.reset();
        FMain = TFakeMainWindow();
        Form().LoadSettings();
        EXPECT_EQ(FMain.FSpeed, c.Speed) << c.Toolbar;
        EXPECT_EQ(FMain.FZoom, c.Zoom) << c.Toolbar;
        EXPECT_EQ(Form().ToolBarPositionTag(), c.Tag) << c.Toolbar;
        Form().SaveSettings();
        // The corrected 3 is saved, not the 7 that was read.
        EXPECT_EQ(Ini().ReadInteger("Main", "ToolBarPos", -1), 3);
    }
}

// An inspector width the panel could not be used at, or larger than any screen, is brought back.
TEST_F(FormConfigTest, InspectorWidthIsClamped) {
    // Both 0 and -40 give 120, and 99999 gives 4096.
    const std::pair<const char*, int> cases[] = {{"0", 120}, {"-40", 120}, {"99999", 4096}};
    for (const auto& [value, width] : cases) {
        Reload(QByteArray("[Inspector]\nWidth=") + value + "\n");
        EXPECT_EQ(FMain.FInspectorWidth, width) << value;
    }
}

TEST_F(FormConfigTest, CancelAfterOkReturnsToTheLastSavedState) {
    WriteFile(IniName(), "[Main]\nToolBarPos=2\nLoop=1\nStatusBar=1\n");
    TformConfig& f = Form();
    f.LoadSettings();
    // UpdateButtons tells whether anything differs from the state kept at the last load or save.
    // Right after a load it returns false.
    EXPECT_FALSE(f.UpdateButtons());

    // First opening: changes closed with OK are kept but not saved.
    f.checkBoxLoop->setChecked(false);
    // Called with the radio button as the sender, as a click would be.
    f.radioButtonToolBarPosClick(f.radioButtonLeft);
    EXPECT_TRUE(f.buttonSave->isEnabled());
    f.buttonOkClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.checkBoxLoop->isChecked());
    EXPECT_EQ(FMain.FToolBar, tbpLeft);

    // Second opening, then Cancel: back to the state at the load, not at the last opening.
    f.checkBoxStatusBar->setChecked(false);
    // The main window follows a check box at once, before OK or Cancel.
    EXPECT_FALSE(FMain.FStatusBar);
    // Cancel restores the state kept at the load, so the Loop and tool-bar changes closed with OK
    // are undone too.
    f.buttonCancelClick();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(f.checkBoxLoop->isChecked());
    EXPECT_TRUE(f.checkBoxStatusBar->isChecked());
    EXPECT_TRUE(FMain.FStatusBar);
    EXPECT_EQ(f.ToolBarPositionTag(), 2);
    EXPECT_EQ(FMain.FToolBar, tbpTop);
    EXPECT_FALSE(f.UpdateButtons());
    // Esc and the window's close button cancel the same way.
    f.checkBoxAutoPlay->setChecked(false);
    f.reject();
    EXPECT_TRUE(f.checkBoxAutoPlay->isChecked());
    // Nothing was written.
    EXPECT_EQ(Ini().ReadInteger("Main", "ToolBarPos", -1), 2);
}

TEST_F(FormConfigTest, SnapshotCoversTheMainWindowsViewState) {
    WriteFile(IniName(), "[Main]\n");
    TformConfig& f = Form();
    f.LoadSettings();
    EXPECT_FALSE(f.UpdateButtons());
    FMain.FBackColor = 0x0000FF;
    // Only the fake's colour changed, so the kept state must include the main window's tool-bar
    // values.
    EXPECT_TRUE(f.UpdateButtons()); // no control changed, yet Save is offered
    EXPECT_TRUE(f.buttonSave->isEnabled());
    f.buttonSaveClick();
    EXPECT_FALSE(f.buttonSave->isEnabled());
    EXPECT_EQ(Ini().ReadInteger("Toolbar", "BackColor", -1), 0xFF);
    FMain.FZoom = zmFitWidth;
    EXPECT_TRUE(f.UpdateButtons());
    FMain.FZoom = zmActualSize;
    // Putting the zoom back makes the states equal again, so Save is no longer offered.
    EXPECT_FALSE(f.UpdateButtons());
    // A shell mark change offers Save as well.
    f.SetShellMark(3, true);
    EXPECT_TRUE(f.buttonSave->isEnabled());
    // Cancel puts check boxes back, not the view state or the shell marks.
    FMain.FComments = false;
    f.buttonCancelClick();
    EXPECT_FALSE(FMain.FComments);
}

TEST_F(FormConfigTest, UnmarkingAndCancellingStillUnregisters) {
    WriteFile(IniName(), "[ShellExt]\ngif=1\nbmp=1\n");
    TformConfig& f = Form();
    f.LoadSettings();
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true, false, false, false}));
    // Unmarking gif then Cancel keeps the mark off, and the desktop entry is rewritten without
    // image/gif while image/bmp stays.
    f.SetShellMark(0, false);
    f.buttonCancelClick();
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true, false, false, false}));
    const QByteArray desktop =
        ReadFile(FRoot.filePath("xdg-data/applications/pelo-verb-pelo.desktop"));
    EXPECT_FALSE(desktop.contains("image/gif"));
    EXPECT_TRUE(desktop.contains("image/bmp"));
}

TEST_F(FormConfigTest, FailedSaveIsReportedAndKeepsSaveEnabled) {
    // UserPath points the settings at a folder that does not exist, so pelo.ini there can be
    // neither found nor created.
    WriteCfg("[Main]\nUserPath=" + QFile::encodeName(FRoot.filePath("missing")) + "\n");
    TformConfig& f = Form();
    f.LoadSettings(); // no file, and it cannot be created: no question, no first save
    EXPECT_FALSE(Log().contains(FirstRunQuestion));
    f.checkBoxLoop->setChecked(false);
    f.buttonSaveClick();
    EXPECT_TRUE(Log().contains("Unable to write to " + FRoot.filePath("missing") + "/pelo.ini"));
    // Nothing was saved, so Save stays offered.
    EXPECT_TRUE(f.buttonSave->isEnabled());
}

TEST_F(FormConfigTest, EndOfRunSavesOnlyWhenAsked) {
    WriteFile(IniName(), "[Main]\nLoop=1\n");
    Form().LoadSettings();
    Form().checkBoxLoop->setChecked(false);
    // SaveOnExit is off, so ending the window leaves Loop=1 in the file.
    Form().FormDestroy();
    EXPECT_TRUE(Ini().ReadBool("Main", "Loop", false));

    // A new window loads the file again, and this time checking SaveOnExit makes the end of the
    // run write Loop=0 and SaveOnExit=1.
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
    // Counts each commit from construction on. The Failing-th one throws EIniFileException after
    // the new content is complete and before it replaces the old file. The hook holds this
    // object's address, which is why copying is deleted.
    explicit TFailingCommit(int Failing) {
        TIniFile::SetBeforeCommitHookForTesting([this, Failing] {
            if (++FCommits == Failing)
                throw EIniFileException("interrupted");
        });
    }
    // Clears the hook so later writes commit normally.
    ~TFailingCommit() { TIniFile::SetBeforeCommitHookForTesting(nullptr); }
    TFailingCommit(const TFailingCommit&) = delete;
    TFailingCommit& operator=(const TFailingCommit&) = delete;

private:
    int FCommits = 0;
};

TEST_F(FormConfigTest, FirstRunNeverLeavesAnEmptySettingsFile) {
    // Whichever write of the first run fails, there is no file or a whole one.
    for (const int failing : {1, 2}) {
        // Removing the file and the window makes the next Form() load a first run.
        QFile::remove(IniName());
        FForm.reset();
        {
            const TFailingCommit fail(failing);
            // The call has no try, so LoadSettings must deal with the thrown exception itself or
            // the test fails.
            Form().LoadSettings();
        }
        const QFileInfo info(IniName());
        // A missing file passes. A file that exists must hold the language and zoom keys the first
        // save writes.
        if (!info.exists())
            continue;
        EXPECT_GT(info.size(), 0) << "write " << failing;
        EXPECT_EQ(Ini().ReadString("Main", "Language", ""), "Internal (English)")
            << "write " << failing;
        EXPECT_EQ(Ini().ReadInteger("Toolbar", "Zoom", -1), 0) << "write " << failing;
    }
}

TEST_F(FormConfigTest, ASaveStoppedAnywhereLeavesTheOldOrTheNewSettingsWhole) {
    WriteFile(IniName(), "[Main]\nLoop=1\nAutoPlay=1\nStatusBar=1\n[ShellExt]\ngif=0\n");
    const QByteArray old = ReadFile(IniName());
    Form().LoadSettings();
    Form().checkBoxAutoSave->setChecked(true);
    Form().checkBoxLoop->setChecked(false);
    Form().checkBoxAutoPlay->setChecked(false);
    Form().checkBoxStatusBar->setChecked(false);
    // Whatever the count, the file must equal the old bytes or hold every new value. After a new
    // file is checked, the old one is written back for the next count.
    for (const int failing : {1, 2, 3, 5, 10}) {
        {
            const TFailingCommit fail(failing);
            // SaveSettings may let the thrown exception through, so it is caught here.
            try {
                Form().SaveSettings();
            } catch (const EIniFileException&) {
            }
        }
        const QByteArray now = ReadFile(IniName());
        if (now == old)
            continue;
        const TIniFile file = Ini();
        for (const char* key : {"Loop", "AutoPlay", "StatusBar"})
            EXPECT_EQ(file.ReadInteger("Main", key, -1), 0) << key << ", write " << failing;
        EXPECT_EQ(file.ReadInteger("Main", "SaveOnExit", -1), 1) << "write " << failing;
        EXPECT_EQ(file.ReadInteger("Toolbar", "Zoom", -1), 0) << "write " << failing;
        WriteFile(IniName(), old);
    }
}

TEST_F(FormConfigTest, TemporariesOfAKilledSaveAreRemovedAtTheNextStart) {
    WriteFile(IniName(), "[Main]\nLoop=1\n");
    // A save killed after its temporary file was written, as kill -9 does.
    const pid_t child = ::fork();
    // The child sets a hook that sends itself SIGKILL just before the commit, so its temporary
    // file is left behind. _exit is never reached.
    if (child == 0) {
        TIniFile::SetBeforeCommitHookForTesting([] { ::raise(SIGKILL); });
        TIniFile(IniName()).WriteBool("Main", "Loop", false);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFSIGNALED shows the child died from the signal, not by returning.
    ASSERT_TRUE(WIFSIGNALED(status));
    const QDir folder(ExeFolder());
    // Temporaries are hidden files named ".pelo.ini." and a suffix. Exactly one must be left.
    const QStringList left = folder.entryList({".pelo.ini.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    // Files that only look alike, and a temporary of a writer still at work, stay.
    const QStringList kept{
        ".pelo.ini.bak", ".pelo.ini." + QString::number(::getpid()) + ".Ab3dEf7h", ".pelo.ini.swp"};
    for (const QString& name : kept)
        WriteFile(folder.filePath(name), "x");

    // The load removes the killed run's temporary and none of the kept files.
    Form().LoadSettings();
    EXPECT_FALSE(folder.exists(left.front()));
    for (const QString& name : kept)
        EXPECT_TRUE(folder.exists(name)) << name.toStdString();
    // The killed write never committed, so Loop keeps its old 1.
    EXPECT_TRUE(Form().checkBoxLoop->isChecked());
}

TEST_F(FormConfigTest, SettingsFileInAFolderWithWildcardCharactersCounts) {
    const QString folder = FRoot.filePath("odd*name?");
    QDir().mkpath(folder);
    // Settings are looked up beside the executable path set here, a folder whose name holds * and
    // ?.
    TKx_App::SetExecutablePathForTesting(folder + "/pelo");
    WriteFile(folder + "/pelo.ini", "[Main]\nLoop=0\n");
    Form().LoadSettings();
    EXPECT_FALSE(Log().contains(FirstRunQuestion));
    // No question and Loop=0 show the file was found despite the wildcard characters.
    EXPECT_FALSE(Form().checkBoxLoop->isChecked());
}

TEST_F(FormConfigTest, TheWindowShowsTheStoresTextsAndFollowsEveryChange) {
    TformConfig& f = Form();
    struct Case {
        const char* Section;
        const char* Key;
        const char* Value;
        std::function<QString()> Shown;
        const char* English; // shown before the change
        const char* Expected;
    };
    // Section and key names match in any case. A group title is trimmed and shown with one space
    // on each side: "   Anzeigen  " becomes " Anzeigen ".
    const Case cases[] = {
        {"preferences", "groupshow", "   Anzeigen  ", [&] { return f.groupBoxShow->title(); },
         " Show ", " Anzeigen "},
        {"Preferences", "GroupProgram", "Programm", [&] { return f.groupBoxProg->title(); },
         " Program ", " Programm "},
        {"Preferences", "Loop", "&Endlos", [&] { return f.checkBoxLoop->text(); }, "C&ontinuous",
         "&Endlos"},
        {"PREFERENCES", "BUTTON_SAVE", "&Sichern", [&] { return f.buttonSave->text(); }, "Sa&ve",
         "&Sichern"},
        {"LanguageFile", "ButtonHint", "Sprachdatei anlegen", [&] { return f.btnLng->toolTip(); },
         "Create language file", "Sprachdatei anlegen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Shown(), QString::fromUtf8(c.English)) << c.Key;
        // Changing the store updates the window at once, with no reload.
        FTexts.SetText(QLatin1String(c.Section), QLatin1String(c.Key), QString::fromUtf8(c.Value));
        EXPECT_EQ(c.Shown(), QString::fromUtf8(c.Expected)) << c.Key;
    }
    // The built-in texts come back whole.
    FTexts.SetInternalTexts();
    for (const Case& c : cases)
        EXPECT_EQ(c.Shown(), QString::fromUtf8(c.English)) << c.Key;
}

} // namespace
