// What a file written from an image holds, in a form two images can be compared by: the screen
// with its colour resolution, the padded tables, and per frame with pixels its bounds, indices and
// the extension blocks written before it. Frames of extensions only are not frames in a file:
// their blocks join the next frame with pixels, or the blocks after the last one.
//
// One model serves every check of the writer: what it must write is derived from the image being
// written, and compared with what our reader (or giflib, see giflib_written_image.h) reads back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gif/extension.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "platform/stream.h"
#include "tests/support/written_tables.h"

// An extension block as it stands in the file: introducer, label, data sub-blocks, terminator.
using TBlockBytes = std::vector<uint8_t>;

struct TWrittenFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Interlaced = false; // as written: a frame with a local table is written row by row
    std::vector<uint8_t> LocalColors;
    std::vector<uint8_t> Pixels;
    std::vector<TBlockBytes> Extensions;

    bool operator==(const TWrittenFrame&) const = default;
};

struct TWrittenImage {
    int Width = 0;
    int Height = 0;
    int ColorResolution = 0; // bits 4-6 of the screen's packed byte, plus 1
    int BackgroundIndex = 0;
    int AspectRatio = 0;
    std::vector<uint8_t> GlobalColors;
    std::vector<TWrittenFrame> Frames;
    std::vector<TBlockBytes> TrailingExtensions;

    bool operator==(const TWrittenImage&) const = default;
};

namespace written_image {

// The extension's block as it writes itself.
inline TBlockBytes BlockOf(TGIFExtension& Extension) {
    TMemoryStream stream;
    Extension.SaveToStream(stream);
    return stream.TakeBytes();
}

// Everything but the colour resolution, which the two sides below take from different places.
inline TWrittenImage Describe(TGIFImage& Image) {
    TWrittenImage written;
    const TGIFScreenRecord& screen = Image.FileHeader().ScreenRecord();
    written.Width = screen.Width;
    written.Height = screen.Height;
    written.BackgroundIndex = screen.BackgroundIndex;
    written.AspectRatio = screen.AspectRatio;
    written.GlobalColors = PaddedTable(Image.FileHeader().GlobalTable());
    std::vector<TBlockBytes> pending;
    for (int i = 0; i < Image.FrameList().ItemCount(); ++i) {
        TGIFSubImage& frame = Image.FrameList().Frame(i);
        for (int e = 0; e < frame.FrameExtensions().ItemCount(); ++e)
            pending.push_back(BlockOf(frame.FrameExtensions().Extension(e)));
        if (frame.IsEmptyFrame())
            continue;
        TWrittenFrame& out = written.Frames.emplace_back();
        out.Left = frame.Left();
        out.Top = frame.Top();
        out.Width = frame.Width();
        out.Height = frame.Height();
        out.Interlaced = frame.InterlaceFlag() && frame.LocalTable().EntryCount() == 0;
        out.LocalColors = PaddedTable(frame.LocalTable());
        out.Pixels.assign(frame.PixelData(), frame.PixelData() + frame.PixelDataSize());
        out.Extensions = std::move(pending);
        pending.clear();
    }
    written.TrailingExtensions = std::move(pending);
    return written;
}

inline std::string Bytes(const TBlockBytes& Block) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : Block) {
        text += text.empty() ? "" : " ";
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

inline std::string BlocksDifference(const std::vector<TBlockBytes>& Expected,
                                    const std::vector<TBlockBytes>& Actual) {
    if (Expected.size() != Actual.size())
        return "extension count " + std::to_string(Expected.size()) + " vs " +
               std::to_string(Actual.size());
    for (size_t i = 0; i < Expected.size(); ++i)
        if (Expected[i] != Actual[i])
            return "extension " + std::to_string(i) + " [" + Bytes(Expected[i]) + "] vs [" +
                   Bytes(Actual[i]) + "]";
    return "";
}

} // namespace written_image

// What the writer must write for Image: the colour resolution from the largest table the image
// holds, frames without pixels included.
inline TWrittenImage WhatTheWriterMustWrite(TGIFImage& Image) {
    TWrittenImage written = written_image::Describe(Image);
    written.ColorResolution = ((Image.LargestTableBits() - 1) & 7) + 1;
    return written;
}

// What our reader found in a file it loaded into Image: the colour resolution as the file's
// screen descriptor gives it.
inline TWrittenImage WhatOurReaderRead(TGIFImage& Image) {
    TWrittenImage written = written_image::Describe(Image);
    written.ColorResolution = ((Image.FileHeader().ScreenRecord().Packed >> 4) & 7) + 1;
    return written;
}

// Where Actual first differs from Expected, for the report of a failed round trip; empty when
// they are the same.
inline std::string WhereWrittenImagesDiffer(const TWrittenImage& Expected,
                                            const TWrittenImage& Actual) {
    const auto numbers = [](const char* What, int E, int A) {
        return std::string(What) + " " + std::to_string(E) + " vs " + std::to_string(A);
    };
    if (Expected.Width != Actual.Width || Expected.Height != Actual.Height)
        return "screen size " + std::to_string(Expected.Width) + "x" +
               std::to_string(Expected.Height) + " vs " + std::to_string(Actual.Width) + "x" +
               std::to_string(Actual.Height);
    if (Expected.ColorResolution != Actual.ColorResolution)
        return numbers("colour resolution", Expected.ColorResolution, Actual.ColorResolution);
    if (Expected.BackgroundIndex != Actual.BackgroundIndex)
        return numbers("background index", Expected.BackgroundIndex, Actual.BackgroundIndex);
    if (Expected.AspectRatio != Actual.AspectRatio)
        return numbers("aspect ratio", Expected.AspectRatio, Actual.AspectRatio);
    if (Expected.GlobalColors != Actual.GlobalColors)
        return "global table";
    if (Expected.Frames.size() != Actual.Frames.size())
        return numbers("frame count", static_cast<int>(Expected.Frames.size()),
                       static_cast<int>(Actual.Frames.size()));
    for (size_t i = 0; i < Expected.Frames.size(); ++i) {
        const TWrittenFrame& e = Expected.Frames[i];
        const TWrittenFrame& a = Actual.Frames[i];
        const std::string frame = "frame " + std::to_string(i) + ": ";
        if (e.Left != a.Left || e.Top != a.Top || e.Width != a.Width || e.Height != a.Height)
            return frame + "bounds";
        if (e.Interlaced != a.Interlaced)
            return frame + "interlace";
        if (e.LocalColors != a.LocalColors)
            return frame + "local table";
        if (const std::string blocks = written_image::BlocksDifference(e.Extensions, a.Extensions);
            !blocks.empty())
            return frame + blocks;
        if (e.Pixels.size() != a.Pixels.size())
            return frame + numbers("pixel count", static_cast<int>(e.Pixels.size()),
                                   static_cast<int>(a.Pixels.size()));
        const auto pixel = std::mismatch(e.Pixels.begin(), e.Pixels.end(), a.Pixels.begin());
        if (pixel.first != e.Pixels.end())
            return frame + "first different pixel at " +
                   std::to_string(pixel.first - e.Pixels.begin());
    }
    if (const std::string blocks =
            written_image::BlocksDifference(Expected.TrailingExtensions, Actual.TrailingExtensions);
        !blocks.empty())
        return "after the last frame: " + blocks;
    return "";
}
