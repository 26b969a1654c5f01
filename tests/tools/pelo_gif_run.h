// Runs pelo-gif as a program for the tool tests, and writes the files it reads.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#include <vector>

struct ProgramRun {
    int ExitCode = -1; // -1 when the program did not end normally
    QByteArray Out;
    QByteArray Err;
};

// How the program is started beyond its arguments.
struct RunSetting {
    QByteArray In;            // written to its standard input, which is then closed
    QString OutFile;          // where its standard output goes instead of being read
    rlim_t FileSizeLimit = 0; // when not 0, writing a file past this many bytes fails (EFBIG)
};

inline ProgramRun RunPeloGif(const QStringList& Arguments, const RunSetting& Setting = {}) {
    QProcess process;
    if (!Setting.OutFile.isEmpty())
        process.setStandardOutputFile(Setting.OutFile);
    if (Setting.FileSizeLimit != 0) {
        const rlim_t limit = Setting.FileSizeLimit;
        // Past the limit a write fails with EFBIG instead of stopping the program with SIGXFSZ,
        // as a full disk fails it with ENOSPC: a failure in the middle of writing a file.
        process.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
        });
    }
    process.start(PELO_GIF_PATH, Arguments);
    process.write(Setting.In);
    process.closeWriteChannel();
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

inline QByteArray ReadBytes(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
