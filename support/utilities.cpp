#include "support/utilities.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "platform/exceptions.h"
#include "support/message_boxes.h"

extern char** environ;

namespace {

// 1601-01-01 to 1970-01-01 in 100-nanosecond intervals.
constexpr uint64_t FileTimeEpochOffset = 116444736000000000ULL;

QString ProgramPath() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The extension of a file name: from its last "." within the name part, or empty.
qsizetype ExtensionStart(const QString& Name) {
    const qsizetype Dot = Name.lastIndexOf(u'.');
    const qsizetype Slash = Name.lastIndexOf(u'/');
    return Dot > Slash ? Dot : -1;
}

QString ChangeFileExt(const QString& Name, const QString& Extension) {
    const qsizetype Start = ExtensionStart(Name);
    return (Start < 0 ? Name : Name.left(Start)) + Extension;
}

bool IsFile(const QString& Path) {
    const QFileInfo Info(Path);
    return Info.exists() && !Info.isDir();
}

// The first file Name along the current folder and PATH; a name with a folder is looked at
// alone.
QString SearchAlongPath(const QString& Name) {
    if (Name.contains(u'/'))
        return IsFile(Name) ? QFileInfo(Name).absoluteFilePath() : QString();
    QStringList Folders{QDir::currentPath()};
    Folders += GetPathVariable().split(u':');
    for (QString Folder : Folders) {
        if (Folder.isEmpty())
            Folder = QDir::currentPath();
        const QString Candidate = QDir(Folder).filePath(Name);
        if (IsFile(Candidate))
            return QFileInfo(Candidate).absoluteFilePath();
    }
    return QString();
}

TFileTime FileTimeOfTimespec(const struct statx_timestamp& Time) {
    const int64_t Ticks = Time.tv_sec * 10000000LL + Time.tv_nsec / 100;
    return static_cast<TFileTime>(Ticks) + FileTimeEpochOffset;
}

// Read-only as a file manager shows it: no write permission for anyone, or none for this user.
// The first also holds for root, whom access() lets write anything.
bool IsReadOnly(const QByteArray& Native) {
    struct stat Status {};
    if (::stat(Native.constData(), &Status) != 0)
        return false;
    return (Status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::access(Native.constData(), W_OK) != 0;
}

QString IoErrorText(const QString& Full, int Code, const QString& Suffix) {
    return QStringLiteral("\"%1\"\r%2%3 (%4).")
        .arg(Full, SystemMessage(Code), Suffix, QString::number(Code));
}

const QString IoErrorCaption = QStringLiteral("I/O Error");

} // namespace

bool IsBlank(const QString& Text) {
    return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() <= 0x20; });
}

QString StripAccel(const QString& Text) {
    QString Result = Text;
    const qsizetype Position = Result.indexOf(u'&');
    if (Position >= 0)
        Result.remove(Position, 1);
    return Result;
}

QString ReplaceText(const QString& Text, const QString& Find, const QString& Replacement,
                    int MaxCount) {
    if (Find.isEmpty() || !Text.contains(Find))
        return Text;
    QString Result;
    int Count = 0;
    qsizetype Position = 0;
    while (Position < Text.size()) {
        if ((MaxCount == 0 || Count < MaxCount) &&
            QStringView(Text).mid(Position).startsWith(Find)) {
            Result += Replacement;
            Position += Find.size();
            ++Count;
        } else {
            Result += Text[Position];
            ++Position;
        }
    }
    return Result;
}

QString LineBreaksTo(const QString& Text, const QString& Separator) {
    QString Result = Text;
    Result.replace(QStringLiteral("\r\n"), Separator);
    Result.replace(u'\r', Separator);
    Result.replace(u'\n', Separator);
    return Result;
}

