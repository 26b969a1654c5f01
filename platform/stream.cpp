#include "platform/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/exceptions.h"

namespace {

int64_t ResolveSeek(int64_t Offset, TSeekOrigin Origin, int64_t Current, int64_t Size) {
    switch (Origin) {
    case TSeekOrigin::Beginning:
        return Offset;
    case TSeekOrigin::Current:
        return Current + Offset;
    case TSeekOrigin::End:
        return Size + Offset;
    }
    return Current;
}

} // namespace

int64_t TStream::Size() {
    const int64_t position = Position();
    const int64_t size = Seek(0, TSeekOrigin::End);
    SetPosition(position);
    return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    if (Count > 0 && Read(Buffer, Count) != Count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count > 0 && Write(Buffer, Count) != Count)
        throw EWriteError("Stream write error");
}

TConstMemoryStream::TConstMemoryStream(const void* Data, int64_t Size)
    : data_(static_cast<const uint8_t*>(Data)), size_(Size) {}

int64_t TConstMemoryStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0 || position_ >= size_)
        return 0;
    const int64_t n = std::min(Count, size_ - position_);
    std::memcpy(Buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TConstMemoryStream::Write(const void*, int64_t) {
    throw EStreamError("Stream write error");
}

int64_t TConstMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    position_ = std::max<int64_t>(0, ResolveSeek(Offset, Origin, position_, size_));
    return position_;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    const int64_t size = Size();
    if (Count <= 0 || position_ >= size)
        return 0;
    const int64_t n = std::min(Count, size - position_);
    std::memcpy(Buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    const auto end = static_cast<size_t>(position_ + Count);
    if (end > bytes_.size())
        bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, Buffer, static_cast<size_t>(Count));
    position_ += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    position_ = std::max<int64_t>(0, ResolveSeek(Offset, Origin, position_, Size()));
    return position_;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
    position_ = 0;
    return std::exchange(bytes_, {});
}

void TMemoryStream::Clear() {
    bytes_.clear();
    position_ = 0;
}

namespace {

// Opens FileName with Flags (O_RDONLY, O_RDWR, optionally O_CREAT), close-on-exec, when it is a
// regular file; nothing is truncated here. Returns the descriptor in blocking mode, or -1 with
// Reason set to the system's reason, or "Not a regular file" for a FIFO, socket or device.
int OpenRegularFile(const std::string& FileName, int Flags, std::string& Reason) {
    // O_NONBLOCK keeps open() from waiting for a FIFO's other end; it is cleared again once the
    // descriptor is known to be a regular file, where it has no effect on reads anyway.
    const int descriptor = ::open(FileName.c_str(), Flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        Reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        Reason = std::strerror(errno);
        ::close(descriptor);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        Reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
        ::close(descriptor);
        return -1;
    }
    const int status = ::fcntl(descriptor, F_GETFL);
    if (status == -1 || ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) == -1) {
        Reason = std::strerror(errno);
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : fileName_(FileName) {
    const int flags = Mode == fmOpenRead        ? O_RDONLY
                      : Mode == fmOpenReadWrite ? O_RDWR
                                                : O_RDWR | O_CREAT;
    std::string reason;
    const int descriptor = OpenRegularFile(FileName, flags, reason);
    // Truncated only once it is known to be a regular file.
    if (descriptor >= 0 && Mode == fmCreate && ::ftruncate(descriptor, 0) != 0) {
        reason = std::strerror(errno);
        ::close(descriptor);
    } else if (descriptor >= 0) {
        file_ = ::fdopen(descriptor, Mode == fmOpenRead ? "rb" : "r+b");
        if (!file_) {
            reason = std::strerror(errno);
            ::close(descriptor);
        }
    }
    if (!file_) {
        if (Mode == fmCreate)
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + reason);
    }
    descriptor_ = descriptor;
    // Others may read but not write while we read: an advisory shared lock, as far as the
    // system honours it.
    if (Mode == fmOpenRead)
        flock(descriptor_, LOCK_SH | LOCK_NB);
}

TFileStream::~TFileStream() {
    if (file_)
        std::fclose(file_);
}

// The file is read through a buffer of this stream's own, so that moving back a little (a reader
// puts back the byte it peeked at, several times per block) costs no call to the system; the C
// library asks the system for the position on every seek.
void TFileStream::MoveFileTo(int64_t Position, TFileOperation Next) {
    // An update stream must be positioned between a read and a write.
    if (filePosition_ == Position && (lastOperation_ == Next || lastOperation_ == foNone)) {
        lastOperation_ = Next;
        return;
    }
    if (fseeko(file_, Position, SEEK_SET) != 0)
        throw EStreamError("Stream seek error");
    filePosition_ = Position;
    lastOperation_ = Next;
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t total = 0;
    while (Count > 0) {
        if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_) {
            const int64_t n = std::min(Count, bufferStart_ + bufferLength_ - position_);
            std::memcpy(out, buffer_.data() + (position_ - bufferStart_), static_cast<size_t>(n));
            out += n;
            total += n;
            position_ += n;
            Count -= n;
            continue;
        }
        MoveFileTo(position_, foRead);
        if (Count >= static_cast<int64_t>(kBufferSize)) {
            const auto n =
                static_cast<int64_t>(std::fread(out, 1, static_cast<size_t>(Count), file_));
            filePosition_ += n;
            position_ += n;
            total += n;
            break;
        }
        buffer_.resize(kBufferSize);
        const auto n = static_cast<int64_t>(std::fread(buffer_.data(), 1, kBufferSize, file_));
        bufferStart_ = position_;
        bufferLength_ = n;
        filePosition_ += n;
        if (n == 0)
            break;
    }
    return total;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    MoveFileTo(position_, foWrite);
    bufferLength_ = 0; // what it held may be overwritten
    const auto n = static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), file_));
    filePosition_ += n;
    position_ += n;
    if (size_ >= 0)
        size_ = std::max(size_, position_);
    return n;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    // Only the position kept here moves; the file follows at the next read or write.
    if (Origin == TSeekOrigin::Current && Offset == 0)
        return position_;
    const int64_t target =
        ResolveSeek(Offset, Origin, position_, Origin == TSeekOrigin::End ? Size() : 0);
    if (target < 0)
        throw EStreamError("Stream seek error");
    position_ = target;
    return position_;
}

int64_t TFileStream::Size() {
    // Asked once; then kept up to date by the writes (no one else may write while it is open).
    if (size_ < 0) {
        std::fflush(file_);
        struct stat info {};
        if (fstat(descriptor_, &info) == 0) {
            size_ = static_cast<int64_t>(info.st_size);
        } else if (fseeko(file_, 0, SEEK_END) == 0) {
            size_ = ftello(file_);
            fseeko(file_, filePosition_, SEEK_SET);
        } else {
            return 0;
        }
    }
    return size_;
}

std::vector<uint8_t> ReadFileBytes(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    bytes.resize(static_cast<size_t>(file.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    return bytes;
}
