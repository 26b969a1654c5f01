// The preferences window: the dialog in which the user changes preferences, and for the whole run
// the in-memory home of the preference values. The main window reads its check boxes and its tool
// bar position whenever it needs a preference.
//
// Changes apply at once; Save stores them; Cancel returns to the state at the last load or save
// (the snapshot); Save is enabled only while something differs from that snapshot.
#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QDialog>
#include <QString>

#include "settings/main_window_link.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class TIniFile;
class TKx_App;
class TKX_LinkLabel;
class TLanguageManager;
class TTextStore;

class TformConfig : public QDialog {
    Q_OBJECT

public:
    // Texts: the store whose texts the window shows, again whenever they change.
    TformConfig(TMainWindowLink& MainWindow, TKx_App& App, TTextStore& Texts, QWidget* Parent);
    ~TformConfig() override;

    // Reads every preference key (or keeps the design states when there is no settings file),
    // chooses the language, asks the first-run question, then applies the shell marks.
    void LoadSettings();
    // Writes every preference key Save stores, then takes the snapshot. Throws
    // EIniFileException ("Unable to write to ...") at the first key that cannot be written.
    void SaveSettings();
    void TakeSnapshot();
    // Enables Save while anything differs from the snapshot and OK while a language is selected;
    // returns whether anything differs.
    bool UpdateButtons();
    // Registers or unregisters the viewer for each shell item by its mark, then marks each item
    // by what the registration really holds.
    void ApplyShellMarks();

    // The end-of-run save: called once by the main window's orderly close.
    void FormDestroy();

    // The tool-bar position tag: 1 left, 2 top, 3 right; 0 until a position has been applied.
    int ToolBarPositionTag() const { return FToolBarPositionTag; }

    // The shell item texts in list order: "gif", "jpg", "bmp", "ico", "emf", "wmf".
    static const QStringList& ShellItemNames();
    bool ShellMark(int Index) const;
    void SetShellMark(int Index, bool Marked);

    TLanguageManager* LanguageManager() const { return FLanguageManager.get(); }

    QGroupBox* groupBoxShow = nullptr;
    QCheckBox* checkBoxStatusBar = nullptr;
    QCheckBox* checkBoxShowHints = nullptr;
    QGroupBox* groupBoxLanguage = nullptr;
    QComboBox* comboBoxLanguage = nullptr;
    QToolButton* btnLng = nullptr;
    TKX_LinkLabel* kxLinkLabelFileName = nullptr;
    QGroupBox* groupBoxToolbarPos = nullptr;
    QRadioButton* radioButtonLeft = nullptr;
    QRadioButton* radioButtonTop = nullptr;
    QRadioButton* radioButtonRight = nullptr;
    QGroupBox* groupBoxAnimation = nullptr;
    QCheckBox* checkBoxLoop = nullptr;
    QCheckBox* checkBoxAutoPlay = nullptr;
    QCheckBox* checkBoxBrowserTiming = nullptr;
    QGroupBox* groupBoxShellExt = nullptr;
    QListWidget* checkListBoxShell = nullptr;
    QGroupBox* groupBoxProg = nullptr;
    QCheckBox* checkBoxAutoCenter = nullptr;
    QCheckBox* checkBoxSetSizeToImage = nullptr;
    QCheckBox* checkBoxAutoSave = nullptr;
    QPushButton* buttonSave = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;

    // Handlers, public so that the main window and tests can run them as a click would.
    void radioButtonToolBarPosClick(QObject* Sender);
    void checkBoxStatusBarClick();
    void checkBoxShowHintsClick();
    void checkBoxLoopClick();
    void checkBoxAutoPlayClick();
    void checkBoxBrowserTimingClick();
    void checkBoxAutoCenterClick();
    void checkBoxSetSizeToImageClick();
    void checkBoxAutoSaveClick();
    void checkListBoxShellClickCheck();
    void buttonSaveClick();
    void buttonOkClick();
    void buttonCancelClick();

    // Esc and the window's close button cancel as the Cancel button does.
    void reject() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void BuildControls();
    void ConnectHandlers();
    // Sets a check box and, when that changes it, runs its click handler.
    void SetChecked(QCheckBox* Box, bool Checked);
    void ReadSettings(const TIniFile& Ini, int& LanguageId, bool& LanguageInternal);
    void ChooseLanguage(int LanguageId, bool LanguageInternal, bool SettingsFileExisted);
    // Asks the first-run question; true when the answer was Yes and gif was marked.
    bool AskFirstRunQuestion();
    std::vector<QCheckBox*> CheckBoxes() const;
    int LanguageIndex() const;
    // Shows the store's "Preferences" and "LanguageFile" texts on the controls.
    void ApplyTexts();

    TMainWindowLink& FMainWindow;
    TKx_App& FApp;
    TTextStore& FTexts;
    std::unique_ptr<TLanguageManager> FLanguageManager;
    QString FExeFolder;
    int FToolBarPositionTag = 0;
    bool FDestroyed = false;

    int savedLanguageIndex = -1;
    int savedToolBarPos = 0;
    TColor savedBackColor = 0;
    bool savedShowComments = false;
    TZoomMode savedZoom = zmActualSize;
};
