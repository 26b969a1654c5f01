/*
 * Decodes in two passes. JoinSubBlocks checks the framing and joins the payload.
 * StrictDecodeImageData then reads variable-width codes, least significant bit first, and rebuilds
 * the LZW table as prefix/suffix chains, appending each code's string to the pixels. Any broken
 * rule goes through Fail, so the caller sees only the first problem found.
 */
#include "strict_image_data_reader.h"

#include <string>

namespace {

[[noreturn]] void Fail(const std::string& What) {
    throw std::runtime_error(What);
}

// Starts at index 1 to skip the minimum code size byte. A size below 255 marks the last data
// block, so sizes 255, 10, 0 pass while 10, 10, 0 fails at the second block.
std::vector<uint8_t> JoinSubBlocks(const std::vector<uint8_t>& Data) {
    std::vector<uint8_t> codes;
    size_t pos = 1;
    bool shortBlockSeen = false;
    for (;;) {
        if (pos >= Data.size())
            Fail("no block terminator");
        const size_t size = Data[pos++];
        if (size == 0)
            break;
        if (shortBlockSeen)
            Fail("a sub-block follows one shorter than 255 bytes");
        shortBlockSeen = size < 255;
        if (pos + size > Data.size())
            Fail("sub-block runs past the data");
        codes.insert(codes.end(), Data.begin() + static_cast<ptrdiff_t>(pos),
                     Data.begin() + static_cast<ptrdiff_t>(pos + size));
        pos += size;
    }
    // The terminator must be the very last byte of Data.
    if (pos != Data.size())
        Fail("bytes after the block terminator");
    return codes;
}

} // namespace

TStrictDecodeResult StrictDecodeImageData(const std::vector<uint8_t>& Data, size_t PixelCount) {
    if (Data.empty())
        Fail("no data");
    const int minCodeSize = Data[0];
    if (minCodeSize < 2 || minCodeSize > 8)
        Fail("minimum code size " + std::to_string(minCodeSize));
    const std::vector<uint8_t> bytes = JoinSubBlocks(Data);

    // For minCodeSize 2: clear is 4, end is 5, and the first table code is 6.
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    // 4096 entries cover every 12-bit code. A prefix of -1 ends a root's chain, and first holds
    // each string's first pixel so the code == next case needs no walk.
    int prefix[4096];
    uint8_t suffix[4096];
    uint8_t first[4096];
    int length[4096];
    for (int c = 0; c < clear; ++c) {
        prefix[c] = -1;
        suffix[c] = first[c] = static_cast<uint8_t>(c);
        length[c] = 1;
    }

    TStrictDecodeResult result;
    result.Pixels.reserve(PixelCount);
    // Codes start one bit wider than the minimum code size, e.g. 3 bits for minCodeSize 2.
    int width = minCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    size_t bitPos = 0;
    std::vector<uint8_t> string;
    for (;;) {
        if (bitPos + static_cast<size_t>(width) > bytes.size() * 8)
            Fail("data ends without an end code");
        int code = 0;
        // Bit b of the code comes from bit bitPos % 8 of byte bitPos / 8.
        for (int b = 0; b < width; ++b, ++bitPos)
            code |= ((bytes[bitPos / 8] >> (bitPos % 8)) & 1) << b;

        // Resets width and next. previous = -1 means the following code defines no entry and must
        // be a root or the end code.
        if (code == clear) {
            ++result.ClearCodes;
            width = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        if (previous < 0 && code >= clear)
            Fail("table code " + std::to_string(code) + " right after a clear");
        // A code equal to next is the string still being defined, which needs a previous string to
        // build it from.
        if (code > next || (code == next && previous < 0))
            Fail("code " + std::to_string(code) + " not defined yet; next is " +
                 std::to_string(next));

        // code == next: the string being defined, previous plus its own first pixel.
        const int known = code == next ? previous : code;
        string.resize(static_cast<size_t>(length[known]));
        // Walks the prefix chain back from known, filling the string from its last pixel to its
        // first.
        for (int c = known, i = length[known] - 1; c >= 0; c = prefix[c], --i)
            string[static_cast<size_t>(i)] = suffix[c];
        if (code == next)
            string.push_back(first[previous]);

        // The new entry is the previous string plus this string's first pixel. At 4096 the table
        // stops growing until a clear.
        if (previous >= 0 && next < 4096) {
            prefix[next] = previous;
            suffix[next] = string[0];
            first[next] = first[previous];
            length[next] = length[previous] + 1;
            ++next;
            // Width grows when next reaches 2^width, e.g. from 3 to 4 bits once next becomes 8,
            // and never beyond 12.
            if (next == 1 << width && width < 12)
                ++width;
        }
        if (code > end)
            ++result.TableCodes;
        // Checked before the insert, so an overflowing string fails instead of growing Pixels past
        // PixelCount.
        if (result.Pixels.size() + string.size() > PixelCount)
            Fail("more pixels than the frame holds");
        result.Pixels.insert(result.Pixels.end(), string.begin(), string.end());
        previous = code;
    }
    if (result.Pixels.size() != PixelCount)
        Fail("end code after " + std::to_string(result.Pixels.size()) + " of " +
             std::to_string(PixelCount) + " pixels");
    // Padding: the rest of the last byte must be zero and nothing may follow it.
    const size_t usedBytes = (bitPos + 7) / 8;
    // For example, bitPos 20 uses 3 bytes, so bytes must hold exactly 3.
    if (usedBytes != bytes.size())
        Fail("whole bytes after the end code");
    // With bitPos 20, the top 4 bits of the last byte must be zero.
    if (bitPos % 8 != 0 && (bytes.back() >> (bitPos % 8)) != 0)
        Fail("padding bits after the end code are not zero");
    return result;
}
