/*
 * Sends each output either to standard output or to the atomic file writer, and turns every
 * failure, whether of PNG encoding or of writing, into the one "PATH: cannot write: REASON"
 * message with a false result.
 */
#include "tools/output_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "tools/console.h"

namespace {

// Returns false so that callers can return its result directly.
bool Failed(const QString& Path, const QString& Reason) {
    ReportError(Path, "cannot write: " + Reason);
    return false;
}

} // namespace

bool WriteOutputFile(const QString& Path, QByteArrayView Bytes) {
    if (Path == "-")
        return WriteStandardOutput(Bytes);
    TAtomicWriteOptions options;
    options.WriteSpecialFilesDirectly = true;
    if (const std::optional<TFileWriteError> error = WriteFileAtomically(Path, Bytes, options))
        return Failed(Path, error->Reason);
    return true;
}

bool WritePngFile(const QString& Path, const QImage& Picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The whole PNG is encoded in memory first, so a picture that cannot be encoded leaves nothing
    // at Path.
    if (!buffer.open(QIODevice::WriteOnly) || !Picture.save(&buffer, "PNG"))
        return Failed(Path, "the picture cannot be encoded as PNG");
    return WriteOutputFile(Path, bytes);
}
