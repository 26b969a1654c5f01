#include "platform/picture_sniff.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

bool StartsWith(const uint8_t* Head, size_t Size, size_t Offset, const char* Signature,
                size_t Length) {
    return Size >= Offset + Length && std::memcmp(Head + Offset, Signature, Length) == 0;
}

// For signatures with zero bytes, which a string literal would end at.
bool StartsWith(const uint8_t* Head, size_t Size, size_t Offset,
                std::initializer_list<uint8_t> Signature) {
    return Size >= Offset + Signature.size() &&
           std::equal(Signature.begin(), Signature.end(), Head + Offset);
}

} // namespace

std::string SniffPictureExtension(const uint8_t* Head, size_t Size) {
    const auto at = [&](size_t Offset, const char* Signature, size_t Length) {
        return StartsWith(Head, Size, Offset, Signature, Length);
    };
    if (at(0, "GIF87a", 6) || at(0, "GIF89a", 6))
        return "gif";
    if (at(0, "\xFF\xD8\xFF", 3))
        return "jpg";
    if (at(0, "\x89PNG\r\n\x1A\n", 8))
        return "png";
    if (at(0, "RIFF", 4) && at(8, "WEBP", 4))
        return "webp";
    if (StartsWith(Head, Size, 0, {'I', 'I', '*', 0}) ||
        StartsWith(Head, Size, 0, {'M', 'M', 0, '*'}))
        return "tif";
    if (at(0, "icns", 4))
        return "icns";
    // An enhanced metafile's header record (type 1) carries " EMF" at byte 40.
    if (StartsWith(Head, Size, 0, {1, 0, 0, 0}) && at(40, " EMF", 4))
        return "emf";
    // The placeable header's key.
    if (at(0, "\xD7\xCD\xC6\x9A", 4))
        return "wmf";
    // "BM" and a header size of a known bitmap header version.
    if (at(0, "BM", 2) && Size >= 18) {
        const uint32_t headerSize =
            Head[14] | (Head[15] << 8) | (Head[16] << 16) | (static_cast<uint32_t>(Head[17]) << 24);
        if (headerSize == 12 || headerSize == 40 || headerSize == 52 || headerSize == 56 ||
            headerSize == 64 || headerSize == 108 || headerSize == 124)
            return "bmp";
    }
    return {};
}