QString SemicolonsToLines(const QString& Text) {
    QString Result;
    Result.reserve(Text.size());
    qsizetype Position = 0;
    while (Position < Text.size()) {
        const QChar C = Text[Position++];
        if (C == u';' && Position < Text.size() && Text[Position] != u';') {
            Result += u'\r';
            while (Position < Text.size() && Text[Position] == u' ')
                ++Position;
        } else {
            Result += C;
        }
    }
    return Result;
}

bool Contains(const QString& Part, const QString& Text) {
    return Text.contains(Part, Qt::CaseSensitive);
}

bool SameTextNoCase(const QString& A, const QString& B) {
    const QLocale Locale;
    return Locale.toLower(A) == Locale.toLower(B);
}

QString LeftText(const QString& Text, int N) {
    return Text.left(std::max(N, 0));
}

QString RightText(const QString& Text, int N) {
    return Text.right(std::max(N, 0));
}

std::optional<std::size_t> FindChar(const char* Buffer, char Byte, std::size_t Length) {
    if (!Buffer)
        return std::nullopt;
    const void* Found = std::memchr(Buffer, static_cast<unsigned char>(Byte), Length);
    if (!Found)
        return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(Found) - Buffer);
}

std::size_t BoundedLength(const char* Buffer, std::size_t Maximum) {
    if (!Buffer)
        return 0;
    // Maximum + 1 bytes are looked at, as the buffer holds room for the terminating zero.
    std::size_t Count = 0;
    while (Count <= Maximum && Buffer[Count] != '\0')
        ++Count;
    return Count;
}

TFileTime FileTimeFromDateTime(const QDateTime& Time) {
    if (!Time.isValid())
        return 0;
    return static_cast<TFileTime>(Time.toMSecsSinceEpoch() * 10000LL) + FileTimeEpochOffset;
}

bool IsExistingFile(const QString& Name) {
    // "*" and "?" are ordinary characters of file names here: a name that holds them is looked
    // up as it stands, never expanded.
    return !Name.isEmpty() && IsFile(Name);
}

bool HasWildcards(const QString& Name) {
    return Name.contains(u'*') || Name.contains(u'?');
}

bool FolderExists(const QString& Path) {
    struct stat Status {};
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &Status) != 0)
        return false;
    return S_ISDIR(Status.st_mode);
}

TFindRecord FindFileInfo(const QString& Path) {
    struct statx Status {};
    const QByteArray Native = QFile::encodeName(Path);
    if (Path.isEmpty())
        throw EFOpenError(SystemErrorText(2).toStdString());
    if (::statx(AT_FDCWD, Native.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &Status) != 0)
        throw EFOpenError(SystemErrorText(LastSystemError()).toStdString());
    TFindRecord Record;
    Record.Name = QFileInfo(Path).fileName();
    Record.Size = static_cast<int64_t>(Status.stx_size);
    if (S_ISDIR(Status.stx_mode))
        Record.Attributes |= faDirectory;
    else
        Record.Attributes |= faArchive;
    if (IsReadOnly(Native))
        Record.Attributes |= faReadOnly;
    if (Record.Name.startsWith(u'.'))
        Record.Attributes |= faHidden;
    Record.LastWriteTime = FileTimeOfTimespec(Status.stx_mtime);
    Record.LastAccessTime = FileTimeOfTimespec(Status.stx_atime);
    Record.CreationTime = (Status.stx_mask & STATX_BTIME) ? FileTimeOfTimespec(Status.stx_btime)
                                                          : Record.LastWriteTime;
    return Record;
}

QDateTime FileTimeOr(TFileTime Time, const QDateTime& Default) {
    if ((Time & 0xFFFFFFFFULL) == 0 || Time < FileTimeEpochOffset)
        return Default;
    const int64_t Msecs = static_cast<int64_t>((Time - FileTimeEpochOffset) / 10000ULL);
    const QDateTime Result = QDateTime::fromMSecsSinceEpoch(Msecs, Qt::LocalTime);
    return Result.isValid() ? Result : Default;
}

QString FileBesideProgram(const QString& Extension) {
    return ChangeFileExt(ProgramPath(), Extension);
}

