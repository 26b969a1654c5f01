#include "tools/output_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/console.h"

// Written with the system's calls rather than QSaveFile: Qt 6.4's QSaveFile commits a file whose
// write stopped short (a file-size limit reached), renaming the cut file into place.

namespace {

bool Failed(const QString& Path, const QString& Reason) {
    ReportError(Path, "cannot write: " + Reason);
    return false;
}

QString SystemReason(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

// Closes the descriptor on every path.
class TDescriptor {
public:
    explicit TDescriptor(int Descriptor) : descriptor_(Descriptor) {}
    ~TDescriptor() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return descriptor_; }
    // Closes now; false (errno set) when the system reports a failed write at closing.
    bool Close() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return ::close(descriptor) == 0;
    }

private:
    int descriptor_;
};

// The umask applied to 0666, as a file created by open() gets.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool WriteAllBytes(int Descriptor, QByteArrayView Bytes) {
    const char* data = Bytes.data();
    qsizetype left = Bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(Descriptor, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool WriteOutputFile(const QString& Path, QByteArrayView Bytes) {
    if (Path == "-")
        return WriteStandardOutput(Bytes);
    QFileInfo target(Path);
    if (target.isSymLink() && target.exists())
        target = QFileInfo(target.symLinkTarget());
    if (target.isDir())
        return Failed(Path, "is a folder");

    // A device or a pipe cannot be replaced by renaming a file over it (and must not be).
    if (target.exists() && !target.isFile()) {
        TDescriptor device(
            ::open(QFile::encodeName(target.filePath()).constData(), O_WRONLY | O_CLOEXEC));
        if (device.Get() < 0 || !WriteAllBytes(device.Get(), Bytes) || !device.Close())
            return Failed(Path, SystemReason(errno));
        return true;
    }

    // Everything goes to a hidden file beside the target, renamed over it once complete.
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    QByteArray temporaryName =
        QFile::encodeName(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
    TDescriptor file(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (file.Get() < 0)
        return Failed(Path, SystemReason(errno));
    struct stat existing {};
    const mode_t mode =
        ::stat(finalName.constData(), &existing) == 0 ? existing.st_mode & 07777 : NewFileMode();
    const bool written = ::fchmod(file.Get(), mode) == 0 && WriteAllBytes(file.Get(), Bytes) &&
                         ::fsync(file.Get()) == 0 && file.Close() &&
                         ::rename(temporaryName.constData(), finalName.constData()) == 0;
    if (!written) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        return Failed(Path, SystemReason(error));
    }
    return true;
}

bool WritePngFile(const QString& Path, const QImage& Picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !Picture.save(&buffer, "PNG"))
        return Failed(Path, "the picture cannot be encoded as PNG");
    return WriteOutputFile(Path, bytes);
}
