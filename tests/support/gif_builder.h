// Builds GIF files byte by byte for tests, so that each test shows the exact blocks it reads,
// including the malformed ones no encoder would write.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "platform/color.h"

// The colour the builder writes for table entry Index: red is the index itself, so every entry
// of a table differs from the others.
inline TColor TestColor(int Index) {
    return RGBToColor(static_cast<uint8_t>(Index), static_cast<uint8_t>(0x80 ^ Index),
                      static_cast<uint8_t>(255 - Index));
}

// LZW image data for Indices: the minimum code size byte, the codes in sub-blocks of at most 255
// bytes, and the block terminator. Every pixel is sent as a literal code. The code width follows
// the decoder's table growth, and a clear code restarts the table before it fills up, so the data
// is valid for any GIF decoder. The end code goes before pixel EndCodeAt (after the last pixel
// by default); pixels after it are still sent, as the bits a decoder finds past the end code.
inline std::vector<uint8_t> EncodeImageData(std::span<const uint8_t> Indices, int MinCodeSize = 8,
                                            size_t EndCodeAt = SIZE_MAX) {
    const int clearCode = 1 << MinCodeSize;
    const int endCode = clearCode + 1;
    int width = 0;
    int widthLimit = 0;
    int nextSlot = 0;
    bool firstAfterClear = true;

    std::vector<uint8_t> codes;
    uint32_t bits = 0;
    int bitCount = 0;
    auto put = [&](int Code) {
        bits |= static_cast<uint32_t>(Code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            codes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    auto clear = [&] {
        width = MinCodeSize + 1;
        widthLimit = 2 * clearCode;
        nextSlot = clearCode + 2;
        firstAfterClear = true;
    };

    clear();
    put(clearCode);
    EndCodeAt = std::min(EndCodeAt, Indices.size());
    for (size_t i = 0; i < Indices.size(); ++i) {
        if (i == EndCodeAt)
            put(endCode);
        const uint8_t index = Indices[i];
        assert(index < clearCode);
        put(index);
        if (firstAfterClear) {
            firstAfterClear = false;
            continue;
        }
        // The decoder adds one table entry for every code after the first.
        ++nextSlot;
        if (nextSlot >= widthLimit && widthLimit <= 4095) {
            widthLimit *= 2;
            ++width;
        }
        if (nextSlot >= 4095) {
            put(clearCode);
            clear();
        }
    }
    if (EndCodeAt == Indices.size())
        put(endCode);
    if (bitCount > 0)
        codes.push_back(static_cast<uint8_t>(bits));

    std::vector<uint8_t> data{static_cast<uint8_t>(MinCodeSize)};
    for (size_t offset = 0; offset < codes.size(); offset += 255) {
        const size_t size = std::min<size_t>(255, codes.size() - offset);
        data.push_back(static_cast<uint8_t>(size));
        data.insert(data.end(), codes.begin() + static_cast<std::ptrdiff_t>(offset),
                    codes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    data.push_back(0);
    return data;
}

class GifBuilder {
public:
    GifBuilder& Raw(std::initializer_list<uint8_t> Bytes) {
        bytes_.insert(bytes_.end(), Bytes);
        return *this;
    }
    GifBuilder& Raw(std::span<const uint8_t> Bytes) {
        bytes_.insert(bytes_.end(), Bytes.begin(), Bytes.end());
        return *this;
    }
    GifBuilder& Text(std::string_view Chars) {
        for (const char c : Chars)
            bytes_.push_back(static_cast<uint8_t>(c));
        return *this;
    }

    GifBuilder& Signature(std::string_view Chars = "GIF89a") { return Text(Chars); }
    // The 7-byte logical screen descriptor alone.
    GifBuilder& ScreenRecord(uint16_t Width, uint16_t Height, uint8_t Packed,
                             uint8_t Background = 0, uint8_t Aspect = 0) {
        Word(Width);
        Word(Height);
        return Raw({Packed, Background, Aspect});
    }
    // The screen descriptor and a global table of 2^GlobalBits entries (none for 0).
    GifBuilder& Screen(uint16_t Width, uint16_t Height, int GlobalBits = 1) {
        const uint8_t packed = GlobalBits > 0 ? static_cast<uint8_t>(0x80 | (GlobalBits - 1)) : 0;
        ScreenRecord(Width, Height, packed);
        if (GlobalBits > 0)
            ColorTable(1 << GlobalBits);
        return *this;
    }
    // Count entries of TestColor.
    GifBuilder& ColorTable(int Count) {
        for (int i = 0; i < Count; ++i) {
            const TColor color = TestColor(i);
            Raw({static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                 static_cast<uint8_t>(color >> 16)});
        }
        return *this;
    }

    // Data sub-blocks followed by the block terminator.
    GifBuilder& SubBlocks(const std::vector<std::vector<uint8_t>>& Blocks) {
        for (const auto& block : Blocks) {
            assert(block.size() <= 255);
            bytes_.push_back(static_cast<uint8_t>(block.size()));
            Raw(block);
        }
        return Raw({0});
    }
    GifBuilder& GraphicControl(uint8_t Packed, uint16_t Delay, uint8_t Transparent) {
        Raw({0x21, 0xF9, 4, Packed});
        Word(Delay);
        return Raw({Transparent, 0});
    }
    // The text split into sub-blocks of 255 bytes.
    GifBuilder& Comment(std::string_view Chars) {
        Raw({0x21, 0xFE});
        std::vector<std::vector<uint8_t>> blocks;
        for (size_t offset = 0; offset < Chars.size(); offset += 255) {
            const std::string_view part = Chars.substr(offset, 255);
            blocks.emplace_back(part.begin(), part.end());
        }
        return SubBlocks(blocks);
    }
    // An application extension with an 11-byte identity.
    GifBuilder& Application(std::string_view Identity,
                            const std::vector<std::vector<uint8_t>>& Blocks) {
        assert(Identity.size() == 11);
        Raw({0x21, 0xFF, 11});
        Text(Identity);
        return SubBlocks(Blocks);
    }

    GifBuilder& Descriptor(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height,
                           uint8_t Packed = 0) {
        Raw({0x2C});
        Word(Left);
        Word(Top);
        Word(Width);
        Word(Height);
        return Raw({Packed});
    }
    GifBuilder& ImageData(std::span<const uint8_t> Indices, int MinCodeSize = 8,
                          size_t EndCodeAt = SIZE_MAX) {
        return Raw(EncodeImageData(Indices, MinCodeSize, EndCodeAt));
    }
    // A descriptor without a local table, followed by its image data.
    GifBuilder& Image(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height,
                      const std::vector<uint8_t>& Indices) {
        Descriptor(Left, Top, Width, Height);
        return ImageData(Indices);
    }
    GifBuilder& Trailer() { return Raw({0x3B}); }

    // Where the next byte will go: marks block boundaries for cuts and position checks.
    int64_t Offset() const { return static_cast<int64_t>(bytes_.size()); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    void Word(uint16_t Value) {
        bytes_.push_back(static_cast<uint8_t>(Value & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(Value >> 8));
    }

    std::vector<uint8_t> bytes_;
};
