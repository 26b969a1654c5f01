// Writes GIF files like the ones the reader's unit tests build in code, well-formed and broken,
// into the folder given: seeds from which the fuzz targets start. Usage: pelo_fuzz_seeds DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/gif_builder.h"

namespace {

// Name becomes the file name fixture-<Name>.gif in the folder given.
struct Seed {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

// These are the eight indices of OneFrame's 4 × 2 frame, using only 0 and 1.
const std::vector<uint8_t> FourByTwo = {0, 1, 1, 0, 1, 0, 0, 1};
const std::vector<uint8_t> TwoByTwo = {1, 1, 0, 0};

// The screen is 4 × 2 and one frame covers it. It is returned without a trailer, so callers can
// append more blocks or end the file some other way.
GifBuilder OneFrame(std::string_view Signature = "GIF89a") {
    GifBuilder gif;
    gif.Signature(Signature).Screen(4, 2).Image(0, 0, 4, 2, FourByTwo);
    return gif;
}

// Indices 0 .. Count - 1, repeated up to Size pixels.
std::vector<uint8_t> Ramp(size_t Size, int Count) {
    std::vector<uint8_t> pixels(Size);
    for (size_t i = 0; i < Size; ++i)
        pixels[i] = static_cast<uint8_t>(i % static_cast<size_t>(Count));
    return pixels;
}

// Four frames of 2 x 2 on a 4 x 4 screen, each with a graphic control block of its own disposal
// (0 to 3), a delay and, on odd frames, a transparent index; a loop extension first.
std::vector<uint8_t> Animation() {
    GifBuilder gif;
    gif.Signature().Screen(4, 4, 2).Application("NETSCAPE2.0", {{1, 3, 0}});
    for (int i = 0; i < 4; ++i) {
        const bool transparent = i % 2 == 1;
        // Shifting i left by two puts the frame number in the disposal bits, and the low bit marks
        // transparency: i = 3 gives 12 | 1 = 13. The delay steps 0, 5, 10, 15.
        gif.GraphicControl(static_cast<uint8_t>((i << 2) | (transparent ? 1 : 0)),
                           static_cast<uint16_t>(i * 5), 2);
        // The frames sit at (0,0), (1,0), (2,1) and (0,1), so each 2 × 2 frame stays inside the 4
        // × 4 screen. The first index is i, so no two frames hold the same pixels.
        gif.Image(static_cast<uint16_t>(i % 3), static_cast<uint16_t>(i / 2), 2, 2,
                  {static_cast<uint8_t>(i), 2, 1, 3});
    }
    return gif.Trailer().Bytes();
}

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"one-frame", OneFrame().Trailer().Bytes()});
    seeds.push_back({"two-frames", OneFrame().Image(1, 0, 2, 2, TwoByTwo).Trailer().Bytes()});
    // Four bytes come before a lower-case signature, so the reader must cope with both the prefix
    // and the case.
    seeds.push_back(
        {"prefix-lower-case",
         GifBuilder().Raw({1, 2, 3, 4}).Raw(OneFrame("gif87a").Trailer().Bytes()).Bytes()});
    // This file ends with a lone zero byte instead of a trailer.
    seeds.push_back({"zero-bytes-no-trailer",
                     OneFrame().Raw({0, 0}).Image(1, 0, 2, 2, TwoByTwo).Raw({0}).Bytes()});
    seeds.push_back(
        {"stray-byte", OneFrame().Raw({0x99}).Image(1, 0, 2, 2, TwoByTwo).Trailer().Bytes()});
    seeds.push_back({"odd-separator", OneFrame()
                                          .Comment("x")
                                          .Raw({0x77, 1, 0, 0, 0, 2, 0, 2, 0, 0})
                                          .ImageData(TwoByTwo)
                                          .Trailer()
                                          .Bytes()});
    // The descriptor declares a 0 × 0 frame, yet 24 indices follow, as many as the 6 × 4 screen.
    seeds.push_back({"frame-without-size", GifBuilder()
                                               .Signature()
                                               .Screen(6, 4)
                                               .Descriptor(0, 0, 0, 0)
                                               .ImageData(Ramp(24, 2))
                                               .Trailer()
                                               .Bytes()});
    // The frame lies entirely outside the 10 × 10 screen.
    seeds.push_back(
        {"frame-outside-screen",
         GifBuilder().Signature().Screen(10, 10).Image(30, 30, 2, 2, TwoByTwo).Trailer().Bytes()});
    seeds.push_back({"trailing-comment", OneFrame().Comment("made by hand").Trailer().Bytes()});
    // A 16-entry local table, and a ramp that uses every one of its indices.
    seeds.push_back({"local-table", GifBuilder()
                                        .Signature()
                                        .Screen(4, 4, 0)
                                        .Descriptor(0, 0, 4, 4, 0x83)
                                        .ColorTable(16)
                                        .ImageData(Ramp(16, 16), 4)
                                        .Trailer()
                                        .Bytes()});
    // The 8 × 9 frame has 72 indices. Nine rows make the interlace passes end unevenly.
    seeds.push_back({"interlaced", GifBuilder()
                                       .Signature()
                                       .Screen(8, 9, 3)
                                       .Descriptor(0, 0, 8, 9, 0x40)
                                       .ImageData(Ramp(72, 8), 3)
                                       .Trailer()
                                       .Bytes()});
    // The 16 × 16 frame holds 256 pixels, one of each index of a full 256-entry table.
    seeds.push_back({"big-table", GifBuilder()
                                      .Signature()
                                      .Screen(16, 16, 8)
                                      .Image(0, 0, 16, 16, Ramp(256, 256))
                                      .Trailer()
                                      .Bytes()});
    seeds.push_back({"animation", Animation()});
    seeds.push_back({"plain-text", OneFrame()
                                       .Raw({0x21, 0x01, 12, 0, 0, 0, 0, 4, 0, 2, 0, 2, 2, 1, 0})
                                       .SubBlocks({{'h', 'i'}})
                                       .Image(0, 0, 4, 2, FourByTwo)
                                       .Trailer()
                                       .Bytes()});
    // Two application blocks are built by hand around a third written by the builder. The last of
    // these has an empty sub-block list among its data.
    seeds.push_back({"application-blocks", OneFrame()
                                               .Raw({0x21, 0xFF, 10})
                                               .Text("NETSCAPE2.")
                                               .SubBlocks({{1, 0, 0}})
                                               .Raw({0x21, 0xFF, 12})
                                               .Text("ANIMEXTS1.0x")
                                               .SubBlocks({{1, 2, 3}})
                                               .Application("SOMEAPP1.0\x01", {{9, 9}, {}})
                                               .Image(0, 0, 4, 2, FourByTwo)
                                               .Trailer()
                                               .Bytes()});
    // The file stops inside an extension block, with neither its data nor a trailer.
    seeds.push_back({"control-cut-short", OneFrame().Raw({0x21, 0xF9, 4}).Bytes()});
    // Hand-written bytes stand where the encoded pixels would go.
    seeds.push_back({"code-size-12", GifBuilder()
                                         .Signature()
                                         .Screen(4, 2)
                                         .Descriptor(0, 0, 4, 2)
                                         .Raw({12, 2, 0xFF, 0xFF, 0})
                                         .Trailer()
                                         .Bytes()});
    seeds.push_back({"codes-past-next-slot", GifBuilder()
                                                 .Signature()
                                                 .Screen(4, 4, 2)
                                                 .Descriptor(0, 0, 4, 4)
                                                 .Raw({2, 4, 0x84, 0xF7, 0x3E, 0x55, 0})
                                                 .Trailer()
                                                 .Bytes()});
    seeds.push_back({"end-code-early", GifBuilder()
                                           .Signature()
                                           .Screen(4, 2)
                                           .Descriptor(0, 0, 4, 2)
                                           .ImageData(FourByTwo, 2, 3)
                                           .Trailer()
                                           .Bytes()});
    // Only 40 indices are given for a frame declared as 2000 × 1500 = 3,000,000 pixels. That is
    // above the 1 << 20 limit of the work targets but within the load target's 1 << 24.
    seeds.push_back({"large-frame-truncated", GifBuilder()
                                                  .Signature()
                                                  .Screen(2000, 1500)
                                                  .Image(0, 0, 2000, 1500, Ramp(40, 2))
                                                  .Trailer()
                                                  .Bytes()});
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelo_fuzz_seeds DIR\n");
        // Wrong usage returns 2, so it can be told apart from a failed write, which returns 1.
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Missing parent folders are made, and a folder that already exists is not an error.
    std::filesystem::create_directories(folder);
    for (const Seed& seed : Seeds()) {
        // trunc replaces a seed left by an earlier run instead of appending to it.
        std::ofstream out(folder / (std::string("fixture-") + seed.Name + ".gif"),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.Bytes.data()),
                  static_cast<std::streamsize>(seed.Bytes.size()));
        // The first seed that cannot be written ends the run, and the seeds after it are not
        // written.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", seed.Name);
            return 1;
        }
    }
    return 0;
}
