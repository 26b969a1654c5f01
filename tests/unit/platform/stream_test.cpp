/*
 * Checks the stream classes. A memory stream grows on write and gives short reads at its end. A
 * read-only view over fixed bytes throws on overrun and on write. A file stream keeps its position
 * and size through seeks past the end and overwrites. Opening refuses anything but a regular file
 * without blocking, reporting the reason, and the descriptor it opens is close-on-exec.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/exceptions.h"
#include "tests/support/fifo.h"

TEST(MemoryStream, WritesGrowAndReadsStopAtTheEnd) {
    TMemoryStream stream;
    const char text[] = "abcdef";
    EXPECT_EQ(stream.Write(text, 6), 6);
    EXPECT_EQ(stream.Size(), 6);
    stream.SetPosition(4);
    char buffer[8] = {};
    // Position 4 of 6 bytes leaves 2, so a request for 8 returns 2; at the end, Read returns 0
    // rather than throwing.
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    // Three bytes back from an end of 6 is position 3. The write overwrites "de" in place, so the
    // size stays 6.
    EXPECT_EQ(stream.Seek(-3, TSeekOrigin::End), 3);
    stream.Write("XY", 2);
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), "abcXYf");
}

TEST(ConstMemoryStream, ReadsAViewAndRefusesWrites) {
    const uint8_t bytes[] = {1, 2, 3};
    TConstMemoryStream stream(bytes, 3);
    uint8_t out[3] = {};
    stream.ReadBuffer(out, 3);
    EXPECT_EQ(out[2], 3);
    // ReadBuffer throws EReadError on an overrun, where Read would return a short count.
    EXPECT_THROW(stream.ReadBuffer(out, 1), EReadError);
    EXPECT_THROW(stream.Write(out, 1), EStreamError);
}

TEST(FileStream, CreatesReadsBackAndReportsMissingFiles) {
    const auto path = std::filesystem::temp_directory_path() / "pelo_stream_test.bin";
    {
        TFileStream out(path.string(), fmCreate);
        out.WriteBuffer("hello", 5);
    }
    TFileStream in(path.string(), fmOpenRead);
    EXPECT_EQ(in.Size(), 5);
    in.SetPosition(1);
    char buffer[4];
    in.ReadBuffer(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    std::filesystem::remove(path);
    EXPECT_THROW(TFileStream("/nonexistent/dir/file.gif", fmOpenRead), EFOpenError);
}

TEST(FileStream, KeepsItsPositionAndSizeThroughReadsWritesAndSeeks) {
    const auto path = std::filesystem::temp_directory_path() / "pelo_stream_position_test.bin";
    {
        TFileStream file(path.string(), fmCreate);
        EXPECT_EQ(file.Size(), 0);
        file.WriteBuffer("abcdef", 6);
        EXPECT_EQ(file.Position(), 6);
        EXPECT_EQ(file.Size(), 6);
        // From position 6, -4 gives 2. Overwriting two bytes leaves the size at 6.
        EXPECT_EQ(file.Seek(-4, TSeekOrigin::Current), 2);
        file.WriteBuffer("XY", 2);
        EXPECT_EQ(file.Size(), 6);
        // Seeking 2 past an end of 6 gives 8. Writing one byte there grows the file to 9, leaving
        // bytes 6 and 7 as a gap the test does not inspect.
        EXPECT_EQ(file.Seek(2, TSeekOrigin::End), 8);
        file.WriteBuffer("Z", 1);
        EXPECT_EQ(file.Size(), 9);
        // 9 - 10 would be -1, so the seek throws and the position stays at 9.
        EXPECT_THROW(file.Seek(-10, TSeekOrigin::Current), EStreamError);
        EXPECT_EQ(file.Position(), 9);
    }
    EXPECT_EQ(std::filesystem::file_size(path), 9u);
    TFileStream in(path.string(), fmOpenRead);
    char buffer[16] = {};
    // A request for 16 bytes returns the 9 that exist; a read at the end returns 0 and leaves the
    // position alone.
    EXPECT_EQ(in.Read(buffer, 16), 9);
    EXPECT_EQ(std::string(buffer, 6), "abXYef");
    EXPECT_EQ(buffer[8], 'Z');
    EXPECT_EQ(in.Position(), 9);
    EXPECT_EQ(in.Read(buffer, 1), 0);
    EXPECT_EQ(in.Position(), 9);
    // Bytes 3 and 4 of "abXYef" are "Ye", and the position moves to 5.
    in.SetPosition(3);
    EXPECT_EQ(in.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "Ye");
    EXPECT_EQ(in.Position(), 5);
    std::filesystem::remove(path);
}

// Only regular files are opened: a FIFO would block the open (or the first read) for ever, and a
// folder or a device is no picture. Each is refused at once with the reason.
TEST(FileStream, RefusesEverythingButRegularFilesWithoutWaiting) {
    const auto folder = std::filesystem::temp_directory_path() / "pelo_stream_kinds_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "folder.gif");
    // If the FIFO cannot be made, Made is false and the test stops here.
    TTestFifo fifo((folder / "fifo.gif").string());
    ASSERT_TRUE(fifo.Made());
    const struct {
        std::string Path;
        TFileMode Mode;
        std::string Reason;
    } cases[] = {
        {fifo.Path(), fmOpenRead, "Not a regular file"},
        {fifo.Path(), fmOpenReadWrite, "Not a regular file"},
        {fifo.Path(), fmCreate, "Not a regular file"},
        {(folder / "folder.gif").string(), fmOpenRead, "Is a directory"},
        {"/dev/null", fmOpenRead, "Not a regular file"},
        {"/dev/zero", fmOpenRead, "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " mode " + std::to_string(c.Mode));
        // A fresh releaser is made for each case with a three-second limit; the Released check
        // after the attempt fails the case if the open had to be freed from the FIFO.
        TTestFifo::TReleaser releaser(fifo, std::chrono::seconds(3));
        try {
            TFileStream stream(c.Path, c.Mode);
            ADD_FAILURE() << "opened";
        } catch (const EFOpenError& error) {
            // fmCreate failures are EFCreateError and "Cannot create"; other modes are EFOpenError
            // and "Cannot open". Each message is followed by the quoted path and the reason.
            EXPECT_NE(c.Mode, fmCreate);
            EXPECT_EQ(error.Message(), "Cannot open file \"" + c.Path + "\". " + c.Reason);
        } catch (const EFCreateError& error) {
            EXPECT_EQ(c.Mode, fmCreate);
            EXPECT_EQ(error.Message(), "Cannot create file \"" + c.Path + "\". " + c.Reason);
        }
        EXPECT_FALSE(releaser.Released()) << "waited on the FIFO";
    }
    std::filesystem::remove_all(folder);
}

// A child process (the metafile converter) must not inherit the files the program has open.
TEST(FileStream, DescriptorsAreClosedOnExec) {
    const auto path = std::filesystem::temp_directory_path() / "pelo_stream_cloexec_test.bin";
    // fmCreate runs first, so the file exists for the two opening modes after it.
    for (const TFileMode mode : {fmCreate, fmOpenReadWrite, fmOpenRead}) {
        SCOPED_TRACE(mode);
        TFileStream stream(path.string(), mode);
        int found = 0;
        // Each entry links to the file its descriptor has open. The error_code form keeps entries
        // that cannot be read from throwing; they just fail the comparison.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error) != path)
                continue;
            ++found;
            // The entry name is the descriptor number.
            const int descriptor = std::stoi(entry.path().filename().string());
            EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
            // Reads of a regular file need not be non-blocking: that flag is cleared again.
            EXPECT_EQ(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
        }
        // Each stream opens exactly one descriptor on the file.
        EXPECT_EQ(found, 1);
    }
    std::filesystem::remove(path);
}
