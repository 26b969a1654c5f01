// Writing a whole file so that it is either replaced completely or left as it was. The bytes go to
// a hidden temporary file beside the target, every write checked, then flushed to the disk and
// renamed over the target. A full disk, a file-size limit or any other failure half-way removes
// the temporary file and reports why; the old file stays byte for byte.
//
// Written with the system's calls rather than QSaveFile: Qt 6.4's QSaveFile commits a file whose
// write stopped short (a file-size limit reached), renaming the cut file into place.
#pragma once

#include <functional>
#include <optional>

#include <QByteArrayView>
#include <QString>

// Why a write failed.
struct TFileWriteError {
    QString Path;   // the path as the caller gave it
    QString Reason; // the system's error text, or "is a folder" / "is not a regular file"

    // "PATH: REASON".
    QString Message() const { return Path + QStringLiteral(": ") + Reason; }
};

// What a write does when Path is a symbolic link.
enum class TSymbolicLinkPolicy {
    // The file the link names is replaced and the link kept; a link to nothing gets its target.
    Follow,
    // As Follow, but a link to nothing is refused: the write never makes a file where a link
    // points that the program did not choose.
    FollowToExistingFile,
    // The link itself is replaced by the new file; whatever it named is left alone. For the
    // program's own files, which no one links elsewhere on purpose.
    Replace,
};

struct TAtomicWriteOptions {
    // A device or a pipe cannot be replaced by renaming a file over it (and must not be). When
    // set, such a target is opened and written directly (a pipe waits for its reader); otherwise
    // it is refused.
    bool WriteSpecialFilesDirectly = false;
    // Runs once the temporary file is complete and before it replaces the target. An exception
    // it throws removes the temporary file and propagates; the target is untouched.
    std::function<void()> BeforeRename;
    TSymbolicLinkPolicy SymbolicLinks = TSymbolicLinkPolicy::Follow;
};

// Replaces the file at Path by Bytes; a symbolic link is treated as Options.SymbolicLinks says.
// The temporary file is named "." + the target's name + "." + the writer's process id + "." + eight
// random letters and digits, which RemoveStaleTemporaries recognises. An existing file keeps its
// permission bits; a new one gets those the umask allows. Returns no value on success, the failure
// otherwise (no temporary file is left then).
std::optional<TFileWriteError> WriteFileAtomically(const QString& Path, QByteArrayView Bytes,
                                                   const TAtomicWriteOptions& Options = {});

// Removes the temporary files a write to Path left behind when its process was killed: files
// beside Path named as WriteFileAtomically names them (also without the process id, as earlier
// versions named them), regular files of this user, whose writer process is gone or that are older
// than a minute. A symbolic link at Path is followed, as temporaries are made beside the target.
// Returns how many were removed.
int RemoveStaleTemporaries(const QString& Path);

// Writes every byte to Descriptor, going on after short and interrupted writes; false (errno
// set) on failure.
bool WriteAllBytes(int Descriptor, QByteArrayView Bytes);
