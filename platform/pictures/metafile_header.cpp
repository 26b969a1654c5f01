/*
 * Reads metafile headers straight from the bytes, assembling each little-endian value byte by
 * byte. ReadEnhancedHeader checks the record type, signature and record size before it reads the
 * four rectangles and the UTF-16 description. LooksLikeStandardMetafile checks a standard header's
 * fields, stepping past a placeable header first. Each read comes after a size check that covers
 * it.
 */
#include "platform/pictures/metafile_header.h"

#include <QString>

namespace {

uint32_t Dword(std::span<const uint8_t> Data, size_t At) {
    return static_cast<uint32_t>(Data[At]) | (static_cast<uint32_t>(Data[At + 1]) << 8) |
           (static_cast<uint32_t>(Data[At + 2]) << 16) |
           (static_cast<uint32_t>(Data[At + 3]) << 24);
}

int32_t Long(std::span<const uint8_t> Data, size_t At) {
    return static_cast<int32_t>(Dword(Data, At));
}

uint16_t Word(std::span<const uint8_t> Data, size_t At) {
    return static_cast<uint16_t>(Data[At] | (Data[At + 1] << 8));
}

// A rectangle's extent, inclusive-exclusive as the frame is stored; 0 for reversed or absurd
// rectangles.
int Extent(int32_t Low, int32_t High) {
    // Computed in 64 bits so that High - Low cannot overflow: Low = -2^31 and High = 2^31-1 give
    // about 2^32, which exceeds 2^30 and yields 0.
    const int64_t extent = int64_t{High} - Low;
    return extent > 0 && extent < (int64_t{1} << 30) ? static_cast<int>(extent) : 0;
}

constexpr uint32_t EnhancedSignature = 0x464D4520; // " EMF"
constexpr size_t EnhancedHeaderMinimum = 88;
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr size_t PlaceableHeaderSize = 22;
constexpr size_t StandardHeaderSize = 18;

} // namespace

std::optional<TEnhancedHeader> ReadEnhancedHeader(std::span<const uint8_t> Data) {
    if (Data.size() < EnhancedHeaderMinimum || Dword(Data, 0) != 1 ||
        Dword(Data, 40) != EnhancedSignature)
        return std::nullopt;
    const uint32_t recordSize = Dword(Data, 4);
    // The record size, once known to lie inside Data, bounds every description read below.
    if (recordSize < EnhancedHeaderMinimum || recordSize > Data.size())
        return std::nullopt;
    TEnhancedHeader header;
    header.BoundsWidth = Extent(Long(Data, 8), Long(Data, 16));
    header.BoundsHeight = Extent(Long(Data, 12), Long(Data, 20));
    header.FrameWidth = Extent(Long(Data, 24), Long(Data, 32));
    header.FrameHeight = Extent(Long(Data, 28), Long(Data, 36));

    // The description: UTF-16 characters inside the header record, the creator and the title
    // each ended by a zero.
    const uint32_t characters = Dword(Data, 60);
    const uint32_t offset = Dword(Data, 64);
    // Dividing rather than doubling characters avoids uint32 wrap-around. For example, recordSize
    // 108 and offset 100 allow at most 4 characters.
    if (characters == 0 || offset < EnhancedHeaderMinimum || offset >= recordSize ||
        characters > (recordSize - offset) / 2)
        return header;
    std::u16string text(characters, u'\0');
    for (uint32_t i = 0; i < characters; ++i)
        text[i] = Word(Data, offset + size_t{i} * 2);
    // With no zero, end is npos: the whole text becomes the creator and the title stays empty.
    const size_t end = text.find(u'\0');
    const std::u16string creator = text.substr(0, end);
    std::u16string title;
    if (end != std::u16string::npos) {
        title = text.substr(end + 1);
        title = title.substr(0, title.find(u'\0'));
    }
    header.CreatedBy = QString::fromStdU16String(creator).toStdString();
    header.Description = QString::fromStdU16String(title).toStdString();
    return header;
}

bool LooksLikeStandardMetafile(std::span<const uint8_t> Data) {
    size_t at = 0;
    if (Data.size() >= 4 && Dword(Data, 0) == PlaceableKey)
        at = PlaceableHeaderSize;
    if (Data.size() < at + StandardHeaderSize)
        return false;
    const uint16_t type = Word(Data, at);
    const uint16_t headerWords = Word(Data, at + 2);
    const uint16_t version = Word(Data, at + 4);
    // Nine words are 18 bytes, the StandardHeaderSize checked above.
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}
