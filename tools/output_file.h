// What a pelo-gif command writes: a file, written in full to a temporary file beside it and then
// renamed into place, or for "-" standard output. A write that fails (a full disk, a file-size
// limit, a missing or read-only folder) leaves no partial file and is reported.
#pragma once

#include <QByteArrayView>
#include <QString>

#include "platform/atomic_file_writer.h"

class QImage;

// Writes Bytes to Path ("-": standard output). A device or pipe named by its path is written
// directly, as there is nothing to rename. On failure says "PATH: cannot write: REASON" on
// standard error and returns false.
bool WriteOutputFile(const QString& Path, QByteArrayView Bytes);

// Picture as a PNG file, written as WriteOutputFile writes.
bool WritePngFile(const QString& Path, const QImage& Picture);
