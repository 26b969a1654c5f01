// Byte streams: the abstract TStream and its memory and file kinds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/persistent.h"

enum class TSeekOrigin { Beginning, Current, End };

class TStream : public TObject {
public:
    // Reads up to Count bytes into Buffer; returns how many arrived (0 at the end of the data).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    // Writes Count bytes; returns how many were written.
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    // Moves the position; returns the new position from the beginning.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t Position) { Seek(Position, TSeekOrigin::Beginning); }
    virtual int64_t Size();

    // Reads exactly Count bytes or raises EReadError; writes all bytes or raises EWriteError.
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);

    std::string ClassName() const override { return "TStream"; }
};

// A read-only view of bytes owned by someone else; the bytes must outlive the stream.
class TConstMemoryStream : public TStream {
public:
    TConstMemoryStream(const void* Data, int64_t Size);
    explicit TConstMemoryStream(std::span<const uint8_t> Bytes)
        : TConstMemoryStream(Bytes.data(), static_cast<int64_t>(Bytes.size())) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return size_; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t position_ = 0;
};

// A growable stream held in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> Bytes) : bytes_(std::move(Bytes)) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> TakeBytes();
    void Clear();

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

enum TFileMode {
    fmOpenRead,      // existing file, read only, others may not write while it is open
    fmOpenReadWrite, // existing file, read and write
    fmCreate,        // new file, replacing any file of that name, read and write
};

// A buffered file stream on a regular file only. Every mode opens without waiting and refuses a
// FIFO, device or folder with EFOpenError / EFCreateError: a FIFO named like a picture would block
// the open or the first read for ever. The descriptor is closed on exec, so that child processes
// (the metafile converter) never inherit the file.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& FileName, TFileMode Mode);
    ~TFileStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override;

    const std::string& FileName() const { return fileName_; }

private:
    enum TFileOperation { foNone, foRead, foWrite };
    static constexpr size_t kBufferSize = 64 * 1024;

    void MoveFileTo(int64_t Position, TFileOperation Next);

    std::string fileName_;
    FILE* file_ = nullptr;
    int descriptor_ = -1;
    int64_t position_ = 0;     // the stream's position
    int64_t filePosition_ = 0; // where the C library's stream stands
    TFileOperation lastOperation_ = foNone;
    std::vector<uint8_t> buffer_; // bytes read ahead
    int64_t bufferStart_ = 0;     // file offset of buffer_[0]
    int64_t bufferLength_ = 0;    // valid bytes in buffer_
    int64_t size_ = -1;           // not asked yet
};

// Reads a whole file into memory; raises EFOpenError when it cannot be opened.
std::vector<uint8_t> ReadFileBytes(const std::string& FileName);
