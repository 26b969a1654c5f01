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

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : fileName_(FileName) {
    const char* how = Mode == fmOpenRead ? "rb" : Mode == fmOpenReadWrite ? "r+b" : "w+b";
    file_ = std::fopen(FileName.c_str(), how);
    if (!file_) {
        const std::string reason = std::strerror(errno);
        if (Mode == fmCreate)
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + reason);
    }
    descriptor_ = fileno(file_);
    // Others may read but not write while we read: an advisory shared lock, as far as the
    // system honours it.
    if (Mode == fmOpenRead)
        flock(descriptor_, LOCK_SH | LOCK_NB);
}

TFileStream::~TFileStream() {
    if (file_)
        std::fclose(file_);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    return static_cast<int64_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), file_));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    return static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), file_));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == TSeekOrigin::Beginning ? SEEK_SET
                       : Origin == TSeekOrigin::Current ? SEEK_CUR
                                                        : SEEK_END;
    if (Origin == TSeekOrigin::Current && Offset == 0)
        return ftello(file_);
    if (fseeko(file_, Offset, whence) != 0)
        throw EStreamError("Stream seek error");
    return ftello(file_);
}

int64_t TFileStream::Size() {
    std::fflush(file_);
    struct stat info {};
    if (fstat(descriptor_, &info) != 0)
        return TStream::Size();
    return static_cast<int64_t>(info.st_size);
}

std::vector<uint8_t> ReadFileBytes(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    bytes.resize(static_cast<size_t>(file.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    return bytes;
}
