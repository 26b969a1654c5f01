/*
 * Gathers file, text and system helpers in one unit. File metadata comes from statx and is turned
 * into 100-nanosecond ticks counted from 1601. Those times go into TFileTime through
 * FileTimeOfTimespec or FileTimeFromDateTime and come back out through FileTimeOr, all shifted by
 * the same epoch offset. Program lookup runs from SearchProgramFile to SearchAlongPath to IsFile.
 * PrepareFileForWrite relies on FolderExists and IsReadOnly before it unlinks, and reports through
 * message boxes.
 */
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

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace {

// 1601-01-01 to 1970-01-01 in 100-nanosecond intervals.
constexpr uint64_t FileTimeEpochOffset = 116444736000000000ULL;

QString ProgramPath() {
    // Once an application object exists, Qt gives its path. Before that, the /proc link is
    // resolved, which gives an empty string if it cannot be read.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The extension of a file name: from its last "." within the name part, or empty.
qsizetype ExtensionStart(const QString& Name) {
    const qsizetype dot = Name.lastIndexOf(u'.');
    const qsizetype slash = Name.lastIndexOf(u'/');
    // "dir.d/file" gives -1 because the dot lies before the slash. ".bashrc" gives 0, so the whole
    // name counts as the extension.
    return dot > slash ? dot : -1;
}

QString ChangeFileExt(const QString& Name, const QString& Extension) {
    const qsizetype start = ExtensionStart(Name);
    // Extension carries its own dot: "/opt/tool/run" with ".ini" gives "/opt/tool/run.ini".
    return (start < 0 ? Name : Name.left(start)) + Extension;
}

bool IsFile(const QString& Path) {
    const QFileInfo info(Path);
    // exists() follows links, so a link to a file counts and a dangling one does not.
    return info.exists() && !info.isDir();
}

// The first file Name along the current folder and PATH; a name with a folder is looked at
// alone.
QString SearchAlongPath(const QString& Name) {
    // A relative name with a folder is looked up from the current folder only, never along PATH.
    if (Name.contains(u'/'))
        return IsFile(Name) ? QFileInfo(Name).absoluteFilePath() : QString();
    // The current folder is searched before any PATH entry.
    QStringList folders{QDir::currentPath()};
    folders += GetPathVariable().split(u':');
    for (QString folder : folders) {
        if (folder.isEmpty())
            folder = QDir::currentPath();
        const QString candidate = QDir(folder).filePath(Name);
        if (IsFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

TFileTime FileTimeOfTimespec(const struct statx_timestamp& Time) {
    // Nanoseconds are cut to whole 100-ns ticks, so 1 s and 250 ns gives 10000002 before the
    // offset is added.
    const int64_t ticks = Time.tv_sec * 10000000LL + Time.tv_nsec / 100;
    return static_cast<TFileTime>(ticks) + FileTimeEpochOffset;
}

// Read-only as a file manager shows it: no write permission for anyone, or none for this user.
// The first also holds for root, whom access() lets write anything.
bool IsReadOnly(const QByteArray& Native) {
    struct stat status {};
    // stat follows links. A path that cannot be read counts as not read-only.
    if (::stat(Native.constData(), &status) != 0)
        return false;
    // access() checks the real user, so the result follows who runs the program.
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::access(Native.constData(), W_OK) != 0;
}

QString IoErrorText(const QString& Full, int Code, const QString& Suffix) {
    // The message is the quoted path, a CR, the text and suffix, and then the code in parentheses.
    return QStringLiteral("\"%1\"\r%2%3 (%4).")
        .arg(Full, SystemMessage(Code), Suffix, QString::number(Code));
}

const QString IoErrorCaption = QStringLiteral("I/O Error");

} // namespace

bool IsBlank(const QString& Text) {
    // Any character at or below a space counts as a blank, control characters included.
    return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() <= 0x20; });
}

QString StripAccel(const QString& Text) {
    QString result = Text;
    const qsizetype position = result.indexOf(u'&');
    // Only the first "&" goes, so "&&" keeps one of its ampersands.
    if (position >= 0)
        result.remove(position, 1);
    return result;
}

QString ReplaceText(const QString& Text, const QString& Find, const QString& Replacement,
                    int MaxCount) {
    // Text is returned untouched if Find is empty or absent.
    if (Find.isEmpty() || !Text.contains(Find))
        return Text;
    QString result;
    int count = 0;
    qsizetype position = 0;
    while (position < Text.size()) {
        // A match is replaced only while under the limit; later matches are copied as they stand.
        if ((MaxCount == 0 || count < MaxCount) &&
            QStringView(Text).mid(position).startsWith(Find)) {
            result += Replacement;
            position += Find.size();
            ++count;
        } else {
            result += Text[position];
            ++position;
        }
    }
    return result;
}

QString LineBreaksTo(const QString& Text, const QString& Separator) {
    QString result = Text;
    // This must run before the single CR and LF passes, or CR LF would yield two separators.
    result.replace(QStringLiteral("\r\n"), Separator);
    result.replace(u'\r', Separator);
    result.replace(u'\n', Separator);
    return result;
}

QString SemicolonsToLines(const QString& Text) {
    QString result;
    result.reserve(Text.size());
    qsizetype position = 0;
    while (position < Text.size()) {
        const QChar c = Text[position++];
        // A ";" at the very end, or one followed by another ";", is copied as it is.
        if (c == u';' && position < Text.size() && Text[position] != u';') {
            result += u'\r';
            while (position < Text.size() && Text[position] == u' ')
                ++position;
        } else {
            result += c;
        }
    }
    return result;
}

bool Contains(const QString& Part, const QString& Text) {
    return Text.contains(Part, Qt::CaseSensitive);
}

bool SameTextNoCase(const QString& A, const QString& B) {
    const QLocale locale;
    // Both sides are lowered with the same locale before comparing.
    return locale.toLower(A) == locale.toLower(B);
}

QString LeftText(const QString& Text, int N) {
    // A negative N is treated as 0.
    return Text.left(std::max(N, 0));
}

QString RightText(const QString& Text, int N) {
    return Text.right(std::max(N, 0));
}

std::optional<std::size_t> FindChar(const char* Buffer, char Byte, std::size_t Length) {
    if (!Buffer)
        return std::nullopt;
    // memchr reads exactly Length bytes and stops at the first match.
    const void* found = std::memchr(Buffer, static_cast<unsigned char>(Byte), Length);
    if (!found)
        return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(found) - Buffer);
}

std::size_t BoundedLength(const char* Buffer, std::size_t Maximum) {
    if (!Buffer)
        return 0;
    // Maximum + 1 bytes are looked at, as the buffer holds room for the terminating zero.
    std::size_t count = 0;
    // At most Maximum + 1 bytes are read.
    while (count <= Maximum && Buffer[count] != '\0')
        ++count;
    return count;
}

TFileTime FileTimeFromDateTime(const QDateTime& Time) {
    // An invalid time gives 0, which FileTimeOr treats as no time at all.
    if (!Time.isValid())
        return 0;
    // Milliseconds times 10000 gives 100-ns ticks.
    return static_cast<TFileTime>(Time.toMSecsSinceEpoch() * 10000LL) + FileTimeEpochOffset;
}

bool IsExistingFile(const QString& Name) {
    // "*" and "?" are ordinary characters of file names here: a name that holds them is looked
    // up as it stands, never expanded.
    return !Name.isEmpty() && IsFile(Name);
}

bool HasWildcards(const QString& Name) {
    // This only reports the characters; IsExistingFile never expands them.
    return Name.contains(u'*') || Name.contains(u'?');
}

bool FolderExists(const QString& Path) {
    struct stat status {};
    // stat follows links, so a link to a folder counts as a folder.
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode);
}

