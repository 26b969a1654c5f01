/*
 * Byte-level helpers over TStream for GIF data: exact and tolerant reads, single-byte writes, a
 * one-byte rewind, forward skips, and conversion between string lists and data sub-blocks.
 */
#include "gif/codec/stream_io.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_exception.h"
#include "platform/stream.h"

void ReadExact(TStream& Stream, void* Buffer, int64_t Count) {
    // A Count of zero or less reads nothing; a short read raises instead of returning the bytes
    // that did arrive.
    if (Count > 0 && Stream.Read(Buffer, Count) != Count)
        throw GIFException(GIFMessages::PrematureEnd);
}

uint8_t ReadByteRaw(TStream& Stream) {
    // Starts at zero so that a failed read yields 0.
    uint8_t byte = 0;
    Stream.Read(&byte, 1);
    return byte;
}

bool TryReadByte(TStream& Stream, uint8_t& Byte) {
    return Stream.Read(&Byte, 1) == 1;
}

void WriteByteRaw(TStream& Stream, uint8_t Byte) {
    Stream.WriteBuffer(&Byte, 1);
}

void PutBackByte(TStream& Stream) {
    Stream.Seek(-1, TSeekOrigin::Current);
}

void SkipBytes(TStream& Stream, int64_t Count) {
    if (Count <= 0)
        return;
    const int64_t position = Stream.Position();
    // Clamped to the larger of the position and the size, so the stream never moves backwards;
    // e.g. position 10, size 12, Count 5 lands at 12.
    Stream.SetPosition(std::min(position + Count, std::max(position, Stream.Size())));
}

void ReadLinesFromSubBlocks(TStream& Stream, TStringList& Lines) {
    Lines.clear();
    uint8_t size = 0;
    char block[256];
    // A zero size byte is the block terminator; a missing size byte also ends the list.
    while (TryReadByte(Stream, size) && size != 0) {
        ReadExact(Stream, block, size);
        // A zero byte cuts the line there; with none, the whole block of 1 to 255 bytes becomes
        // the line.
        const auto* zero = static_cast<const char*>(std::memchr(block, 0, size));
        Lines.emplace_back(block, zero ? static_cast<size_t>(zero - block) : size);
    }
}

void WriteLinesAsSubBlocks(TStream& Stream, const TStringList& Lines) {
    for (const std::string& line : Lines) {
        // A 600-byte line goes out as blocks of 255, 255 and 90; an empty line writes no block, so
        // reading back does not return it.
        for (size_t offset = 0; offset < line.size(); offset += 255) {
            const auto size = static_cast<uint8_t>(std::min<size_t>(255, line.size() - offset));
            WriteByteRaw(Stream, size);
            Stream.WriteBuffer(line.data() + offset, size);
        }
    }
    WriteByteRaw(Stream, 0);
}

std::string StringListText(const TStringList& Lines) {
    std::string text;
    for (const std::string& line : Lines)
        text.append(line).append("\r\n");
    return text;
}
