// What a file written from an image holds, in a form two images can be compared by: the screen,
// the padded tables, and per frame with pixels its bounds, indices and the extension blocks
// written before it. Frames of extensions only are not frames in a file: their blocks join the
// next frame with pixels, or the blocks after the last one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/extension.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "platform/stream.h"
#include "tests/support/written_tables.h"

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
    int BackgroundIndex = 0;
    int AspectRatio = 0;
    std::vector<uint8_t> GlobalColors;
    std::vector<TWrittenFrame> Frames;
    std::vector<TBlockBytes> TrailingExtensions;

    bool operator==(const TWrittenImage&) const = default;
};

// The extension's block as it writes itself.
inline TBlockBytes WrittenBlock(TGIFExtension& Extension) {
    TMemoryStream stream;
    Extension.SaveToStream(stream);
    return stream.TakeBytes();
}

inline TWrittenImage DescribeWritten(TGIFImage& Image) {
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
            pending.push_back(WrittenBlock(frame.FrameExtensions().Extension(e)));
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

// Where two descriptions first differ, for the report of a failed round trip; empty when equal.
inline std::string FirstDifference(const TWrittenImage& A, const TWrittenImage& B) {
    if (A.Width != B.Width || A.Height != B.Height)
        return "screen size";
    if (A.BackgroundIndex != B.BackgroundIndex || A.AspectRatio != B.AspectRatio)
        return "background index or aspect ratio";
    if (A.GlobalColors != B.GlobalColors)
        return "global table";
    if (A.Frames.size() != B.Frames.size())
        return "frame count " + std::to_string(A.Frames.size()) + " vs " +
               std::to_string(B.Frames.size());
    for (size_t i = 0; i < A.Frames.size(); ++i) {
        const TWrittenFrame& a = A.Frames[i];
        const TWrittenFrame& b = B.Frames[i];
        const std::string frame = "frame " + std::to_string(i) + ": ";
        if (a.Left != b.Left || a.Top != b.Top || a.Width != b.Width || a.Height != b.Height)
            return frame + "bounds";
        if (a.Interlaced != b.Interlaced)
            return frame + "interlace";
        if (a.LocalColors != b.LocalColors)
            return frame + "local table";
        if (a.Extensions != b.Extensions)
            return frame + "extensions";
        if (a.Pixels != b.Pixels)
            return frame + "pixels";
    }
    if (A.TrailingExtensions != B.TrailingExtensions)
        return "extensions after the last frame";
    return "";
}
