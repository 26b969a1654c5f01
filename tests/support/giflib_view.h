// What giflib reads from a GIF file, as plain values: the independent view the corpus and tool
// tests compare our reader against. giflib is a test peer only; the product never links it.
#pragma once

#include <cstdint>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <vector>

struct GiflibFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Interlaced = false;
    std::vector<uint8_t> LocalColors; // red, green, blue per entry; empty without a local table
    std::vector<uint8_t> Pixels;      // colour indices, rows top to bottom (de-interlaced)
    int ExtensionCount = 0;           // extension blocks between the previous image and this one
    bool HasControl = false;          // the first graphic control extension of the frame, if any
    int Delay = 0;
    int Disposal = 0;
    int TransparentIndex = -1; // -1 when the transparent flag is clear
};

struct GiflibImage {
    std::string Error; // giflib's message when it could not read the file; empty otherwise
    int Width = 0;
    int Height = 0;
    int BackgroundIndex = 0;
    int AspectByte = 0;
    int GlobalBits = 0;
    std::vector<uint8_t> GlobalColors;
    std::vector<GiflibFrame> Frames;
    int TrailingExtensionCount = 0; // extension blocks after the last image
    int LoopCount = -1;             // of the first loop application extension; -1 without one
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
// sub-block as a continuation block; an extension with no data sub-block is not kept at all.
inline int CountExtensions(int Count, const ExtensionBlock* Blocks) {
    int extensions = 0;
    for (int i = 0; i < Count; ++i)
        extensions += Blocks[i].Function != CONTINUE_EXT_FUNC_CODE;
    return extensions;
}

inline int FindLoopCount(int Count, const ExtensionBlock* Blocks) {
    for (int i = 0; i + 1 < Count; ++i) {
        const ExtensionBlock& identity = Blocks[i];
        if (identity.Function != APPLICATION_EXT_FUNC_CODE || identity.ByteCount != 11)
            continue;
        if (std::memcmp(identity.Bytes, "NETSCAPE2.0", 11) != 0 &&
            std::memcmp(identity.Bytes, "ANIMEXTS1.0", 11) != 0)
            continue;
        for (int j = i + 1; j < Count && Blocks[j].Function == CONTINUE_EXT_FUNC_CODE; ++j) {
            const ExtensionBlock& data = Blocks[j];
            if (data.ByteCount >= 3 && (data.Bytes[0] & 7) == 1)
                return data.Bytes[1] | (data.Bytes[2] << 8);
        }
    }
    return -1;
}

} // namespace giflib_view

inline GiflibImage ReadWithGiflib(const std::string& Path) {
    GiflibImage image;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(Path.c_str(), &error);
    if (!gif) {
        image.Error = GifErrorString(error);
        return image;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        image.Error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return image;
    }

    image.Width = gif->SWidth;
    image.Height = gif->SHeight;
    image.BackgroundIndex = gif->SBackGroundColor;
    image.AspectByte = gif->AspectByte;
    image.GlobalBits = gif->SColorMap ? gif->SColorMap->BitsPerPixel : 0;
    image.GlobalColors = giflib_view::Colors(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        GiflibFrame frame;
        frame.Left = saved.ImageDesc.Left;
        frame.Top = saved.ImageDesc.Top;
        frame.Width = saved.ImageDesc.Width;
        frame.Height = saved.ImageDesc.Height;
        frame.Interlaced = saved.ImageDesc.Interlace;
        frame.LocalColors = giflib_view::Colors(saved.ImageDesc.ColorMap);
        frame.Pixels.assign(saved.RasterBits,
                            saved.RasterBits + static_cast<size_t>(frame.Width) * frame.Height);
        frame.ExtensionCount =
            giflib_view::CountExtensions(saved.ExtensionBlockCount, saved.ExtensionBlocks);
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            frame.HasControl = true;
            frame.Delay = control.DelayTime;
            frame.Disposal = control.DisposalMode;
            frame.TransparentIndex = control.TransparentColor;
        }
        if (image.LoopCount < 0)
            image.LoopCount =
                giflib_view::FindLoopCount(saved.ExtensionBlockCount, saved.ExtensionBlocks);
        image.Frames.push_back(std::move(frame));
    }
    image.TrailingExtensionCount =
        giflib_view::CountExtensions(gif->ExtensionBlockCount, gif->ExtensionBlocks);
    DGifCloseFile(gif, &error);
    return image;
}
