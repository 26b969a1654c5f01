// File and folder lookups: find records, file times, the files beside the program and programs
// along PATH. None of them shows a box; failures are results or exceptions.
#pragma once

#include <cstdint>

#include <QDateTime>
#include <QString>
#include <QStringList>

// File attributes of a find record, in the classic bit values.
inline constexpr uint32_t faReadOnly = 0x01;
inline constexpr uint32_t faHidden = 0x02;
inline constexpr uint32_t faSysFile = 0x04;
inline constexpr uint32_t faVolumeID = 0x08;
inline constexpr uint32_t faDirectory = 0x10;
inline constexpr uint32_t faArchive = 0x20;
inline constexpr uint32_t faAnyFile = 0x3F;

// A file time: 100-nanosecond intervals since 1601-01-01 UTC.
using TFileTime = uint64_t;
TFileTime FileTimeFromDateTime(const QDateTime& Time);

struct TFindRecord {
    QString Name; // without folder
    int64_t Size = 0;
    uint32_t Attributes = 0;
    TFileTime CreationTime = 0; // the file's birth time, else its last change of contents
    TFileTime LastAccessTime = 0;
    TFileTime LastWriteTime = 0;
};

// The name names an existing file (not a folder). Wildcard characters are part of the name.
bool IsExistingFile(const QString& Name);
// Contains "*" or "?".
bool HasWildcards(const QString& Name);
// The path can be examined and is a folder.
bool FolderExists(const QString& Path);
// Looks Path up (as it stands, without wildcard expansion); raises EFOpenError with
// SystemErrorText of the failure.
TFindRecord FindFileInfo(const QString& Path);
// The local date-time of Time; Default when its low 32 bits are 0 or it cannot be converted.
QDateTime FileTimeOr(TFileTime Time, const QDateTime& Default);
// The program's path with its extension replaced by Extension (".ini", ".log"...).
QString FileBesideProgram(const QString& Extension);
// Read-only as a file manager shows it: no write permission for anyone, or none for this user.
// False when Path cannot be examined.
bool IsReadOnlyFile(const QString& Path);

// Finds a program: Name itself when it has an extension and exists, else along the current
// folder and PATH; a name without extension is tried with each of Extensions in turn (an empty
// extension stands for the bare name). Empty when nothing is found.
QString SearchProgramFile(const QString& Name, const QStringList& Extensions);
