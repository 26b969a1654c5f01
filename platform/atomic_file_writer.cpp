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
    QByteArray Suffix(RandomSuffixLength, '\0');
    for (char& C : Suffix)
        C = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
    return Suffix;
}

// Creates a hidden file beside Target with a name no other file has; the descriptor, or -1 with
// errno set.
int CreateTemporary(const QFileInfo& Target, mode_t Mode, TTemporaryName& Name) {
    // The process id lets the next start tell a temporary of a killed writer from one being
    // written right now.
    const QByteArray Prefix = QFile::encodeName(Target.absolutePath() + "/." + Target.fileName() +
                                                "." + QString::number(::getpid()) + ".");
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

// The file a chain of links ends at; still a link when the chain is too long.
QFileInfo FollowLinks(QFileInfo Target) {
    for (int Depth = 0; Depth < MaxLinkDepth && Target.isSymLink(); ++Depth)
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
    bool Valid = false;
    const pid_t Writer = static_cast<pid_t>(ProcessId.toLong(&Valid));
    if (!Valid || Writer <= 0)
        return false;
    return ::kill(Writer, 0) == 0 || errno == EPERM;
}

} // namespace

int RemoveStaleTemporaries(const QString& Path) {
    QFileInfo Target(Path);
    if (Target.isSymLink())
        Target = FollowLinks(Target);
    const QRegularExpression Pattern(QStringLiteral("^\\.%1\\.(?:([0-9]+)\\.)?[A-Za-z0-9]{%2}$")
                                         .arg(QRegularExpression::escape(Target.fileName()),
                                              QString::number(RandomSuffixLength)));
    const QDir Folder(Target.absolutePath());
    int Removed = 0;
    // No name filter: a wildcard in the target's name would widen it.
    for (const QString& Name : Folder.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch Match = Pattern.match(Name);
        if (!Match.hasMatch())
            continue;
        const QByteArray FullName = QFile::encodeName(Folder.filePath(Name));
        struct stat Info {};
        if (::lstat(FullName.constData(), &Info) != 0 || !S_ISREG(Info.st_mode) ||
            Info.st_uid != ::getuid())
            continue;
        if (WriterMayBeAlive(Match.captured(1), Info))
            continue;
        if (::unlink(FullName.constData()) == 0)
            ++Removed;
    }
    return Removed;
}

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
    const bool IsLink = Target.isSymLink();
    if (IsLink && Options.SymbolicLinks != TSymbolicLinkPolicy::Replace) {
        Target = FollowLinks(Target);
        if (Target.isSymLink())
            return Failure(Path, SystemReason(ELOOP));
        if (!Target.exists() && Options.SymbolicLinks == TSymbolicLinkPolicy::FollowToExistingFile)
            return Failure(Path, QStringLiteral("is a link to a missing file"));
    }
    const bool ReplacingLink = IsLink && Options.SymbolicLinks == TSymbolicLinkPolicy::Replace;
    if (ReplacingLink) {
        // Only the link's own place matters: what it names is never opened.
    } else if (Target.isDir())
        return Failure(Path, QStringLiteral("is a folder"));

    if (!ReplacingLink && Target.exists() && !Target.isFile()) {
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
    const bool Replacing = !ReplacingLink && ::stat(FinalName.constData(), &Existing) == 0;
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
