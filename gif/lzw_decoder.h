/*
 * Declares a routine that reads LZW pixel data from a stream into a Width by Height buffer,
 * sending messages through a callback.
 */
#pragma once
#include <cstdint>
#include <functional>
class TStream;
using TDecoderReport = std::function<void(const char* Message)>;
void DecodeLZWPixels(TStream& Stream, uint8_t* Pixels, int Width, int Height, bool Interlaced,
                     const TDecoderReport& Report);
