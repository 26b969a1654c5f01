#include "platform/pictures/metafile_emf_text.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t EndOfFile = 14;
constexpr uint32_t TextOutSingleByte = 83;
constexpr uint32_t TextOutWide = 84;
// In both text records: the character count and the string's offset from the record's start.
constexpr size_t CharsField = 44;
constexpr size_t StringOffsetField = 48;

uint32_t ReadU32(const std::vector<char>& Data, size_t At) {
    uint32_t value = 0;
    std::memcpy(&value, Data.data() + At, sizeof value);
    return value; // the files are little-endian, as is every machine this runs on
}

// Text may sit at any byte offset, so its characters are copied in and out, not pointed at.
template <typename TChar> void Tame(char* Text, size_t Count, TChar LookAlike) {
    auto get = [Text](size_t I) {
        TChar c;
        std::memcpy(&c, Text + I * sizeof c, sizeof c);
        return c;
    };
    for (size_t i = 0; i < Count; ++i) {
        if (get(i) == '>' && i >= 2 && get(i - 1) == ']' && get(i - 2) == ']')
            std::memcpy(Text + i * sizeof LookAlike, &LookAlike, sizeof LookAlike);
    }
}

} // namespace

void TameEnhancedMetafileText(std::vector<char>& Data) {
    size_t at = 0;
    while (at + 8 <= Data.size()) {
        const uint32_t type = ReadU32(Data, at);
        const uint32_t size = ReadU32(Data, at + 4);
        if (size < 8 || size % 4 != 0 || size > Data.size() - at)
            return;
        if ((type == TextOutWide || type == TextOutSingleByte) && size >= StringOffsetField + 4) {
            const size_t chars = ReadU32(Data, at + CharsField);
            const size_t offset = ReadU32(Data, at + StringOffsetField);
            const size_t unit = type == TextOutWide ? 2 : 1;
            if (offset <= size && chars <= (size - offset) / unit) {
                char* text = Data.data() + at + offset;
                if (type == TextOutWide)
                    Tame(text, chars, char16_t{0x203A});
                else
                    Tame(text, chars, static_cast<unsigned char>(0x9B));
            }
        }
        if (type == EndOfFile)
            return;
        at += size;
    }
}
