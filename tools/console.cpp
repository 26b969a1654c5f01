#include "tools/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "tools/output_file.h"

bool WriteStandardOutput(QByteArrayView Bytes) {
    if (!WriteAllBytes(STDOUT_FILENO, Bytes)) {
        ReportError("standard output",
                    "cannot write: " + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

void WriteStandardError(const QString& Text) {
    const QByteArray bytes = Text.toUtf8();
    std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void ReportError(const QString& Name, const QString& Message) {
    WriteStandardError(Name + ": " + Message + "\n");
}