TFindRecord FindFileInfo(const QString& Path) {
    struct statx status {};
    const QByteArray native = QFile::encodeName(Path);
    // An empty path raises the "file was not found" text (code 2) without calling statx.
    if (Path.isEmpty())
        throw EFOpenError(SystemErrorText(2).toStdString());
    // The birth time is requested, but a file system may not supply it; stx_mask shows whether it
    // did.
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        throw EFOpenError(SystemErrorText(LastSystemError()).toStdString());
    TFindRecord record;
    record.Name = QFileInfo(Path).fileName();
    record.Size = static_cast<int64_t>(status.stx_size);
    // Anything that is not a folder gets faArchive, devices and pipes included.
    if (S_ISDIR(status.stx_mode))
        record.Attributes |= faDirectory;
    else
        record.Attributes |= faArchive;
    if (IsReadOnly(native))
        record.Attributes |= faReadOnly;
    // A name starting with "." is marked hidden.
    if (record.Name.startsWith(u'.'))
        record.Attributes |= faHidden;
    record.LastWriteTime = FileTimeOfTimespec(status.stx_mtime);
    record.LastAccessTime = FileTimeOfTimespec(status.stx_atime);
    // Without a birth time, the creation time repeats the write time.
    record.CreationTime = (status.stx_mask & STATX_BTIME) ? FileTimeOfTimespec(status.stx_btime)
                                                          : record.LastWriteTime;
    return record;
}

