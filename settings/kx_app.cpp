/*
 * Resolves where the settings file lives, and reads and writes window placement in it. The
 * constructor picks both file names once. The redirection file beside the executable may name a
 * folder; otherwise the executable's folder is used when it can be written, else a folder under
 * the config home, and only that last case makes each TIniFile from OpenIniFile create its folder
 * on write. WriteWindowPlacement and ReadWindowPlacement store window states as the numbers 0, 1
 * and 2. One process-wide override record, set through the ...ForTesting methods, replaces the
 * executable path, the folder's writability and the work area for every instance.
 */
#include "settings/kx_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "platform/ini_file.h"
#include "support/system_utilities.h"

namespace {

// Fields left empty or false mean no override, so the real executable path, folder check and
// screen work area apply.
struct TTestOverrides {
    QString ExecutablePath;
    bool FolderReadOnly = false;
    QRect WorkArea;
};

// A function-local static, so every TKx_App and every call below sees the same overrides, and they
// stay set until a test resets them.
TTestOverrides& Overrides() {
    static TTestOverrides values;
    return values;
}

// A non-empty override wins, which lets tests place the settings and redirection files in a folder
// of their own.
QString ExecutablePath() {
    if (!Overrides().ExecutablePath.isEmpty())
        return Overrides().ExecutablePath;
    return QCoreApplication::applicationFilePath();
}

// The file name with its last extension replaced (or Extension appended when it has none).
QString ChangeFileExt(const QString& FileName, const QString& Extension) {
    // The dot must come after the first character, so a name starting with a dot keeps it:
    // "pelo.bin" gives "pelo.cfg", "pelo" gives "pelo.cfg", and ".pelo" gives ".pelo.cfg".
    const qsizetype dot = FileName.lastIndexOf(u'.');
    return (dot > 0 ? FileName.first(dot) : FileName) + Extension;
}

QString WithTrailingSlash(const QString& Folder) {
    return Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString ConfigHome() {
    // A relative or empty value is not used, and the home folder's .config takes its place.
    QString env = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env))
        return env;
    return QDir::homePath() + QStringLiteral("/.config");
}

// The override reports a read-only folder even when the disk allows writing, which drives the
// constructor to its config-home branch.
bool IsWritableFolder(const QString& Folder) {
    if (Overrides().FolderReadOnly)
        return false;
    const QFileInfo info(Folder);
    return info.isDir() && info.isWritable();
}

