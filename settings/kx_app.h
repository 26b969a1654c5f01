// The settings store: where the settings file lives, its main section, and the main window's
// placement in it.
//
// The settings file is named after the executable with the extension ".ini". It lies in the folder
// the redirection file (the executable's name with ".cfg", beside it) names under
// "Main"/"UserPath"; without one, beside the executable when that folder can be written (a build
// tree), else in $XDG_CONFIG_HOME/pelo/ (an installed program), created on the first write.
#pragma once

#include <memory>

#include <QRect>
#include <QString>

class QWidget;
class TIniFile;

class TKx_App {
public:
    // Resolves the file names once; MainWindow (may be null) is the window that is centred when
    // it has no stored placement.
    explicit TKx_App(QWidget* MainWindow = nullptr);

    const QString& CfgFileName() const { return FCfgFileName; }
    const QString& IniFileName() const { return FIniFileName; }
    QString mainSection() const { return QStringLiteral("Main"); }

    // The settings file, ready for reads and writes (a write creates the default folder under
    // $XDG_CONFIG_HOME when that is where the file lives).
    std::unique_ptr<TIniFile> OpenIniFile() const;

    void SetMainWindow(QWidget* MainWindow) { FMainWindow = MainWindow; }
    QWidget* MainWindow() const { return FMainWindow; }

    // Section "Main Window" of the settings file, applied to or taken from the main window.
    // Saving throws EIniFileException ("Unable to write to ...") when the file cannot be written.
    void RestoreMainWindowPlacement() const;
    void SaveMainWindowPlacement() const;

    // "Win.State", then the normal rectangle as "Win.Top", "Win.Left", "Win.Width", "Win.Height"
    // (the window's area without the window manager's frame, which is unknown before the window
    // is first mapped, so that a saved rectangle restores to the same size).
    void WriteWindowPlacement(TIniFile& Ini, const QWidget& Window, const QString& Section) const;
    // The stored rectangle and state unchanged (also off screen); without the section the main
    // window is centred in the work area and any other window stays as it is. A state outside
    // 0..2 is ignored.
    void ReadWindowPlacement(const TIniFile& Ini, QWidget& Window, const QString& Section) const;

    // Window moved to the centre of WorkArea, the halves truncated toward zero.
    static QRect CenteredIn(const QRect& WorkArea, const QRect& Window);

    // Internal: the executable's path used for resolving the file names, so that tests never
    // write beside the test program. Empty restores the real one.
    static void SetExecutablePathForTesting(const QString& Path);
    // Internal: treat the executable's folder as read-only (as an installed program's is).
    static void SetExecutableFolderReadOnlyForTesting(bool ReadOnly);
    // Internal: the work area used for centring, instead of the screen's. Empty restores it.
    static void SetWorkAreaForTesting(const QRect& WorkArea);

private:
    QString FCfgFileName;
    QString FIniFileName;
    bool FCreateFolderOnWrite = false;
    QWidget* FMainWindow = nullptr;
};
