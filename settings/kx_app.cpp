#include "settings/kx_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "platform/ini_file.h"
#include "support/utilities.h"

namespace {

struct TTestOverrides {
    QString ExecutablePath;
    bool FolderReadOnly = false;
    QRect WorkArea;
};

TTestOverrides& Overrides() {
    static TTestOverrides Values;
    return Values;
}

QString ExecutablePath() {
    if (!Overrides().ExecutablePath.isEmpty())
        return Overrides().ExecutablePath;
    return QCoreApplication::applicationFilePath();
}

// The file name with its last extension replaced (or Extension appended when it has none).
QString ChangeFileExt(const QString& FileName, const QString& Extension) {
    const qsizetype Dot = FileName.lastIndexOf(u'.');
    return (Dot > 0 ? FileName.first(Dot) : FileName) + Extension;
}

QString WithTrailingSlash(const QString& Folder) {
    return Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString ConfigHome() {
    const QString Env = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!Env.isEmpty() && QDir::isAbsolutePath(Env))
        return Env;
    return QDir::homePath() + QStringLiteral("/.config");
}

bool IsWritableFolder(const QString& Folder) {
    if (Overrides().FolderReadOnly)
        return false;
    const QFileInfo Info(Folder);
    return Info.isDir() && Info.isWritable();
}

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
    const QFileInfo Executable(ExecutablePath());
    const QString ExeFolder = WithTrailingSlash(Executable.absolutePath());
    const QString ExeName = Executable.fileName().trimmed();

    FCfgFileName = ExeFolder + ChangeFileExt(ExeName, QStringLiteral(".cfg"));

    const QString UserPath =
        TIniFile(FCfgFileName)
            .ReadString(QStringLiteral("Main"), QStringLiteral("UserPath"), QString());
    QString Folder;
    if (!UserPath.trimmed().isEmpty()) {
        Folder = UserPath; // as written: only the emptiness test trims it
    } else if (IsWritableFolder(ExeFolder)) {
        Folder = ExeFolder;
    } else {
        Folder = ConfigHome() + QStringLiteral("/pelo/");
        FCreateFolderOnWrite = true;
    }
    FIniFileName = WithTrailingSlash(Folder) + ChangeFileExt(ExeName, QStringLiteral(".ini"));
}

std::unique_ptr<TIniFile> TKx_App::OpenIniFile() const {
    auto Ini = std::make_unique<TIniFile>(FIniFileName);
    Ini->SetCreateFolderOnWrite(FCreateFolderOnWrite);
    return Ini;
}

void TKx_App::RestoreMainWindowPlacement() const {
    if (FMainWindow == nullptr)
        return;
    const std::unique_ptr<TIniFile> Ini = OpenIniFile();
    ReadWindowPlacement(*Ini, *FMainWindow, QStringLiteral("Main Window"));
}

void TKx_App::SaveMainWindowPlacement() const {
    if (FMainWindow == nullptr)
        return;
    const std::unique_ptr<TIniFile> Ini = OpenIniFile();
    WriteWindowPlacement(*Ini, *FMainWindow, QStringLiteral("Main Window"));
}

void TKx_App::WriteWindowPlacement(TIniFile& Ini, const QWidget& Window,
                                   const QString& Section) const {
    const int State = ValueOf(Window.windowState());
    std::vector<TIniValue> Values{{Section, QStringLiteral("Win.State"), QString::number(State)}};
    const QRect Normal = State == 0 ? Window.geometry() : Window.normalGeometry();
    if (Normal.isValid()) {
        Values.push_back({Section, QStringLiteral("Win.Top"), QString::number(Normal.top())});
        Values.push_back({Section, QStringLiteral("Win.Left"), QString::number(Normal.left())});
        Values.push_back({Section, QStringLiteral("Win.Width"), QString::number(Normal.width())});
        Values.push_back({Section, QStringLiteral("Win.Height"), QString::number(Normal.height())});
    }
    // One write: the placement is never stored half old, half new.
    Ini.WriteStrings(Values);
}

void TKx_App::ReadWindowPlacement(const TIniFile& Ini, QWidget& Window,
                                  const QString& Section) const {
    if (Ini.SectionExists(Section)) {
        const QRect Current = Window.geometry();
        const int Top = Ini.ReadInteger(Section, QStringLiteral("Win.Top"), Current.top());
        const int Left = Ini.ReadInteger(Section, QStringLiteral("Win.Left"), Current.left());
        const int Width = Ini.ReadInteger(Section, QStringLiteral("Win.Width"), Current.width());
        const int Height = Ini.ReadInteger(Section, QStringLiteral("Win.Height"), Current.height());
        // A window that is maximised or minimised keeps the rectangle as its normal one.
        Window.setGeometry(Left, Top, Width, Height);
        const int State =
            Ini.ReadInteger(Section, QStringLiteral("Win.State"), ValueOf(Window.windowState()));
        if (State >= 0 && State <= 2)
            Window.setWindowState(StateOf(State));
        return;
    }
    if (&Window != FMainWindow)
        return;
    const QRect WorkArea = Overrides().WorkArea.isValid() ? Overrides().WorkArea : GetWorkArea();
    Window.move(CenteredIn(WorkArea, Window.frameGeometry()).topLeft());
}

QRect TKx_App::CenteredIn(const QRect& WorkArea, const QRect& Window) {
    // C++ division truncates toward zero, as the rule asks for negative offsets too.
    const int Top = WorkArea.top() + (WorkArea.height() - Window.height()) / 2;
    const int Left = WorkArea.left() + (WorkArea.width() - Window.width()) / 2;
    return QRect(Left, Top, Window.width(), Window.height());
}