// The reverse of ValueOf; any number other than 1 or 2 gives the normal state.
Qt::WindowStates StateOf(int Value) {
    switch (Value) {
    case 1:
        return Qt::WindowMinimized;
    case 2:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

// Minimised is tested first, so a window flagged both minimised and maximised is stored as 1.
int ValueOf(Qt::WindowStates State) {
    if (State & Qt::WindowMinimized)
        return 1;
    if (State & Qt::WindowMaximized)
        return 2;
    return 0;
}

} // namespace

void TKx_App::SetExecutablePathForTesting(const QString& Path) {
    Overrides().ExecutablePath = Path;
}

void TKx_App::SetExecutableFolderReadOnlyForTesting(bool ReadOnly) {
    Overrides().FolderReadOnly = ReadOnly;
}

void TKx_App::SetWorkAreaForTesting(const QRect& WorkArea) {
    Overrides().WorkArea = WorkArea;
}

TKx_App::TKx_App(QWidget* MainWindow) : FMainWindow(MainWindow) {
    // The file name as stored on disk; on this system that is the name the program was found by.
    const QFileInfo executable(ExecutablePath());
    const QString exeFolder = WithTrailingSlash(executable.absolutePath());
    const QString exeName = executable.fileName().trimmed();

    // The redirection file always lies beside the executable, whichever folder the settings file
    // ends up in.
    FCfgFileName = exeFolder + ChangeFileExt(exeName, QStringLiteral(".cfg"));

    const QString userPath =
        TIniFile(FCfgFileName)
            .ReadString(QStringLiteral("Main"), QStringLiteral("UserPath"), QString());
    QString folder;
    // The user's folder wins over both defaults.
    if (!userPath.trimmed().isEmpty()) {
        folder = userPath; // as written: only the emptiness test trims it
    } else if (IsWritableFolder(exeFolder)) {
        folder = exeFolder;
    } else {
        // Only this branch makes OpenIniFile ask for the folder to be created, since a fresh
        // config home may not yet have it.
        folder = ConfigHome() + QStringLiteral("/pelo/");
        FCreateFolderOnWrite = true;
    }
    FIniFileName = WithTrailingSlash(folder) + ChangeFileExt(exeName, QStringLiteral(".ini"));
}

// Each call returns a new object for the same file name, so callers never share open state.
std::unique_ptr<TIniFile> TKx_App::OpenIniFile() const {
    auto ini = std::make_unique<TIniFile>(FIniFileName);
    ini->SetCreateFolderOnWrite(FCreateFolderOnWrite);
    return ini;
}

// Without a main window there is nothing to place, so the file is not even opened.
void TKx_App::RestoreMainWindowPlacement() const {
    if (FMainWindow == nullptr)
        return;
    const std::unique_ptr<TIniFile> ini = OpenIniFile();
    ReadWindowPlacement(*ini, *FMainWindow, QStringLiteral("Main Window"));
}

void TKx_App::SaveMainWindowPlacement() const {
    if (FMainWindow == nullptr)
        return;
    const std::unique_ptr<TIniFile> ini = OpenIniFile();
    WriteWindowPlacement(*ini, *FMainWindow, QStringLiteral("Main Window"));
}

void TKx_App::WriteWindowPlacement(TIniFile& Ini, const QWidget& Window,
                                   const QString& Section) const {
    const int state = ValueOf(Window.windowState());
    std::vector<TIniValue> values{{Section, QStringLiteral("Win.State"), QString::number(state)}};
    // In the normal state the current geometry is the normal rectangle; maximised or minimised,
    // normalGeometry holds the rectangle the window returns to.
    const QRect normal = state == 0 ? Window.geometry() : Window.normalGeometry();
    // An invalid rectangle, such as one with zero width, stores only Win.State, and a later read
    // then keeps the window's current size and position for the missing keys.
    if (normal.isValid()) {
        values.push_back({Section, QStringLiteral("Win.Top"), QString::number(normal.top())});
        values.push_back({Section, QStringLiteral("Win.Left"), QString::number(normal.left())});
        values.push_back({Section, QStringLiteral("Win.Width"), QString::number(normal.width())});
        values.push_back({Section, QStringLiteral("Win.Height"), QString::number(normal.height())});
    }
    // One write: the placement is never stored half old, half new.
    Ini.WriteStrings(values);
}

void TKx_App::ReadWindowPlacement(const TIniFile& Ini, QWidget& Window,
                                  const QString& Section) const {
    // Each key falls back to the window's current value, so a section holding only Win.State
    // leaves the rectangle as it is.
    if (Ini.SectionExists(Section)) {
        const QRect current = Window.geometry();
        const int top = Ini.ReadInteger(Section, QStringLiteral("Win.Top"), current.top());
        const int left = Ini.ReadInteger(Section, QStringLiteral("Win.Left"), current.left());
        const int width = Ini.ReadInteger(Section, QStringLiteral("Win.Width"), current.width());
        const int height = Ini.ReadInteger(Section, QStringLiteral("Win.Height"), current.height());
        // A window that is maximised or minimised keeps the rectangle as its normal one.
        Window.setGeometry(left, top, width, height);
        // The state is applied after the rectangle, so a maximised window keeps the stored
        // rectangle as the one it restores to.
        const int state =
            Ini.ReadInteger(Section, QStringLiteral("Win.State"), ValueOf(Window.windowState()));
        if (state >= 0 && state <= 2)
            Window.setWindowState(StateOf(state));
        return;
    }
    // Windows other than the main one keep their position when no section exists.
    if (&Window != FMainWindow)
        return;
    // The override is used only when it is a valid rectangle; otherwise the screen's work area is
    // used.
    const QRect workArea = Overrides().WorkArea.isValid() ? Overrides().WorkArea : GetWorkArea();
    Window.move(CenteredIn(workArea, Window.frameGeometry()).topLeft());
}

QRect TKx_App::CenteredIn(const QRect& WorkArea, const QRect& Window) {
    // C++ division truncates toward zero, as the rule asks for negative offsets too.
    const int top = WorkArea.top() + (WorkArea.height() - Window.height()) / 2;
    // With a work area at (0,0) of 1920 by 1040 and a window of 800 by 600, left is 560 and top is
    // 220; a window 1000 tall in an area 999 tall gets an offset of -1/2, which truncates to 0, so
    // top equals the work area's top.
    const int left = WorkArea.left() + (WorkArea.width() - Window.width()) / 2;
    return QRect(left, top, Window.width(), Window.height());
}
