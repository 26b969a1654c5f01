// Runs pelo-gif as a program for the tool tests, and writes the files it reads.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct ProgramRun {
    int ExitCode = -1; // -1 when the program did not end normally
    QByteArray Out;
    QByteArray Err;
};

inline ProgramRun RunPeloGif(const QStringList& Arguments) {
    QProcess process;
    process.start(PELO_GIF_PATH, Arguments);
    ProgramRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// Whether all the bytes were written.
inline bool WriteBytes(const QString& Path, const std::vector<uint8_t>& Bytes) {
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(Bytes.data()),
                      static_cast<qint64>(Bytes.size())) == static_cast<qint64>(Bytes.size());
}