QString SystemFolder() {
    return QStringLiteral("/usr/bin");
}

QString WindowsFolder() {
    return QStringLiteral("/usr");
}

QRect GetWorkArea() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->availableGeometry() : QRect();
}

QStringList GetEnvironmentList() {
    QStringList List;
    for (char** Entry = environ; Entry && *Entry; ++Entry)
        List += QString::fromLocal8Bit(*Entry);
    return List;
}

QString GetPathVariable() {
    for (const QString& Entry : GetEnvironmentList())
        if (Entry.startsWith(QLatin1String("PATH=")))
            return Entry.mid(5);
    return QString();
}

bool IsWinNT() {
    return false;
}

TRegisteredOwner GetRegisteredOwner() {
    TRegisteredOwner Result;
    const struct passwd* Entry = ::getpwuid(::getuid());
    if (!Entry)
        return Result;
    // The full name is the first comma-separated field of the comment (GECOS) field.
    const QString Gecos = QString::fromLocal8Bit(Entry->pw_gecos ? Entry->pw_gecos : "");
    Result.Owner = Gecos.section(u',', 0, 0).trimmed();
    Result.Organization = qEnvironmentVariable("ORGANIZATION").trimmed();
    Result.Success = true;
    return Result;
}

QString SearchProgramFile(const QString& Name, const QStringList& Extensions) {
    if (Name.isEmpty())
        return QString();
    if (ExtensionStart(Name) >= 0) {
        if (IsFile(Name))
            return QFileInfo(Name).absoluteFilePath();
        return SearchAlongPath(Name);
    }
    if (Extensions.isEmpty())
        return SearchAlongPath(Name);
    for (const QString& Extension : Extensions) {
        const QString Found = SearchAlongPath(Name + Extension);
        if (!Found.isEmpty())
            return Found;
    }
    return QString();
}

bool PrepareFileForWrite(const QString& Name) {
    if (Name.isEmpty())
        return false;
    const QFileInfo Info(Name);
    QString Full = Info.absoluteFilePath();
    QString Suffix;
    int Code = 0;
    bool Result = false;
    const QString Folder =
        Name.contains(u'/') ? Name.left(Name.lastIndexOf(u'/') + 1) : QStringLiteral("./");
    if (!FolderExists(Folder)) {
        Full = Info.absolutePath();
        Code = 3;
    } else if (Info.exists() || Info.isSymLink()) {
        if (!Info.isSymLink() && (Info.isDir() || IsReadOnly(QFile::encodeName(Full)))) {
            Suffix = QStringLiteral(" [read only]");
            Code = 19;
        } else if (::unlink(QFile::encodeName(Full).constData()) == 0) {
            return true;
        } else {
            Code = LastSystemError();
            // A box answered unattended says Retry; one retry is enough to log the failure,
            // where answering forever would never end.
            int UnattendedRetries = 0;
            while (Code == 5) {
                const int Answer =
                    ShowMessageLines({IoErrorText(Full, Code, Suffix)},
                                     MB_ICONWARNING | MB_RETRYCANCEL, false, IoErrorCaption);
                if (Answer != IDRETRY)
                    return false;
                if (::unlink(QFile::encodeName(Full).constData()) == 0)
                    return true;
                Code = LastSystemError();
                if (MsgLog().Unattended() && ++UnattendedRetries >= 1 && Code == 5)
                    return false;
            }
        }
    } else {
        return true;
    }
    if (!Result && Code != 5)
        ShowMessageLines({IoErrorText(Full, Code, Suffix)}, MB_ICONERROR | MB_OK, false,
                         IoErrorCaption);
    return Result;
}

QString ApplicationTitle() {
    const QString Display = QGuiApplication::applicationDisplayName();
    return Display.isEmpty() ? QCoreApplication::applicationName() : Display;
}

bool IsShiftDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void MessageBeep() {
    QApplication::beep();
}
