// What giflib reads from a GIF file, as plain values: the independent view the corpus and tool
// tests compare our reader against. giflib is a test peer only; the product never links it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <vector>

#include "tests/support/giflib_io.h"

// One extension block as giflib keeps it: its label and its data sub-blocks (the first holds the
// fixed part, e.g. an application identity). giflib drops extensions without data sub-blocks.
struct GiflibExtension {
    int Label = 0;
    std::vector<std::vector<uint8_t>> SubBlocks;
};

struct GiflibFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Interlaced = false;
    std::vector<uint8_t> LocalColors; // red, green, blue per entry; empty without a local table
    std::vector<uint8_t> Pixels;      // colour indices, rows top to bottom (de-interlaced)
    std::vector<GiflibExtension> Extensions; // between the previous image and this one
    bool HasControl = false; // the first graphic control extension of the frame, if any
    int Delay = 0;
    int Disposal = 0;
    int TransparentIndex = -1; // -1 when the transparent flag is clear
};

struct GiflibImage {
    std::string Error; // giflib's message when it could not read the file; empty otherwise
    int Width = 0;
    int Height = 0;
    int ColorResolution = 0; // bits 4-6 of the screen's packed byte, plus 1
    int BackgroundIndex = 0;
    int AspectByte = 0;
    int GlobalBits = 0;
    std::vector<uint8_t> GlobalColors;
    std::vector<GiflibFrame> Frames;
    std::vector<GiflibExtension> TrailingExtensions; // after the last image
    int LoopCount = -1; // of the first loop application extension; -1 without one
};

namespace giflib_view {

inline std::vector<uint8_t> Colors(const ColorMapObject* Map) {
    std::vector<uint8_t> colors;
    if (!Map)
        return colors;
    for (int i = 0; i < Map->ColorCount; ++i)
        colors.insert(colors.end(),
                      {Map->Colors[i].Red, Map->Colors[i].Green, Map->Colors[i].Blue});
    return colors;
}

// giflib keeps the first data sub-block of an extension under its label and every further
// sub-block as a continuation block.
inline std::vector<GiflibExtension> Extensions(int Count, const ExtensionBlock* Blocks) {
    std::vector<GiflibExtension> extensions;
    for (int i = 0; i < Count; ++i) {
        if (Blocks[i].Function != CONTINUE_EXT_FUNC_CODE || extensions.empty())
            extensions.push_back({Blocks[i].Function, {}});
        extensions.back().SubBlocks.emplace_back(Blocks[i].Bytes,
                                                 Blocks[i].Bytes + Blocks[i].ByteCount);
    }
    return extensions;
}

inline bool IsLoopIdentity(const std::vector<uint8_t>& Identity) {
    const auto is = [&Identity](const char* Text) {
        return Identity.size() == 11 && std::memcmp(Identity.data(), Text, 11) == 0;
    };
    return is("NETSCAPE2.0") || is("ANIMEXTS1.0");
}

// The count of the last loop sub-block of the first loop extension, or -1.
inline int FindLoopCount(const std::vector<GiflibExtension>& Extensions) {
    for (const GiflibExtension& extension : Extensions) {
        if (extension.Label != APPLICATION_EXT_FUNC_CODE ||
            !IsLoopIdentity(extension.SubBlocks.front()))
            continue;
        int count = 0;
        for (size_t i = 1; i < extension.SubBlocks.size(); ++i) {
            const std::vector<uint8_t>& data = extension.SubBlocks[i];
            if (data.size() >= 3 && (data[0] & 7) == 1)
                count = data[1] | (data[2] << 8);
        }
        return count;
    }
    return -1;
}

} // namespace giflib_view

namespace giflib_view {

// Slurps an opened file into plain values and closes it.
inline GiflibImage Slurp(GifFileType* Gif) {
    GiflibImage image;
    int error = 0;
    if (DGifSlurp(Gif) != GIF_OK) {
        image.Error = GifErrorString(Gif->Error);
        DGifCloseFile(Gif, &error);
        return image;
    }

    image.Width = Gif->SWidth;
    image.Height = Gif->SHeight;
    image.ColorResolution = Gif->SColorResolution;
    image.BackgroundIndex = Gif->SBackGroundColor;
    image.AspectByte = Gif->AspectByte;
    image.GlobalBits = Gif->SColorMap ? Gif->SColorMap->BitsPerPixel : 0;
    image.GlobalColors = Colors(Gif->SColorMap);
    for (int i = 0; i < Gif->ImageCount; ++i) {
        const SavedImage& saved = Gif->SavedImages[i];
        GiflibFrame frame;
        frame.Left = saved.ImageDesc.Left;
        frame.Top = saved.ImageDesc.Top;
        frame.Width = saved.ImageDesc.Width;
        frame.Height = saved.ImageDesc.Height;
        frame.Interlaced = saved.ImageDesc.Interlace;
        frame.LocalColors = Colors(saved.ImageDesc.ColorMap);
        frame.Pixels.assign(saved.RasterBits,
                            saved.RasterBits + static_cast<size_t>(frame.Width) * frame.Height);
        frame.Extensions = Extensions(saved.ExtensionBlockCount, saved.ExtensionBlocks);
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(Gif, i, &control) == GIF_OK) {
            frame.HasControl = true;
            frame.Delay = control.DelayTime;
            frame.Disposal = control.DisposalMode;
            frame.TransparentIndex = control.TransparentColor;
        }
        if (image.LoopCount < 0)
            image.LoopCount = FindLoopCount(frame.Extensions);
        image.Frames.push_back(std::move(frame));
    }
    image.TrailingExtensions = Extensions(Gif->ExtensionBlockCount, Gif->ExtensionBlocks);
    DGifCloseFile(Gif, &error);
    return image;
}

} // namespace giflib_view

inline GiflibImage ReadWithGiflib(const std::string& Path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(Path.c_str(), &error);
    if (!gif) {
        GiflibImage image;
        image.Error = GifErrorString(error);
        return image;
    }
    return giflib_view::Slurp(gif);
}

// The same for GIF bytes held in memory.
inline GiflibImage ReadWithGiflib(const std::vector<uint8_t>& Bytes) {
    giflib_io::MemorySource source{Bytes.data(), Bytes.size()};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, giflib_io::ReadMemory, &error);
    if (!gif) {
        GiflibImage image;
        image.Error = GifErrorString(error);
        return image;
    }
    return giflib_view::Slurp(gif);
}
