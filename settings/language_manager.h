// Language files: the list of languages that can be chosen or created, the combo box of those
// that have a file, loading a file over the texts shown, creating a file from them and opening it
// in an editor.
//
// Files are named "Pelo_XXXXXX.lng" after a Windows locale identifier (six lower-case hexadecimal
// digits) and are looked for beside the executable, in $XDG_DATA_HOME/pelo and in the installed
// data folder, in that order; a new one is written to the first of these the program may write.
#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QMenu;
class QToolButton;
class QWidget;
class TKX_LinkLabel;
class TMainWindowLink;
class TTextStore;

class TLanguageManager : public QObject {
    Q_OBJECT

public:
    // One language that can be chosen or created; its index in Languages() is its item's tag.
    struct TLanguage {
        int Id = 0;
        QString Name;            // display name, as shown in the menus and the combo box
        QAction* Item = nullptr; // the create-menu item
    };

    // Language files larger than this are refused as not being language files.
    static constexpr qint64 MaxLanguageFileSize = 1024 * 1024;

    // Builds the language list and the create menu, and connects the controls' user actions to
    // the handlers below. The controls belong to the preferences window. A language's texts go
    // to Texts, its name and credit line to the main window.
    TLanguageManager(TMainWindowLink& MainWindow, TTextStore& Texts, QComboBox* comboBoxLanguage,
                     QToolButton* btnLng, TKX_LinkLabel* kxLinkLabelFileName, QWidget* Parent);
    ~TLanguageManager() override;

    // Run whenever the language choice may have changed what the preferences window's buttons
    // show (the window's UpdateButtons).
    std::function<void()> OnUpdateButtons;
    // Opens a file in a text editor; true when an editor was started. The default raises a
    // window already showing the file, else asks the desktop to open it.
    std::function<bool(const QString& Path)> OnOpenEditor;

    const std::vector<TLanguage>& Languages() const { return FLanguages; }
    // Index in Languages() of Id (exact match), or -1; 0 never matches.
    int LanguageIndexOf(int Id) const;
    QMenu* popupMenuLng() const { return FPopupMenuLng; }

    // The folders searched for language files, in order.
    static QStringList DefaultLanguageFolders();
    QStringList LanguageFolders() const { return FFolders; }
    void SetLanguageFolders(const QStringList& Folders);
    // "Pelo_000407.lng" for 0x0407.
    static QString LanguageFileBaseName(int Id);
    // The file of Id: the first folder holding one, else where a new one would be written.
    QString LanguageFileName(int Id) const;
    // The file loaded last; empty while the internal texts are active.
    QString LoadedFile() const { return FLoadedFile; }

    // Rescans the folders and refills the combo box, then selects the active language.
    void RefreshLanguageList();
    // Loads the file of Id over the texts shown. Quiet: no message boxes. Force: reload even
    // when it is the file loaded last.
    bool LoadLanguage(int Id, bool Quiet, bool Force);
    // The language at start-up: the internal texts when Internal or LanguageId is 0; else the
    // file of LanguageId (quietly when the settings file did not exist, or when it is the user's
    // own language and there is no file for it), else quietly its primary language's file, else
    // the internal texts. Refreshes the combo box.
    void ChooseStartLanguage(int LanguageId, bool Internal, bool SettingsFileExisted);

    // The combo box entry selected (-1 for none) and its file (entry 0: the executable).
    int SelectedIndex() const;
    QString SelectedPath() const;
    // Selects Index and applies it as if the user had chosen it.
    void SelectIndex(int Index);

    // Handlers.
    void comboBoxLanguageChange();
    void btnLngClick();
    void CreateLanguageFile(int LanguageIndex);
    void EditLanguageFile(const QString& Path);
    void kxLinkLabelFileNameClick();

private:
    void BuildLanguageMenus();
    void ApplyFile(const QString& FileName);
    // The built-in English texts, with the main window's language state and credit line.
    void ApplyInternalTexts();
    void WriteLanguageFile(const QString& FileName, const QString& Name, int Id);
    bool OpenInEditor(const QString& Path);

    TMainWindowLink& FMainWindow;
    TTextStore& FTexts;
    QComboBox* FComboBox;
    QToolButton* FButton;
    TKX_LinkLabel* FLink;
    QWidget* FParent;
    QMenu* FPopupMenuLng = nullptr;
    std::vector<TLanguage> FLanguages;
    QStringList FPaths; // parallel to the combo box entries
    QStringList FFolders;
    QString FLoadedFile;
};
