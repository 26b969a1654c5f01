// What giflib read from a file, in the model of what the writer must write (written_image.h), so
// that a written file can be checked against giflib as against our own reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/giflib_view.h"
#include "tests/support/written_image.h"

// The extension as a block of the file: introducer, label, its data sub-blocks, terminator.
inline TBlockBytes BlockBytes(const GiflibExtension& Extension) {
    TBlockBytes bytes{0x21, static_cast<uint8_t>(Extension.Label)};
    for (const std::vector<uint8_t>& subBlock : Extension.SubBlocks) {
        bytes.push_back(static_cast<uint8_t>(subBlock.size()));
        bytes.insert(bytes.end(), subBlock.begin(), subBlock.end());
    }
    bytes.push_back(0);
    return bytes;
}

inline std::vector<TBlockBytes> BlockBytes(const std::vector<GiflibExtension>& Extensions) {
    std::vector<TBlockBytes> blocks;
    for (const GiflibExtension& extension : Extensions)
        blocks.push_back(BlockBytes(extension));
    return blocks;
}

inline TWrittenImage WhatGiflibRead(const GiflibImage& Gif) {
    TWrittenImage written;
    written.Width = Gif.Width;
    written.Height = Gif.Height;
    written.ColorResolution = Gif.ColorResolution;
    written.BackgroundIndex = Gif.BackgroundIndex;
    written.AspectRatio = Gif.AspectByte;
    written.GlobalColors = Gif.GlobalColors;
    for (const GiflibFrame& frame : Gif.Frames)
        written.Frames.push_back({frame.Left, frame.Top, frame.Width, frame.Height,
                                  frame.Interlaced, frame.LocalColors, frame.Pixels,
                                  BlockBytes(frame.Extensions)});
    written.TrailingExtensions = BlockBytes(Gif.TrailingExtensions);
    return written;
}

// Written as giflib keeps it: without the extension blocks that hold no data sub-block (label and
// terminator alone), which giflib drops.
inline TWrittenImage AsGiflibKeepsIt(TWrittenImage Written) {
    const auto dropEmpty = [](std::vector<TBlockBytes>& Blocks) {
        std::erase_if(Blocks, [](const TBlockBytes& Block) {
            return Block.size() == 3 && Block[0] == 0x21 && Block[2] == 0;
        });
    };
    for (TWrittenFrame& frame : Written.Frames)
        dropEmpty(frame.Extensions);
    dropEmpty(Written.TrailingExtensions);
    return Written;
}
