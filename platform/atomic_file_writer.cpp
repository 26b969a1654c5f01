#include "platform/atomic_file_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// As many links as the system itself follows before giving up with ELOOP.
constexpr int MaxLinkDepth = 40;
// Attempts at a free temporary name; each collision is one in 62^8 unless someone races us.
constexpr int MaxNameAttempts = 100;

QString SystemReason(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

std::optional<TFileWriteError> Failure(const QString& Path, QString Reason) {
    return TFileWriteError{Path, std::move(Reason)};
}

// Closes the descriptor on every path.
class TDescriptor {
public:
    explicit TDescriptor(int Descriptor) : FDescriptor(Descriptor) {}
    ~TDescriptor() {
        if (FDescriptor >= 0)
            ::close(FDescriptor);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int Get() const { return FDescriptor; }
    // Closes now; false (errno set) when the system reports a failed write at closing.
    bool Close() {
        const int Descriptor = FDescriptor;
        FDescriptor = -1;
        return ::close(Descriptor) == 0;
    }

private:
    int FDescriptor;
};

// Removes the temporary file unless it was renamed into place, also when a hook throws.
class TTemporaryName {
public:
    TTemporaryName() = default;
    ~TTemporaryName() {
        if (!FName.isEmpty())
            ::unlink(FName.constData());
    }
    TTemporaryName(const TTemporaryName&) = delete;
    TTemporaryName& operator=(const TTemporaryName&) = delete;

    void Set(QByteArray Name) { FName = std::move(Name); }
    const char* Get() const { return FName.constData(); }
    void Release() { FName.clear(); }

private:
    QByteArray FName;
};

QByteArray RandomSuffix() {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray Suffix(8, '\0');
    for (char& C : Suffix)
        C = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
    return Suffix;
}

// Creates a hidden file beside Target with a name no other file has; the descriptor, or -1 with
// errno set.
int CreateTemporary(const QFileInfo& Target, mode_t Mode, TTemporaryName& Name) {
    const QByteArray Prefix =
        QFile::encodeName(Target.absolutePath() + "/." + Target.fileName() + ".");
    for (int Attempt = 0; Attempt < MaxNameAttempts; ++Attempt) {
        const QByteArray Candidate = Prefix + RandomSuffix();
        const int Descriptor =
            ::open(Candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
        if (Descriptor >= 0) {
            Name.Set(Candidate);
            return Descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1; // errno is EEXIST
}

// Makes the rename itself durable. The new content is in place whatever this returns, so a
// failure is not reported: saying the write failed would be untrue.
void SyncFolder(const QFileInfo& Target) {
    const TDescriptor Folder(::open(QFile::encodeName(Target.absolutePath()).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Folder.Get() >= 0)
        ::fsync(Folder.Get());
}

} // namespace

bool WriteAllBytes(int Descriptor, QByteArrayView Bytes) {
    const char* Data = Bytes.data();
    qsizetype Left = Bytes.size();
    while (Left > 0) {
        const ssize_t Written = ::write(Descriptor, Data, static_cast<size_t>(Left));
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += Written;
        Left -= Written;
    }
    return true;
}

std::optional<TFileWriteError> WriteFileAtomically(const QString& Path, QByteArrayView Bytes,
                                                   const TAtomicWriteOptions& Options) {
    QFileInfo Target(Path);
    for (int Depth = 0; Target.isSymLink(); ++Depth) {
        if (Depth == MaxLinkDepth)
            return Failure(Path, SystemReason(ELOOP));
        Target = QFileInfo(Target.symLinkTarget());
    }
    if (Target.isDir())
        return Failure(Path, QStringLiteral("is a folder"));

    if (Target.exists() && !Target.isFile()) {
        if (!Options.WriteSpecialFilesDirectly)
            return Failure(Path, QStringLiteral("is not a regular file"));
        TDescriptor Device(
            ::open(QFile::encodeName(Target.filePath()).constData(), O_WRONLY | O_CLOEXEC));
        if (Device.Get() < 0 || !WriteAllBytes(Device.Get(), Bytes) || !Device.Close())
            return Failure(Path, SystemReason(errno));
        return std::nullopt;
    }

    const QByteArray FinalName = QFile::encodeName(Target.absoluteFilePath());
    struct stat Existing {};
    const bool Replacing = ::stat(FinalName.constData(), &Existing) == 0;
    // A new file is created as open() creates any (0666 less the umask, default ACLs applied);
    // a replacement stays private until it has the old file's bits.
    TTemporaryName Temporary;
    TDescriptor File(CreateTemporary(Target, Replacing ? 0600 : 0666, Temporary));
    if (File.Get() < 0)
        return Failure(Path, SystemReason(errno));
    const bool Written = (!Replacing || ::fchmod(File.Get(), Existing.st_mode & 07777) == 0) &&
                         WriteAllBytes(File.Get(), Bytes) && ::fsync(File.Get()) == 0 &&
                         File.Close();
    if (!Written)
        return Failure(Path, SystemReason(errno));
    if (Options.BeforeRename)
        Options.BeforeRename();
    if (::rename(Temporary.Get(), FinalName.constData()) != 0)
        return Failure(Path, SystemReason(errno));
    Temporary.Release();
    SyncFolder(Target);
    return std::nullopt;
}
