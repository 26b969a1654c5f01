// Stream helpers shared by the reader, the decoder, the colour tables and the extensions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStream;

using TStringList = std::vector<std::string>;

// Reads Count bytes; raises GIFException "Premature end of data" when fewer arrive.
void ReadExact(TStream& Stream, void* Buffer, int64_t Count);
// Reads one byte without reporting a short read: 0 when no byte arrives.
uint8_t ReadByteRaw(TStream& Stream);
// Reads one byte; false when none arrives.
bool TryReadByte(TStream& Stream, uint8_t& Byte);
void WriteByteRaw(TStream& Stream, uint8_t Byte);
// Moves the stream back by one byte, to the byte just read.
void PutBackByte(TStream& Stream);
// Moves the stream forward by Count bytes, stopping at the end of the data.
void SkipBytes(TStream& Stream, int64_t Count);

// One string per data sub-block, each cut at its first zero byte; stops at a zero size or at
// the end of the data.
void ReadLinesFromSubBlocks(TStream& Stream, TStringList& Lines);
// Every string as sub-blocks of at most 255 bytes (an empty string writes nothing), then the
// block terminator.
void WriteLinesAsSubBlocks(TStream& Stream, const TStringList& Lines);

// The text form of a string list: every string followed by CR LF.
std::string StringListText(const TStringList& Lines);
