// Builds small GIF images in code for the rendering tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/sub_image.h"

// Appends a frame at Left, Top of Width x Height with the given indices (row by row); with a
// Transparent index >= 0 the frame gets a graphic control extension marking it.
inline TGIFSubImage& AddTestFrame(TGIFImage& Image, int Left, int Top, int Width, int Height,
                                  const std::vector<uint8_t>& Pixels, int Transparent = -1) {
    auto owned = std::make_unique<TGIFSubImage>(&Image);
    TGIFSubImage& frame = *owned;
    Image.FrameList().AppendItem(std::move(owned));
    if (Transparent >= 0) {
        auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
        TGIFGraphicControlExtension& block = *control;
        frame.FrameExtensions().AppendItem(std::move(control));
        block.SetTransparencyOn(true);
        block.SetTransparentEntry(Transparent);
    }
    frame.SetFrameBounds(Left, Top, Width, Height);
    for (size_t i = 0; i < Pixels.size(); ++i)
        frame.PixelData()[i] = Pixels[i];
    return frame;
}

inline void SetColors(TGIFColorMap& Table, std::initializer_list<TColor> Colors) {
    for (TColor color : Colors)
        Table.AddColor(color);
}
