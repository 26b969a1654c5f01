#include "platform/atomic_file_writer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// As many links as the system itself follows before giving up with ELOOP.
constexpr int MaxLinkDepth = 40;
// A temporary file this old is left over whoever wrote it: no write takes a minute.
constexpr time_t StaleAfterSeconds = 60;
constexpr int RandomSuffixLength = 8;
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
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        return ::close(descriptor) == 0;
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
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(RandomSuffixLength, '\0');
    for (char& c : suffix)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return suffix;
}

// Creates a hidden file beside Target with a name no other file has; the descriptor, or -1 with
// errno set.
int CreateTemporary(const QFileInfo& Target, mode_t Mode, TTemporaryName& Name) {
    // The process id lets the next start tell a temporary of a killed writer from one being
    // written right now.
    const QByteArray prefix = QFile::encodeName(Target.absolutePath() + "/." + Target.fileName() +
                                                "." + QString::number(::getpid()) + ".");
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const QByteArray candidate = prefix + RandomSuffix();
        const int descriptor =
            ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
        if (descriptor >= 0) {
            Name.Set(candidate);
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1; // errno is EEXIST
}

// Makes the rename itself durable. The new content is in place whatever this returns, so a
// failure is not reported: saying the write failed would be untrue.
void SyncFolder(const QFileInfo& Target) {
    const TDescriptor folder(::open(QFile::encodeName(Target.absolutePath()).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}

// The file a chain of links ends at; still a link when the chain is too long.
QFileInfo FollowLinks(QFileInfo Target) {
    for (int depth = 0; depth < MaxLinkDepth && Target.isSymLink(); ++depth)
        Target = QFileInfo(Target.symLinkTarget());
    return Target;
}

// Whether the writer of a temporary file may still be at work: its process id (empty in names
// without one) and its age tell.
bool WriterMayBeAlive(const QString& ProcessId, const struct stat& Info) {
    if (std::time(nullptr) - Info.st_mtime > StaleAfterSeconds)
        return false;
    if (ProcessId.isEmpty())
        return true; // no process to ask: only its age tells
    bool valid = false;
    const pid_t writer = static_cast<pid_t>(ProcessId.toLong(&valid));
    if (!valid || writer <= 0)
        return false;
    return ::kill(writer, 0) == 0 || errno == EPERM;
}

} // namespace

int RemoveStaleTemporaries(const QString& Path) {
    QFileInfo target(Path);
    if (target.isSymLink())
        target = FollowLinks(target);
    const QRegularExpression pattern(QStringLiteral("^\\.%1\\.(?:([0-9]+)\\.)?[A-Za-z0-9]{%2}$")
                                         .arg(QRegularExpression::escape(target.fileName()),
                                              QString::number(RandomSuffixLength)));
    const QDir folder(target.absolutePath());
    int removed = 0;
    // No name filter: a wildcard in the target's name would widen it.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray fullName = QFile::encodeName(folder.filePath(name));
        struct stat info {};
        if (::lstat(fullName.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::getuid())
            continue;
        if (WriterMayBeAlive(match.captured(1), info))
            continue;
        if (::unlink(fullName.constData()) == 0)
            ++removed;
    }
    return removed;
}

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

std::optional<TFileWriteError> WriteFileAtomically(const QString& Path, QByteArrayView Bytes,
                                                   const TAtomicWriteOptions& Options) {
    QFileInfo target(Path);
    const bool isLink = target.isSymLink();
    if (isLink && Options.SymbolicLinks != TSymbolicLinkPolicy::Replace) {
        target = FollowLinks(target);
        if (target.isSymLink())
            return Failure(Path, SystemReason(ELOOP));
        if (!target.exists() && Options.SymbolicLinks == TSymbolicLinkPolicy::FollowToExistingFile)
            return Failure(Path, QStringLiteral("is a link to a missing file"));
    }
    const bool replacingLink = isLink && Options.SymbolicLinks == TSymbolicLinkPolicy::Replace;
    if (replacingLink) {
        // Only the link's own place matters: what it names is never opened.
    } else if (target.isDir())
        return Failure(Path, QStringLiteral("is a folder"));

    if (!replacingLink && target.exists() && !target.isFile()) {
        if (!Options.WriteSpecialFilesDirectly)
            return Failure(Path, QStringLiteral("is not a regular file"));
        TDescriptor device(
            ::open(QFile::encodeName(target.filePath()).constData(), O_WRONLY | O_CLOEXEC));
        if (device.Get() < 0 || !WriteAllBytes(device.Get(), Bytes) || !device.Close())
            return Failure(Path, SystemReason(errno));
        return std::nullopt;
    }

    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    struct stat existing {};
    const bool replacing = !replacingLink && ::stat(finalName.constData(), &existing) == 0;
    // A new file is created as open() creates any (0666 less the umask, default ACLs applied);
    // a replacement stays private until it has the old file's bits.
    TTemporaryName temporary;
    TDescriptor file(CreateTemporary(target, replacing ? 0600 : 0666, temporary));
    if (file.Get() < 0)
        return Failure(Path, SystemReason(errno));
    const bool written = (!replacing || ::fchmod(file.Get(), existing.st_mode & 07777) == 0) &&
                         WriteAllBytes(file.Get(), Bytes) && ::fsync(file.Get()) == 0 &&
                         file.Close();
    if (!written)
        return Failure(Path, SystemReason(errno));
    if (Options.BeforeRename)
        Options.BeforeRename();
    if (::rename(temporary.Get(), finalName.constData()) != 0)
        return Failure(Path, SystemReason(errno));
    temporary.Release();
    SyncFolder(target);
    return std::nullopt;
}
