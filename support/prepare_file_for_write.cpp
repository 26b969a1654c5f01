/*
 * Makes room for writing a file by deleting whatever already sits at its name, and explains in
 * message boxes why that could not be done. It checks in order: the folder must exist, then a
 * directory or read-only file is refused, and otherwise the file is unlinked. An access-denied
 * failure offers Retry and Cancel in a loop, while any other failure gets one error box.
 */
#include "support/prepare_file_for_write.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "support/file_utilities.h"
#include "support/message_boxes.h"
#include "support/system_error_text.h"

namespace {

// For example, a read-only "/tmp/a.txt" gives "\"/tmp/a.txt\"\rThe file or medium is
// write-protected [read only] (19).".
QString IoErrorText(const QString& Full, int Code, const QString& Suffix) {
    return QStringLiteral("\"%1\"\r%2%3 (%4).")
        .arg(Full, SystemMessage(Code), Suffix, QString::number(Code));
}

const QString IoErrorCaption = QStringLiteral("I/O Error");

} // namespace

bool PrepareFileForWrite(const QString& Name) {
    if (Name.isEmpty())
        return false;
    const QFileInfo info(Name);
    QString full = info.absoluteFilePath();
    QString suffix;
    int code = 0;
    bool result = false;
    // "dir/x.txt" gives "dir/", "/x" gives "/", and a bare name is checked against "./".
    const QString folder =
        Name.contains(u'/') ? Name.left(Name.lastIndexOf(u'/') + 1) : QStringLiteral("./");
    if (!FolderExists(folder)) {
        full = info.absolutePath();
        code = 3;
    } else if (info.exists() || info.isSymLink()) {
        // A link is never refused as read-only, because unlink removes the link whatever its
        // target allows.
        if (!info.isSymLink() && (info.isDir() || IsReadOnlyFile(full))) {
            suffix = QStringLiteral(" [read only]");
            code = 19;
        } else if (::unlink(QFile::encodeName(full).constData()) == 0) {
            return true;
        } else {
            // The error is read straight after the failed unlink, before any box call can change
            // errno.
            code = LastSystemError();
            // A box answered unattended says Retry; one retry is enough to log the failure,
            // where answering forever would never end.
            int unattendedRetries = 0;
            // Only access denied (5) loops. Any other code skips the loop and falls through to the
            // single error box below.
            while (code == 5) {
                const int answer =
                    ShowMessageLines({IoErrorText(full, code, suffix)},
                                     MB_ICONWARNING | MB_RETRYCANCEL, false, IoErrorCaption);
                if (answer != IDRETRY)
                    return false;
                if (::unlink(QFile::encodeName(full).constData()) == 0)
                    return true;
                code = LastSystemError();
                // When unattended, the first retry that still fails with 5 gives up. If the retry
                // fails with a different code, the loop ends and that code gets the error box.
                if (MsgLog().Unattended() && ++unattendedRetries >= 1 && code == 5)
                    return false;
            }
        }
    } else {
        // Neither a file nor a link exists, so there is nothing to delete.
        return true;
    }
    // This is reached with code 3, 19 or an unlink failure other than 5. result is never set to
    // true, so this path returns false.
    if (!result && code != 5)
        ShowMessageLines({IoErrorText(full, code, suffix)}, MB_ICONERROR | MB_OK, false,
                         IoErrorCaption);
    return result;
}
