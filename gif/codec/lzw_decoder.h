// The LZW decoder of a frame's image data: variable-width codes read least-significant bit first
// from the concatenated data sub-blocks, GIF's clear and end codes, de-interlacing on the way out.
//
// The decoder is lenient on purpose and its observable behaviour (pixels, reports, the one
// exception, where the stream is left) is fixed; do not "fix" the rules below:
// - Codes at or beyond the next free slot are decoded as the next slot's string (the string of
//   the previous code followed by the first value), never rejected.
// - The first code after a clear code is output as it is, even when it is the end code or lies
//   beyond the table; only its low 8 bits reach the pixels.
// - The bit buffer keeps the last two bytes of the previous sub-block in front of the current one
//   and is never cleared. After the block terminator one more code is taken from what the buffer
//   holds, stale bytes of an earlier sub-block included; only the read after that reports
//   "Decoder bit buffer under-run" (and the one further value below reports it once more).
// - The next sub-block is loaded as soon as the bits left are not more than a code needs, and
//   further sub-blocks until the code is complete (sub-blocks of 1 byte are legal, so a 12-bit
//   code may span three). When the data stops without a block terminator, a code ending exactly
//   at the end of the last sub-block is never read, nor is a code that the data cuts.
// - A sub-block larger than the bytes left reports "Premature end of data" and is read short;
//   data that ends before its terminator leaves the remaining pixels at the fill value.
// - After the pixels are filled (or the codes ran out, or the end code came early), exactly one
//   further value is produced and discarded. For well-formed data that reads the end code and
//   skips the rest of the image data through its block terminator; otherwise the stream is left
//   wherever that value ended, possibly inside the data that follows the image. A frame without
//   pixels takes as that value the first code after the clear code, so it skips nothing.
// - Reading past the end of the bit buffer (only a run of very short sub-blocks gets there)
//   yields zero bits.
// - A minimum code size of 12 or more would index past the 4096-entry tables. Such data is treated
//   as data that ended: nothing is read after the code size byte, nothing is reported, and the
//   pixels keep the fill value. The stream is left just after the code size byte.
// - A table entry that is its own prefix raises GIFException "Circular decoder table entry"; a
//   prefix loop through several entries is caught when the 8192-entry value stack is full and
//   raises the same. Nothing more is read after it.
#pragma once

#include <cstdint>
#include <functional>

class TStream;

// Reports a non-fatal decoding defect (always warning level) with one of the fixed messages.
// It may raise; the exception then propagates out of the decoder.
using TDecoderReport = std::function<void(const char* Message)>;

// Decodes one frame's image data. Stream stands at the LZW minimum code size byte. Pixels holds
// Width * Height bytes (rows top to bottom, no padding) that the caller has filled with the fill
// value, every byte the same; it may be null when Width * Height is 0. Decoded values are stored
// in display order, de-interlaced when Interlaced is set; pixels that are never decoded keep the
// fill value. Raises GIFException "Circular decoder table entry", or "Premature end of data"
// when a stream refuses bytes it claimed to have.
void DecodeLZWPixels(TStream& Stream, uint8_t* Pixels, int Width, int Height, bool Interlaced,
                     const TDecoderReport& Report);
