// Clipboard formats: numbers that name a kind of clipboard data. A few are predefined; others are
// registered by name and get a number of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TClipboardFormat = uint32_t;

// A bitmap as a device-independent image: the bitmap-file image without its 14-byte file header.
inline constexpr TClipboardFormat cfBitmap = 2;
inline constexpr TClipboardFormat cfPalette = 9;

// The bytes of one clipboard block.
using TClipboardData = std::vector<uint8_t>;

// The format number registered under Name (case-insensitive); the same name always gets the same
// number. Registered numbers start at 0xC000.
TClipboardFormat RegisterClipboardFormat(const std::string& Name);
// The name a format was registered under; empty for predefined or unknown numbers.
std::string ClipboardFormatName(TClipboardFormat Format);
