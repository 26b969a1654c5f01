#include "platform/pictures/metafile_converter.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include "platform/exceptions.h"
#include "platform/pictures/metafile_pixels.h"

namespace {

std::mutex helperLock;
std::string helperOverride;

// Descriptors the helper may hold during its start-up (Qt, its plugins, the font files); it
// lowers the limit itself once started.
constexpr rlim_t StartupOpenFileLimit = 256;

[[noreturn]] void Invalid() {
    throw EInvalidGraphic("Metafile is not valid");
}

void SetLimit(int Resource, rlim_t Soft, rlim_t Hard) {
    const rlimit limit{Soft, Hard};
    setrlimit(Resource, &limit);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void ConfineChild(rlim_t CpuSeconds) {
    // Its own process group, so that the viewer ends whatever it started along with it.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // Nothing of the viewer's crosses the exec but the three standard descriptors: not the
    // picture's file, not what the viewer itself inherited.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // Kernels before 5.11: one by one, up to the limit of descriptors.
        rlimit files{};
        const rlim_t last = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                                ? files.rlim_cur
                                : 65536;
        for (rlim_t fd = 3; fd < last; ++fd)
            fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
    SetLimit(RLIMIT_AS, static_cast<rlim_t>(MetafileMemoryLimit),
             static_cast<rlim_t>(MetafileMemoryLimit));
    SetLimit(RLIMIT_CPU, CpuSeconds, CpuSeconds + 1);
    SetLimit(RLIMIT_CORE, 0, 0);
    SetLimit(RLIMIT_FSIZE, 0, 0);
    SetLimit(RLIMIT_NOFILE, StartupOpenFileLimit, StartupOpenFileLimit);
}

// Ends the child's process group (the child and anything it started) when the conversion ends,
// however it ends.
class TChildGroup {
public:
    explicit TChildGroup(QProcess& Process) : process_(Process) {}
    ~TChildGroup() { Stop(); }
    TChildGroup(const TChildGroup&) = delete;
    TChildGroup& operator=(const TChildGroup&) = delete;

    void Started() { group_ = static_cast<pid_t>(process_.processId()); }
    void Stop() {
        if (group_ > 0)
            kill(-group_, SIGKILL);
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }

private:
    QProcess& process_;
    pid_t group_ = 0;
};

struct TPixelsHeader {
    int64_t Width = 0;
    int64_t Height = 0;
};

TPixelsHeader ReadHeader(const QByteArray& Bytes) {
    if (Bytes.size() != static_cast<qsizetype>(MetafilePixelsHeaderSize) ||
        std::memcmp(Bytes.constData(), MetafilePixelsMagic, sizeof MetafilePixelsMagic) != 0)
        Invalid();
    uint32_t size[2];
    std::memcpy(size, Bytes.constData() + sizeof MetafilePixelsMagic, sizeof size);
    return {size[0], size[1]};
}

} // namespace

int MetafileTimeLimit(int64_t InputBytes) {
    const int64_t beyond = std::max<int64_t>(0, InputBytes - MetafileTimeLimitBaseBytes);
    const int64_t megabytes = (beyond + 1024 * 1024 - 1) / (1024 * 1024);
    return MetafileTimeLimitMs + static_cast<int>(megabytes) * MetafileTimeLimitMsPerMegabyte;
}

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

    const int timeLimit = MetafileTimeLimit(static_cast<int64_t>(Data.size()));
    const auto cpuSeconds = static_cast<rlim_t>((timeLimit + 999) / 1000);
    QProcess process;
    process.setProgram(QString::fromStdString(MetafileHelper()));
    process.setArguments(arguments);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([cpuSeconds] { ConfineChild(cpuSeconds); });
    TChildGroup group(process);
    process.start(QIODevice::ReadWrite);
    const QDeadlineTimer deadline(timeLimit);
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime()))) {
        group.Stop();
        throw EInvalidGraphic("Metafile is not valid (the converter " +
                              process.program().toStdString() + " cannot be started)");
    }
    group.Started();
    process.write(reinterpret_cast<const char*>(Data.data()), static_cast<qint64>(Data.size()));
    process.closeWriteChannel();

    // The header first; then exactly the pixels it announces, read straight into the picture.
    QByteArray header;
    TMetafileConversion result;
    qint64 expected = -1;
    qint64 received = 0;
    for (;;) {
        if (expected < 0) {
            header += process.read(static_cast<qint64>(MetafilePixelsHeaderSize) - header.size());
            if (header.size() == static_cast<qsizetype>(MetafilePixelsHeaderSize)) {
                const TPixelsHeader size = ReadHeader(header);
                if (!MetafilePixelsFit(size.Width, size.Height))
                    throw EInvalidGraphic("Metafile exceeds the pixel limit");
                result.Width = static_cast<int>(size.Width);
                result.Height = static_cast<int>(size.Height);
                result.Pixels =
                    QImage(result.Width, result.Height, QImage::Format_ARGB32_Premultiplied);
                if (result.Pixels.isNull())
                    throw EOutOfResources("Out of system resources");
                expected = result.Pixels.sizeInBytes();
            }
        }
        if (expected >= 0 && received < expected) {
            const qint64 n = process.read(reinterpret_cast<char*>(result.Pixels.bits()) + received,
                                          expected - received);
            if (n < 0)
                Invalid();
            received += n;
        }
        // Anything after the pixels is not the helper's answer.
        if (expected >= 0 && received == expected && process.bytesAvailable() > 0)
            Invalid();
        if (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0)
            break;
        if (deadline.hasExpired())
            Invalid();
        if (process.bytesAvailable() == 0) {
            const auto remaining = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
            // False also when the output is closed while the child lives on: wait for its end.
            if (!process.waitForReadyRead(remaining) && process.state() != QProcess::NotRunning)
                process.waitForFinished(
                    static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || expected < 0 ||
        received != expected)
        Invalid();
    return result;
}
