/*
 * Checks the sub-block helpers in both directions. Reading makes one string per sub-block, cut at
 * its first zero byte, and stops after the terminator; short data raises GIFException. Writing
 * splits long strings at 255 bytes. It also checks the single-byte readers at the end of data.
 */
#include "gif/codec/stream_io.h"

#include <gtest/gtest.h>

#include "gif/gif_exception.h"
#include "platform/stream.h"

TEST(SubBlocks, OneStringPerSubBlockCutAtTheFirstZero) {
    // Sizes 2 and 5, then the terminator at index 9: the second block loses 'e','f' after its
    // zero, and 0x55 is left unread.
    const uint8_t data[] = {2, 'a', 'b', 5, 'c', 'd', 0, 'e', 'f', 0, 0x55};
    TConstMemoryStream stream(data, sizeof data);
    TStringList lines;
    ReadLinesFromSubBlocks(stream, lines);
    EXPECT_EQ(lines, (TStringList{"ab", "cd"}));
    EXPECT_EQ(stream.Position(), 10);
}

TEST(SubBlocks, ShortSubBlockIsPrematureEnd) {
    const uint8_t data[] = {4, 'a', 'b'};
    TConstMemoryStream stream(data, sizeof data);
    TStringList lines;
    try {
        ReadLinesFromSubBlocks(stream, lines);
        FAIL() << "no exception";
    } catch (const GIFException& e) {
        EXPECT_EQ(e.Message(), "Premature end of data");
    }
}

TEST(SubBlocks, LongStringsAreSplitAt255AndEmptyStringsWriteNothing) {
    TMemoryStream stream;
    WriteLinesAsSubBlocks(stream, {std::string(300, 'x'), "", "yz"});
    const auto& bytes = stream.Bytes();
    // 300 x's become blocks of 255 and 45, the empty string adds none, "yz" adds a block of 2, and
    // one terminator closes it: 306 bytes.
    ASSERT_EQ(bytes.size(), 1 + 255 + 1 + 45 + 1 + 2 + 1u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[256], 45);
    EXPECT_EQ(bytes[302], 2);
    EXPECT_EQ(bytes.back(), 0);

    stream.SetPosition(0);
    TStringList lines;
    ReadLinesFromSubBlocks(stream, lines);
    EXPECT_EQ(lines, (TStringList{std::string(255, 'x'), std::string(45, 'x'), "yz"}));
    EXPECT_EQ(StringListText({"a", "b"}), "a\r\nb\r\n");
}

// On an empty stream ReadByteRaw returns 0 instead of throwing, while TryReadByte reports failure.
TEST(RawBytes, ReadByteRawYieldsZeroAtTheEnd) {
    TConstMemoryStream stream(nullptr, 0);
    EXPECT_EQ(ReadByteRaw(stream), 0);
    uint8_t byte = 7;
    EXPECT_FALSE(TryReadByte(stream, byte));
}
