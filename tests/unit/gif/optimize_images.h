// Small GIF images for the tests of TGIFImage::Optimize, built from a few values per frame, and
// a line-per-frame description of an image to compare the result by.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gif/application_extension.h"
#include "gif/comment_extension.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"

// One frame of a test image. Pixels index the global table (TestColor entries) unless the frame
// has a local table of 2^LocalBits TestColor entries.
struct FrameSpec {
    int Left = 0, Top = 0, Width = 0, Height = 1;
    std::vector<uint8_t> Pixels;
    int LocalBits = 0;
    int Delay = -1; // no graphic control extension when negative and not transparent
    int Disposal = 0;
    int Transparent = -1;
    std::vector<std::string> Before; // "comment", "loop" or "app" extensions before the frame
    bool ExtensionsOnly = false;     // the extensions, and no image after them
};

inline std::vector<uint8_t> BuildGif(int ScreenWidth, int ScreenHeight, int GlobalBits,
                                     const std::vector<FrameSpec>& Frames) {
    GifBuilder gif;
    gif.Signature().Screen(static_cast<uint16_t>(ScreenWidth), static_cast<uint16_t>(ScreenHeight),
                           GlobalBits);
    for (const FrameSpec& f : Frames) {
        for (const std::string& kind : f.Before) {
            if (kind == "comment")
                gif.Comment("remark");
            else if (kind == "loop")
                gif.Application("NETSCAPE2.0", {{1, 0, 0}});
            else
                gif.Application("OTHERAPP1.0", {{7, 7}});
        }
        if (f.ExtensionsOnly)
            continue;
        if (f.Delay >= 0 || f.Transparent >= 0)
            gif.GraphicControl(
                static_cast<uint8_t>((f.Disposal << 2) | (f.Transparent >= 0 ? 1 : 0)),
                static_cast<uint16_t>(std::max(f.Delay, 0)),
                static_cast<uint8_t>(std::max(f.Transparent, 0)));
        const int width = f.Width > 0 ? f.Width : static_cast<int>(f.Pixels.size()) / f.Height;
        const uint8_t packed = f.LocalBits > 0 ? static_cast<uint8_t>(0x80 | (f.LocalBits - 1)) : 0;
        gif.Descriptor(static_cast<uint16_t>(f.Left), static_cast<uint16_t>(f.Top),
                       static_cast<uint16_t>(width), static_cast<uint16_t>(f.Height), packed);
        if (f.LocalBits > 0)
            gif.ColorTable(1 << f.LocalBits);
        gif.ImageData(f.Pixels);
    }
    return gif.Trailer().Bytes();
}

inline void Load(TGIFImage& Image, const std::vector<uint8_t>& Bytes) {
    TMemoryStream stream(Bytes);
    Image.LoadFromStream(stream);
}

// Table entries by the TestColor index they hold ("K" for black, "?" for anything else).
inline std::string DescribeTable(const TGIFColorMap& Table) {
    std::string text;
    for (int i = 0; i < Table.EntryCount(); ++i) {
        const uint8_t* entry = Table.EntryData() + i * 3;
        const TColor color = RGBToColor(entry[0], entry[1], entry[2]);
        text += i > 0 ? " " : "";
        if (color == clBlack)
            text += "K";
        else if (color == TestColor(entry[0]))
            text += std::to_string(entry[0]);
        else
            text += "?";
    }
    return text;
}

// "global [entries]" followed by one line per frame: bounds, pixels, local table, control block
// (transparent index, disposal, delay) and extension kinds in list order.
inline std::vector<std::string> Describe(const TGIFImage& Image) {
    std::vector<std::string> lines{"global [" + DescribeTable(Image.FileHeader().GlobalTable()) +
                                   "]"};
    for (int i = 0; i < Image.FrameList().ItemCount(); ++i) {
        const TGIFSubImage& frame = Image.FrameList().Frame(i);
        std::string line = std::to_string(frame.Left()) + "," + std::to_string(frame.Top()) + " " +
                           std::to_string(frame.Width()) + "x" + std::to_string(frame.Height()) +
                           " [";
        for (int64_t p = 0; p < frame.PixelDataSize(); ++p)
            line += (p > 0 ? " " : "") + std::to_string(frame.PixelData()[p]);
        line += "]";
        if (frame.LocalTable().EntryCount() > 0)
            line += " local [" + DescribeTable(frame.LocalTable()) + "]";
        if (const TGIFGraphicControlExtension* control = frame.ControlBlock())
            line += " t=" +
                    (control->TransparencyOn() ? std::to_string(control->TransparentEntry())
                                               : std::string("-")) +
                    " d=" + std::to_string(control->DisposalMode()) +
                    " w=" + std::to_string(control->FrameDelay());
        line += " {";
        for (int e = 0; e < frame.FrameExtensions().ItemCount(); ++e) {
            const TGIFExtensionClass& kind = frame.FrameExtensions().Extension(e).ExtensionClass();
            line += e > 0 ? " " : "";
            line += &kind == &TGIFGraphicControlExtension::Class ? "control"
                    : &kind == &TGIFCommentExtension::Class      ? "comment"
                    : &kind == &TGIFAppExtNSLoop::Class          ? "loop"
                                                                 : "app";
        }
        lines.push_back(line + "}");
    }
    return lines;
}

inline FrameSpec Pixels(std::vector<uint8_t> Indices, int Delay = 5) {
    FrameSpec f;
    f.Pixels = std::move(Indices);
    f.Delay = Delay;
    return f;
}

inline FrameSpec With(FrameSpec F, int Transparent, int Disposal = 0) {
    F.Transparent = Transparent;
    F.Disposal = Disposal;
    return F;
}

inline FrameSpec At(FrameSpec F, int Left, int Top, int Height = 1) {
    F.Left = Left;
    F.Top = Top;
    F.Height = Height;
    return F;
}

inline FrameSpec Local(FrameSpec F, int Bits) {
    F.LocalBits = Bits;
    return F;
}

inline FrameSpec After(FrameSpec F, std::vector<std::string> Extensions) {
    F.Before = std::move(Extensions);
    return F;
}

// Two one-row frames on a 2 x 1 screen.
inline std::vector<uint8_t> TwoFrames() {
    return BuildGif(2, 1, 1, {Pixels({0, 1}), Pixels({1, 1})});
}
