/*
 * Tests the GIF sub-block streams. A bare TGIFStream refuses Read, Write, Seek and Position, and a
 * TGIFWriter refuses Read and Seek; each refusal raises EInvalidOperation and leaves the target
 * empty. The writer cuts whatever it is given into sub-blocks of at most 255 bytes, each led by
 * its size byte. Full blocks reach the target as soon as they fill, while a partial block stays
 * pending, shown by Dirty, until Flush or the writer's destruction writes it. AsSubBlocks builds
 * the expected bytes independently of the writer.
 */
#include "gif/codec/gif_writer_stream.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace {

// Byte i holds i * 7 cut to a byte (i = 37 gives 259, kept as 3), so neighbouring bytes differ and
// a piece written in the wrong place shows.
std::vector<uint8_t> Counting(int Count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    return bytes;
}

// Expected sub-blocks: size byte, then the data, for every piece.
std::vector<uint8_t> AsSubBlocks(const std::vector<uint8_t>& Data) {
    std::vector<uint8_t> out;
    for (size_t offset = 0; offset < Data.size(); offset += 255) {
        // For 300 bytes the loop runs at offsets 0 and 255, giving pieces of 255 and 45 and 302
        // bytes in all; empty data gives no bytes at all, not even a terminator.
        const size_t n = std::min<size_t>(255, Data.size() - offset);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), Data.begin() + static_cast<ptrdiff_t>(offset),
                   Data.begin() + static_cast<ptrdiff_t>(offset + n));
    }
    return out;
}

} // namespace

TEST(TGIFStream, RefusesEveryTransfer) {
    TMemoryStream target;
    TGIFStream bare(target);
    TGIFWriter writer(target);
    uint8_t byte = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"bare Read", [&] { bare.Read(&byte, 1); }},
        {"bare Write", [&] { bare.Write(&byte, 1); }},
        {"bare Seek", [&] { bare.Seek(0, TSeekOrigin::Beginning); }},
        {"bare Position", [&] { bare.Position(); }},
        {"writer Read", [&] { writer.Read(&byte, 1); }},
        {"writer Seek", [&] { writer.Seek(0, TSeekOrigin::Current); }},
    };
    // Every operation must throw; one that returns records a failure, and SCOPED_TRACE names it.
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            operation();
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "Invalid stream operation");
        }
    }
    // No refused call may have left bytes behind in the target.
    EXPECT_TRUE(target.Bytes().empty());
}

TEST(TGIFWriter, CutsDataIntoSubBlocksOf255) {
    for (const int count : {0, 1, 254, 255, 256, 300, 510, 1000}) {
        SCOPED_TRACE(count);
        const std::vector<uint8_t> data = Counting(count);
        TMemoryStream target;
        {
            TGIFWriter writer(target);
            // In uneven pieces, so that pieces end inside blocks and cross their ends.
            for (int offset = 0, piece = 1; offset < count; offset += piece, piece = piece * 3 % 41)
                EXPECT_EQ(writer.Write(data.data() + offset, std::min(piece, count - offset)),
                          std::min(piece, count - offset));
            // Only full blocks have gone out so far.
            EXPECT_EQ(target.Size(), count / 255 * 256);
            // 300 bytes leave 45 pending, so the writer is dirty; 510 bytes are exactly two full
            // blocks, so nothing is pending.
            EXPECT_EQ(writer.Dirty(), count % 255 != 0);
        }
        // Leaving the scope destroyed the writer, which wrote the pending partial block; a count
        // of 0 leaves the target empty.
        EXPECT_EQ(target.Bytes(), AsSubBlocks(data));
    }
}

TEST(TGIFWriter, ThreeHundredBytesAreBlocksOf255And45) {
    TMemoryStream target;
    {
        TGIFWriter writer(target);
        const std::vector<uint8_t> data(300, 0xAB);
        writer.Write(data.data(), 100);
        writer.Write(data.data() + 100, 200);
    }
    const auto& bytes = target.Bytes();
    // Two size bytes plus the 300 data bytes; the first block fills offsets 0 to 255, so offset
    // 256 holds the second size byte.
    ASSERT_EQ(bytes.size(), 302u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[256], 45);
}

TEST(TGIFWriter, FlushWritesThePartBlockOnce) {
    TMemoryStream target;
    {
        TGIFWriter writer(target);
        const uint8_t bytes[] = {1, 2, 3};
        writer.Write(bytes, 2);
        writer.Flush();
        EXPECT_FALSE(writer.Dirty());
        writer.Flush();
        writer.Write(bytes + 2, 1);
    }
    // The first Flush writes {2, 1, 2}; the second finds nothing pending and writes nothing; the
    // last byte goes out as {1, 3} when the writer is destroyed.
    EXPECT_EQ(target.Bytes(), (std::vector<uint8_t>{2, 1, 2, 1, 3}));
}
