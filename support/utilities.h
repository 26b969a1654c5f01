// Text, file and system helpers the windows share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>

// --- Text ---

// Empty after trimming spaces and control characters.
bool IsBlank(const QString& Text);
// Text without its first "&"; later ones stay ("a&&b" gives "a&b").
QString StripAccel(const QString& Text);
// Replaces Find by Replacement from left to right, at most MaxCount times (0: all); case-sensitive.
QString ReplaceText(const QString& Text, const QString& Find, const QString& Replacement,
                    int MaxCount = 0);
// Every CR LF, then every remaining CR, then every remaining LF replaced by Separator.
QString LineBreaksTo(const QString& Text, const QString& Separator);
// A ";" that is not the last character and not followed by another ";" becomes a CR and the
// blanks after it are dropped.
QString SemicolonsToLines(const QString& Text);
// Case-sensitive search of Part in Text.
bool Contains(const QString& Part, const QString& Text);
// Equal ignoring case, by the locale's rules.
bool SameTextNoCase(const QString& A, const QString& B);
// The first or last N characters (all of them when the text is shorter).
QString LeftText(const QString& Text, int N);
QString RightText(const QString& Text, int N);
inline int IifInt(bool Condition, int A, int B) {
    return Condition ? A : B;
}
inline QString IifText(bool Condition, const QString& A, const QString& B) {
    return Condition ? A : B;
}
// Position of the first Byte among the first Length bytes of Buffer, or nothing.
std::optional<std::size_t> FindChar(const char* Buffer, char Byte, std::size_t Length);
// Characters before the first zero character, looking at no more than Maximum + 1 of them.
std::size_t BoundedLength(const char* Buffer, std::size_t Maximum);

// --- Files and folders ---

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

// --- System ---

// The text of a system error code (errno values; -1 stands for the last error): for 0 the text
// alone, otherwise the text, " [0x%.4x]" and a full stop. The texts are fixed English ones, so
// they do not change with the C library's wording.
QString SystemErrorText(int Code = -1);
// The last system error (errno) as one of those codes.
int LastSystemError();
int SystemErrorCodeOfErrno(int Errno);
// The text alone, without trailing blanks and full stops (empty for unknown codes).
QString SystemMessage(int Code = -1);
// The folder of the system's programs and the system's root folder ("/usr/bin", "/usr").
QString SystemFolder();
QString WindowsFolder();
// The desktop's work area (the primary screen without panels and docks).
QRect GetWorkArea();
// Every environment string as NAME=VALUE.
QStringList GetEnvironmentList();
// The value of PATH.
QString GetPathVariable();
// False: this is not a system of that family.
bool IsWinNT();

struct TRegisteredOwner {
    QString Owner;        // the user's full name from the password database
    QString Organization; // ORGANIZATION from the environment
    bool Success = false; // false when the user has no entry in the password database
};
TRegisteredOwner GetRegisteredOwner();

// Finds a program: Name itself when it has an extension and exists, else along the current
// folder and PATH; a name without extension is tried with each of Extensions in turn (an empty
// extension stands for the bare name). Empty when nothing is found.
QString SearchProgramFile(const QString& Name, const QStringList& Extensions);

// Makes sure File can be written anew: true when there is no such file, or it was deleted.
// Reports a missing folder, a read-only file or a failed delete in an "I/O Error" box (a
// denied delete with Retry and Cancel).
bool PrepareFileForWrite(const QString& Name);

// --- Application ---

// The application title ("Pelo"): the display name, else the application name.
QString ApplicationTitle();
// Shift is held down right now.
bool IsShiftDown();
// The warning beep.
void MessageBeep();
