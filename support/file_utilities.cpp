/*
 * Wraps POSIX calls and Qt file classes into lookups that return a classic find record:
 * attributes, size, and times counted in 100-nanosecond ticks from 1601. statx supplies the times,
 * and the creation time falls back to the modification time when no birth time is reported.
 * Read-only status combines the mode bits with access(). Program lookup tries a name as given,
 * then the current folder and each PATH entry, with each given extension in turn.
 */
#include "support/file_utilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/exceptions.h"
#include "support/system_error_text.h"
#include "support/system_utilities.h"

namespace {

// 1601-01-01 to 1970-01-01 in 100-nanosecond intervals.
constexpr uint64_t FileTimeEpochOffset = 116444736000000000ULL;

// Before a QCoreApplication exists, the running program is found through the /proc/self/exe link.
QString ProgramPath() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The extension of a file name: from its last "." within the name part, or empty.
qsizetype ExtensionStart(const QString& Name) {
    const qsizetype dot = Name.lastIndexOf(u'.');
    const qsizetype slash = Name.lastIndexOf(u'/');
    // A dot before the last slash belongs to a folder: "a.d/b" has no extension, and "a.d/b.c" has
    // one starting at 5.
    return dot > slash ? dot : -1;
}

QString ChangeFileExt(const QString& Name, const QString& Extension) {
    const qsizetype start = ExtensionStart(Name);
    // "/opt/x/prog" with ".ini" gives "/opt/x/prog.ini", and "prog.bin" gives "prog.ini".
    return (start < 0 ? Name : Name.left(start)) + Extension;
}

bool IsFile(const QString& Path) {
    const QFileInfo info(Path);
    return info.exists() && !info.isDir();
}

// The first file Name along the current folder and PATH; a name with a folder is looked at
// alone.
QString SearchAlongPath(const QString& Name) {
    if (Name.contains(u'/'))
        return IsFile(Name) ? QFileInfo(Name).absoluteFilePath() : QString();
    QStringList folders{QDir::currentPath()};
    // The current folder is searched before PATH; an empty PATH entry also stands for the current
    // folder.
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
    // Seconds are scaled to ticks and nanoseconds divided down, then shifted to the 1601 epoch: 1
    // s and 500 ns give 10000005 ticks plus the offset.
    const int64_t ticks = Time.tv_sec * 10000000LL + Time.tv_nsec / 100;
    return static_cast<TFileTime>(ticks) + FileTimeEpochOffset;
}

// Read-only as a file manager shows it: no write permission for anyone, or none for this user.
// The first also holds for root, whom access() lets write anything.
bool IsReadOnly(const QByteArray& Native) {
    struct stat status {};
    // A path that stat cannot examine counts as writable.
    if (::stat(Native.constData(), &status) != 0)
        return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::access(Native.constData(), W_OK) != 0;
}

} // namespace

TFileTime FileTimeFromDateTime(const QDateTime& Time) {
    if (!Time.isValid())
        return 0;
    // Milliseconds times 10000 give 100-nanosecond ticks.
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
    struct stat status {};
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode);
}

TFindRecord FindFileInfo(const QString& Path) {
    struct statx status {};
    const QByteArray native = QFile::encodeName(Path);
    // An empty path raises the text of error code 2 without calling statx.
    if (Path.isEmpty())
        throw EFOpenError(SystemErrorText(2).toStdString());
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        throw EFOpenError(SystemErrorText(LastSystemError()).toStdString());
    TFindRecord record;
    record.Name = QFileInfo(Path).fileName();
    record.Size = static_cast<int64_t>(status.stx_size);
    // Every non-folder is marked archive, and a name starting with a dot is marked hidden.
    if (S_ISDIR(status.stx_mode))
        record.Attributes |= faDirectory;
    else
        record.Attributes |= faArchive;
    if (IsReadOnly(native))
        record.Attributes |= faReadOnly;
    if (record.Name.startsWith(u'.'))
        record.Attributes |= faHidden;
    record.LastWriteTime = FileTimeOfTimespec(status.stx_mtime);
    record.LastAccessTime = FileTimeOfTimespec(status.stx_atime);
    // STATX_BTIME is set in stx_mask only when the file system reported a birth time.
    record.CreationTime = (status.stx_mask & STATX_BTIME) ? FileTimeOfTimespec(status.stx_btime)
                                                          : record.LastWriteTime;
    return record;
}

QDateTime FileTimeOr(TFileTime Time, const QDateTime& Default) {
    // Times before 1970 also fall back to Default, so the subtraction below never goes negative.
    if ((Time & 0xFFFFFFFFULL) == 0 || Time < FileTimeEpochOffset)
        return Default;
    const int64_t msecs = static_cast<int64_t>((Time - FileTimeEpochOffset) / 10000ULL);
    const QDateTime result = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    return result.isValid() ? result : Default;
}

QString FileBesideProgram(const QString& Extension) {
    return ChangeFileExt(ProgramPath(), Extension);
}

bool IsReadOnlyFile(const QString& Path) {
    return IsReadOnly(QFile::encodeName(Path));
}

QString SearchProgramFile(const QString& Name, const QStringList& Extensions) {
    if (Name.isEmpty())
        return QString();
    // A name with an extension is tried as given, relative to the current folder, before the PATH
    // search.
    if (ExtensionStart(Name) >= 0) {
        if (IsFile(Name))
            return QFileInfo(Name).absoluteFilePath();
        return SearchAlongPath(Name);
    }
    if (Extensions.isEmpty())
        return SearchAlongPath(Name);
    // Each extension is tried across the whole search path before the next one, so an earlier
    // extension found late in PATH wins over a later one in the current folder.
    for (const QString& extension : Extensions) {
        QString found = SearchAlongPath(Name + extension);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}
