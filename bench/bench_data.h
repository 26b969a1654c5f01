// Reproducible GIF pictures for the benchmarks, generated with giflib's encoder from fixed seeds,
// and a small scanner that finds each frame's image data in a GIF file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TBenchPicture {
    std::string Name;          // short label used in benchmark names
    std::vector<uint8_t> File; // a complete GIF file
    int64_t PixelCount = 0;    // pixels of all frames together
};

// A photo-like frame: smooth gradients with a little noise, 256 colours in a global table.
TBenchPicture MakePhotoPicture(const std::string& Name, int Width, int Height, bool Interlaced,
                               uint32_t Seed);
// An animation whose frames each carry a local table of 256 colours.
TBenchPicture MakeAnimationPicture(const std::string& Name, int Width, int Height, int Frames,
                                   uint32_t Seed);
// The same kind of animation with the disposal codes 0, 1, 2 and 3 in turn, frame after frame,
// and a transparent index (0) that a moving block of every frame's pixels takes.
TBenchPicture MakeMixedDisposalAnimationPicture(const std::string& Name, int Width, int Height,
                                                int Frames, uint32_t Seed);

// The standard set: 1920x1080, 4000x3000, 1920x1080 interlaced, 100 frames of 640x480. Generated
// on first use.
const std::vector<TBenchPicture>& StandardBenchPictures();

struct TFrameData {
    size_t Offset = 0; // the LZW minimum code size byte of the frame's image data
    int Width = 0;
    int Height = 0;
    bool Interlaced = false;
};

// The frames of a well-formed GIF file, in file order.
std::vector<TFrameData> LocateFrames(const std::vector<uint8_t>& File);