QDateTime FileTimeOr(TFileTime Time, const QDateTime& Default) {
    // A value whose low 32 bits are all zero, such as 0, counts as unset, and so does any time
    // before 1970.
    if ((Time & 0xFFFFFFFFULL) == 0 || Time < FileTimeEpochOffset)
        return Default;
    // Integer division drops anything below a millisecond.
    const int64_t msecs = static_cast<int64_t>((Time - FileTimeEpochOffset) / 10000ULL);
    const QDateTime result = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    return result.isValid() ? result : Default;
}

QString FileBesideProgram(const QString& Extension) {
    // A program at "/opt/tool/run" with ".cfg" gives "/opt/tool/run.cfg".
    return ChangeFileExt(ProgramPath(), Extension);
}

QString SystemFolder() {
    return QStringLiteral("/usr/bin");
}

QString WindowsFolder() {
    return QStringLiteral("/usr");
}

QRect GetWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the result is an empty QRect.
    return screen ? screen->availableGeometry() : QRect();
}

QStringList GetEnvironmentList() {
    QStringList list;
    // The loop stops at the null pointer that ends the array.
    for (char** entry = environ; entry && *entry; ++entry)
        list += QString::fromLocal8Bit(*entry);
    return list;
}

QString GetPathVariable() {
    for (const QString& entry : GetEnvironmentList())
        if (entry.startsWith(QLatin1String("PATH=")))
            return entry.mid(5);
    return QString();
}

bool IsWinNT() {
    return false;
}

TRegisteredOwner GetRegisteredOwner() {
    TRegisteredOwner result;
    const struct passwd* entry = ::getpwuid(::getuid());
    if (!entry)
        return result;
    // The full name is the first comma-separated field of the comment (GECOS) field.
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "");
    result.Owner = gecos.section(u',', 0, 0).trimmed();
    result.Organization = qEnvironmentVariable("ORGANIZATION").trimmed();
    // Success is true even when the name or ORGANIZATION is empty.
    result.Success = true;
    return result;
}

QString SearchProgramFile(const QString& Name, const QStringList& Extensions) {
    if (Name.isEmpty())
        return QString();
    // A name that already has an extension is tried as given first, then along PATH.
    if (ExtensionStart(Name) >= 0) {
        if (IsFile(Name))
            return QFileInfo(Name).absoluteFilePath();
        return SearchAlongPath(Name);
    }
    // Without extensions, the bare name is searched.
    if (Extensions.isEmpty())
        return SearchAlongPath(Name);
    // Extensions are tried in order, and the first file found anywhere along the path wins.
    for (const QString& extension : Extensions) {
        QString found = SearchAlongPath(Name + extension);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool PrepareFileForWrite(const QString& Name) {
    if (Name.isEmpty())
        return false;
    const QFileInfo info(Name);
    QString full = info.absoluteFilePath();
    QString suffix;
    int code = 0;
    bool result = false;
    // "dir/x.txt" gives "dir/", and a bare name is checked against "./".
    const QString folder =
        Name.contains(u'/') ? Name.left(Name.lastIndexOf(u'/') + 1) : QStringLiteral("./");
    if (!FolderExists(folder)) {
        full = info.absolutePath();
        code = 3;
    } else if (info.exists() || info.isSymLink()) {
        // A directory or read-only file is refused with code 19 before any unlink.
        if (!info.isSymLink() && (info.isDir() || IsReadOnly(QFile::encodeName(full)))) {
            suffix = QStringLiteral(" [read only]");
            code = 19;
        } else if (::unlink(QFile::encodeName(full).constData()) == 0) {
            return true;
        } else {
            // The error is read straight after the failed unlink, before a box can change errno.
            code = LastSystemError();
            // A box answered unattended says Retry; one retry is enough to log the failure,
            // where answering forever would never end.
            int unattendedRetries = 0;
            while (code == 5) {
                const int answer =
                    ShowMessageLines({IoErrorText(full, code, suffix)},
                                     MB_ICONWARNING | MB_RETRYCANCEL, false, IoErrorCaption);
                if (answer != IDRETRY)
                    return false;
                if (::unlink(QFile::encodeName(full).constData()) == 0)
                    return true;
                code = LastSystemError();
                // When unattended, the first retry that still fails with 5 ends with false. A
                // different code leaves the loop for the error box.
                if (MsgLog().Unattended() && ++unattendedRetries >= 1 && code == 5)
                    return false;
            }
        }
    } else {
        return true;
    }
    // This is reached with code 3, 19 or an unlink failure other than 5, and it returns false.
    if (!result && code != 5)
        ShowMessageLines({IoErrorText(full, code, suffix)}, MB_ICONERROR | MB_OK, false,
                         IoErrorCaption);
    return result;
}

QString ApplicationTitle() {
    const QString display = QGuiApplication::applicationDisplayName();
    // An empty display name falls back to the application name.
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

bool IsShiftDown() {
    // This asks for the state now, not the state from the last event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void MessageBeep() {
    QApplication::beep();
}
