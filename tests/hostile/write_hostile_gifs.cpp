// Writes the hostile GIF shapes into a folder, one file each, for measuring the tools on them
// (e.g. /usr/bin/time -v pelo-gif info FILE). Sizes in megabytes and frames are arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/hostile_gifs.h"

namespace {

// Returns true only when every byte was written and the close succeeded; the file is closed even
// after a short write.
bool WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    FILE* file = std::fopen(Path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(Bytes.data(), 1, Bytes.size(), file) == Bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: pelo_hostile_gifs DIR [MEGABYTES=16] [FRAMES=100000]\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The megabyte count is shifted left by 20 to give bytes: 16 becomes 16,777,216. Text that is
    // not a number parses as 0.
    const size_t bytes = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16) << 20;
    // Text that is not a number gives 0 frames.
    const int frames = argc > 3 ? std::atoi(argv[3]) : 100000;
    // Every shape is built in memory before any file is written.
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"huge-screen.gif", hostile::HugeScreen()},
        {"huge-screen-animated.gif", hostile::HugeScreen(2)},
        {"frames-far-outside.gif", hostile::FramesFarOutside()},
        {"extension-only-frames.gif", hostile::ExtensionOnlyFrames(frames)},
        {"huge-comment.gif", hostile::HugeComment(bytes)},
        {"endless-clear-codes.gif", hostile::EndlessClearCodes(bytes)},
        {"code-cut-in-half.gif", hostile::CodeCutInHalf()},
        {"trailing-garbage.gif", hostile::TrailingGarbage(bytes)},
        {"large-empty-frames.gif", hostile::LargeEmptyFrames()},
        {"large-empty-transparent-frames.gif", hostile::LargeEmptyFrames(16, 8192, 8192, 1)},
        {"two-huge-empty-frames.gif", hostile::LargeEmptyFrames(2, 16384, 16384)},
        {"many-comments.gif", hostile::ManyComments(200000)},
    };
    // Writing stops at the first file that fails, with exit status 1; wrong usage exits with 2.
    for (const auto& [name, content] : files) {
        if (!WriteFile(dir + "/" + name, content)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
