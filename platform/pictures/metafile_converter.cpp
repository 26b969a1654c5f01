#include "platform/pictures/metafile_converter.h"

#include <sys/resource.h>

#include <mutex>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include "platform/exceptions.h"

namespace {

std::mutex helperLock;
std::string helperOverride;

[[noreturn]] void Invalid() {
    throw EInvalidGraphic("Metafile is not valid");
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void LimitChild() {
    const rlimit memory{static_cast<rlim_t>(MetafileMemoryLimit),
                        static_cast<rlim_t>(MetafileMemoryLimit)};
    setrlimit(RLIMIT_AS, &memory);
    const rlim_t seconds = (MetafileTimeLimitMs + 999) / 1000;
    const rlimit cpu{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

void Stop(QProcess& Process) {
    Process.kill();
    Process.waitForFinished(1000);
}

} // namespace

std::string MetafileHelper() {
    {
        std::lock_guard guard(helperLock);
        if (!helperOverride.empty())
            return helperOverride;
    }
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + "/pelo-metafile";
        if (QFileInfo(beside).isExecutable())
            return beside.toStdString();
        // An installed tree moved to another prefix keeps its shape: bin/ beside libexec/pelo/.
        const QString relocated =
            QCoreApplication::applicationDirPath() + "/../libexec/pelo/pelo-metafile";
        if (QFileInfo(relocated).isExecutable())
            return QFileInfo(relocated).canonicalFilePath().toStdString();
    }
    return PELO_METAFILE_INSTALL_DIR "/pelo-metafile";
}

void SetMetafileHelper(const std::string& Path) {
    std::lock_guard guard(helperLock);
    helperOverride = Path;
}

TMetafileConversion ConvertMetafile(std::span<const uint8_t> Data, bool Enhanced, int Width,
                                    int Height) {
    if (Data.empty() || static_cast<int64_t>(Data.size()) > MetafileInputLimit)
        Invalid();
    QStringList arguments;
    if (Enhanced)
        arguments << "emf" << QString::number(Width) << QString::number(Height);
    else
        arguments << "wmf";

    QProcess process;
    process.setProgram(QString::fromStdString(MetafileHelper()));
    process.setArguments(arguments);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier(LimitChild);
    process.start(QIODevice::ReadWrite);
    const QDeadlineTimer deadline(MetafileTimeLimitMs);
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime()))) {
        Stop(process);
        throw EInvalidGraphic("Metafile is not valid (the converter " +
                              process.program().toStdString() + " cannot be started)");
    }
    process.write(reinterpret_cast<const char*>(Data.data()), static_cast<qint64>(Data.size()));
    process.closeWriteChannel();

    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            Stop(process);
            Invalid();
        }
        process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        output += process.readAllStandardOutput();
        if (output.size() > MetafileOutputLimit) {
            Stop(process);
            Invalid();
        }
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        output.size() > MetafileOutputLimit)
        Invalid();

    const qsizetype lineEnd = output.indexOf('\n');
    if (lineEnd < 0)
        Invalid();
    const QList<QByteArray> size = output.left(lineEnd).split(' ');
    TMetafileConversion result;
    bool widthOk = false;
    bool heightOk = false;
    if (size.size() == 2) {
        result.Width = size[0].toInt(&widthOk);
        result.Height = size[1].toInt(&heightOk);
    }
    if (!widthOk || !heightOk || result.Width <= 0 || result.Height <= 0)
        Invalid();
    result.Svg = output.mid(lineEnd + 1);
    return result;
}
