/*
 * Builds reproducible GIF files in memory with giflib's encoder and finds each frame's image data
 * in such files. Pixel indices come from MakePhotoPixels and palettes from MakeColorMap. A writer
 * opened by OpenWriter appends giflib's output to the picture's byte vector, so every file is
 * written in the same order: screen descriptor, then for each frame an optional control extension
 * and the image through PutImage, then CloseWriter. StandardBenchPictures builds its set once and
 * keeps it for the life of the program, and LocateFrames walks the block structure of the finished
 * bytes without decoding them.
 */
#include "bench/bench_data.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

#include "tests/support/giflib_io.h"

namespace {

// Turns a giflib status that is not GIF_OK into a std::runtime_error naming the step, so every
// writer call below either succeeds or throws.
void Check(int Result, const char* What) {
    if (Result != GIF_OK)
        throw std::runtime_error(std::string("giflib failed: ") + What);
}

// Lets a unique_ptr release a giflib colour map with GifFreeMapObject, so the map is freed even
// when a later Check throws.
struct TMapDeleter {
    void operator()(ColorMapObject* Map) const { GifFreeMapObject(Map); }
};
using TColorMap = std::unique_ptr<ColorMapObject, TMapDeleter>;

// 256 colours along a smooth curve, shifted by Phase so each frame's table differs.
TColorMap MakeColorMap(int Phase) {
    // Example with Phase 0: i = 0 gives (0, 32, 255) and i = 255 gives (255, 223, 0). The green
    // channel j * 3 / 4 + 32 peaks at 223, so it always fits a byte. With Phase 1, i = 255 wraps
    // to j = 0 through the & 0xFF.
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i) {
        const int j = (i + Phase) & 0xFF;
        colors[i] = {static_cast<GifByteType>(j), static_cast<GifByteType>(j * 3 / 4 + 32),
                     static_cast<GifByteType>(255 - j)};
    }
    return TColorMap(GifMakeMapObject(256, colors));
}

// Smooth gradients plus noise of +-2: short LZW strings, as in a photograph reduced to 256
// colours.
std::vector<uint8_t> MakePhotoPixels(int Width, int Height, double Phase, std::mt19937& Random) {
    // The pixel count is computed in size_t, not int, before it sizes the buffer.
    std::vector<uint8_t> pixels(static_cast<size_t>(Width) * Height);
    std::uniform_int_distribution<int> noise(-2, 2);
    for (int y = 0; y < Height; ++y) {
        const double v = static_cast<double>(y) / Height;
        for (int x = 0; x < Width; ++x) {
            const double u = static_cast<double>(x) / Width;
            // u and v lie in [0, 1), so base stays roughly between -10 and 250. At u = v = 0 with
            // Phase 0 it is 40 + 0 + 20 = 60.
            const double base = 40 + 100 * u + 60 * v + 30 * std::sin(6.3 * u + 2.0 * v + Phase) +
                                20 * std::cos(9.0 * v - 3.0 * u + 1.7 * Phase);
            // The noise draws come from the caller's generator in row-major order, so the same
            // seed and size always give the same pixels. std::clamp keeps the result inside
            // 0..255.
            const int value = static_cast<int>(base) + noise(Random);
            pixels[static_cast<size_t>(y) * Width + x] =
                static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }
    return pixels;
}

// Writes one image; giflib's encoder takes the rows in stored (interlaced) order.
void PutImage(GifFileType* Gif, const std::vector<uint8_t>& Pixels, int Width, int Height,
              bool Interlaced, const ColorMapObject* LocalMap) {
    Check(EGifPutImageDesc(Gif, 0, 0, Width, Height, Interlaced, LocalMap), "image descriptor");
    // One row buffer is reused for every line, because EGifPutLine takes a non-const pointer and
    // Pixels is const.
    std::vector<GifPixelType> line(static_cast<size_t>(Width));
    // The rows are written in the order FileRowOrder gives for Height and Interlaced. y is the
    // row's index in Pixels, which is stored top to bottom.
    for (int y : FileRowOrder(Height, Interlaced)) {
        std::copy_n(Pixels.begin() + static_cast<ptrdiff_t>(y) * Width, Width, line.begin());
        Check(EGifPutLine(Gif, line.data(), Width), "line");
    }
}

GifFileType* OpenWriter(std::vector<uint8_t>& File) {
    int error = 0;
    // giflib hands every output chunk to AppendToBytes with File as its user data. File must
    // therefore outlive the writer until CloseWriter.
    GifFileType* gif = EGifOpen(&File, giflib_io::AppendToBytes, &error);
    if (gif == nullptr)
        throw std::runtime_error("giflib could not open a writer");
    return gif;
}

void CloseWriter(GifFileType* Gif) {
    int error = 0;
    // Ends the file. Gif must not be used after this call.
    Check(EGifCloseFile(Gif, &error), "close");
}

} // namespace

// The wave phase is Seed % 7, so seed 3 gives phase 3. The random generator continues from the
// same seed.
TBenchPicture MakePhotoPicture(const std::string& Name, int Width, int Height, bool Interlaced,
                               uint32_t Seed) {
    std::mt19937 random(Seed);
    TBenchPicture picture{Name, {}, int64_t{Width} * Height};
    const std::vector<uint8_t> pixels = MakePhotoPixels(Width, Height, Seed % 7, random);
    const TColorMap map = MakeColorMap(0);
    GifFileType* gif = OpenWriter(picture.File);
    // Width and Height, colour resolution 8, background index 0, and the phase-0 palette as the
    // global table. The image itself carries no local table.
    Check(EGifPutScreenDesc(gif, Width, Height, 8, 0, map.get()), "screen descriptor");
    PutImage(gif, pixels, Width, Height, Interlaced, nullptr);
    CloseWriter(gif);
    return picture;
}

