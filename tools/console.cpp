/*
 * Routes pelo-gif's console writes. While a TConsoleCapture lives on a thread, WriteStandardOutput
 * and WriteStandardError append pieces to its TConsoleOutput; otherwise they go straight to the
 * file descriptors. Replay later sends the kept pieces out in their original order.
 */
#include "tools/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "tools/output_file.h"

namespace {

// thread_local: each worker's capture sees only that thread's writes, so the outputs of files read
// at once never mix.
thread_local TConsoleOutput* ActiveCapture = nullptr;

bool WriteOut(QByteArrayView Bytes) {
    if (!WriteAllBytes(STDOUT_FILENO, Bytes)) {
        ReportError("standard output",
                    "cannot write: " + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// Standard error is written and flushed without checking the result.
void WriteErr(QByteArrayView Bytes) {
    std::fwrite(Bytes.data(), 1, static_cast<size_t>(Bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

bool WriteStandardOutput(QByteArrayView Bytes) {
    if (ActiveCapture != nullptr) {
        ActiveCapture->pieces_.push_back({false, Bytes.toByteArray()});
        return true;
    }
    return WriteOut(Bytes);
}

void WriteStandardError(const QString& Text) {
    if (ActiveCapture != nullptr) {
        ActiveCapture->pieces_.push_back({true, Text.toUtf8()});
        return;
    }
    WriteErr(Text.toUtf8());
}

void ReportError(const QString& Name, const QString& Message) {
    WriteStandardError(Name + ": " + Message + "\n");
}

// Keeping the capture that was active lets captures nest: the destructor puts the outer one back.
TConsoleCapture::TConsoleCapture(TConsoleOutput& Into) : previous_(ActiveCapture) {
    ActiveCapture = &Into;
}

TConsoleCapture::~TConsoleCapture() {
    ActiveCapture = previous_;
}

bool TConsoleOutput::Replay() const {
    bool written = true;
    for (const TPiece& piece : pieces_) {
        // After a failed write the rest of standard output is dropped: one report is enough.
        if (piece.Error)
            WriteErr(piece.Bytes);
        else if (written)
            written = WriteStandardOutput(piece.Bytes);
    }
    return written;
}