namespace {

TBenchPicture MakeAnimation(const std::string& Name, int Width, int Height, int Frames,
                            uint32_t Seed, bool Mixed) {
    std::mt19937 random(Seed);
    // PixelCount counts every frame, for example 640 * 480 * 100 = 30,720,000.
    TBenchPicture picture{Name, {}, int64_t{Width} * Height * Frames};
    GifFileType* gif = OpenWriter(picture.File);
    // Asks giflib for a GIF89 file, which the graphic control extensions below require.
    EGifSetGifVersion(gif, true);
    // There is no global table here: each frame brings its own local map.
    Check(EGifPutScreenDesc(gif, Width, Height, 8, 0, nullptr), "screen descriptor");
    for (int frame = 0; frame < Frames; ++frame) {
        // A graphic control extension with a 40 ms delay, as animations carry; mixed: disposal
        // frame % 4 and transparent index 0.
        const int disposal = Mixed ? frame % 4 : 0;
        // Disposal goes in bits 2-4 and the transparency flag in bit 0. For a mixed animation,
        // frame 6 gives disposal 2 and 2 << 2 | 1 = 9. A plain animation always writes 0.
        const GifByteType packed = static_cast<GifByteType>(disposal << 2 | (Mixed ? 1 : 0));
        // Delay 4 (low byte, high byte 0) in hundredths of a second, and transparent index 0.
        const GifByteType control[4] = {packed, 4, 0, 0};
        Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), "control extension");
        const TColorMap map = MakeColorMap(frame);
        // The generator is shared across frames, so each frame's noise continues the previous
        // frame's sequence.
        std::vector<uint8_t> pixels = MakePhotoPixels(Width, Height, frame * 0.1, random);
        if (Mixed) {
            // Index 0 only in a quarter-size block that moves from frame to frame.
            std::replace(pixels.begin(), pixels.end(), uint8_t{0}, uint8_t{1});
            const int blockWidth = Width / 4;
            const int blockHeight = Height / 4;
            // Example for 640x480 at frame 40: left = 520 % 481 = 39 and top = 280 % 361 = 280.
            // Because left is at most Width - blockWidth and top at most Height - blockHeight, the
            // block always fits in the frame.
            const int left = (frame * 13) % (Width - blockWidth + 1);
            const int top = (frame * 7) % (Height - blockHeight + 1);
            for (int y = top; y < top + blockHeight; ++y)
                std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y) * Width + left, blockWidth,
                            uint8_t{0});
        }
        // Animation frames are never interlaced and always cover the whole screen.
        PutImage(gif, pixels, Width, Height, false, map.get());
    }
    CloseWriter(gif);
    return picture;
}

} // namespace

TBenchPicture MakeAnimationPicture(const std::string& Name, int Width, int Height, int Frames,
                                   uint32_t Seed) {
    return MakeAnimation(Name, Width, Height, Frames, Seed, false);
}

TBenchPicture MakeMixedDisposalAnimationPicture(const std::string& Name, int Width, int Height,
                                                int Frames, uint32_t Seed) {
    return MakeAnimation(Name, Width, Height, Frames, Seed, true);
}

const std::vector<TBenchPicture>& StandardBenchPictures() {
    // The set is built once, on the first call, as a function-local static. The returned reference
    // stays valid until the program ends.
    static const std::vector<TBenchPicture> pictures{
        MakePhotoPicture("photo_1920x1080", 1920, 1080, false, 1),
        MakePhotoPicture("photo_4000x3000", 4000, 3000, false, 2),
        MakePhotoPicture("interlaced_1920x1080", 1920, 1080, true, 3),
        MakeAnimationPicture("animation_640x480x100", 640, 480, 100, 4),
    };
    return pictures;
}

std::vector<TFrameData> LocateFrames(const std::vector<uint8_t>& File) {
    std::vector<TFrameData> frames;
    // 13 is the 6-byte header plus the 7-byte logical screen descriptor. Shorter input yields no
    // frames.
    size_t at = 13;
    if (File.size() < at)
        return frames;
    const auto tableBytes = [](uint8_t Packed) {
        // A present table holds 3 * 2^(N + 1) bytes. For example, a packed byte of 0xF7 gives 3 <<
        // 8 = 768.
        return (Packed & 0x80) ? size_t{3} << ((Packed & 7) + 1) : 0;
    };
    // Each sub-block is a length byte followed by that many bytes, and a zero length ends the run.
    // The final ++at steps over that terminator.
    const auto skipSubBlocks = [&] {
        while (at < File.size() && File[at] != 0)
            at += File[at] + 1;
        ++at;
    };
    // Byte 10 is the packed field of the logical screen descriptor, which says whether a global
    // table follows.
    at += tableBytes(File[10]);
    while (at < File.size()) {
        const uint8_t introducer = File[at++];
        if (introducer == 0x21) {
            ++at; // label
            skipSubBlocks();
        } else if (introducer == 0x2C && at + 9 <= File.size()) {
            TFrameData frame;
            frame.Width = File[at + 4] | File[at + 5] << 8;
            frame.Height = File[at + 6] | File[at + 7] << 8;
            frame.Interlaced = (File[at + 8] & 0x40) != 0;
            // This skips the descriptor and any local table, so Offset lands on the LZW minimum
            // code size byte.
            at += 9 + tableBytes(File[at + 8]);
            frame.Offset = at;
            frames.push_back(frame);
            ++at; // minimum code size
            skipSubBlocks();
        } else {
            break; // the trailer, or something this scanner does not read
        }
    }
    return frames;
}
