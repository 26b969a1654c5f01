// What the window's saves write, apart from any widget: the frame on screen as a PNG or a still
// GIF, every composed frame of an animation as numbered PNGs with their waits, and the
// animation again, losslessly optimised. Every file goes through the atomic writer: a failure
// leaves no partial file and says why.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/atomic_file_writer.h"
#include "platform/color.h"

class QImage;

// The picture as a PNG file's bytes; empty when Qt cannot encode it.
QByteArray PngBytes(const QImage& Picture);

// The picture as a one-frame GIF: with a palette of its own colours when it has at most 256,
// otherwise reduced by the octree quantizer to 256 colours with Floyd-Steinberg dithering.
QByteArray StillGifBytes(const QImage& Picture);

// Picture to Path as a GIF when Path ends in ".gif" (any case), else as a PNG.
std::optional<TFileWriteError> SavePicture(const QString& Path, const QImage& Picture);

// How "Save GIF as" changes the animation besides its encoding.
struct TGifSaveEdits {
    // The playback speed in percent to write into the delays; nullopt leaves them.
    std::optional<int> SpeedPercent;
    // Whether the loop count is set; LoopCount nullopt then removes the loop extension.
    bool SetsLoop = false;
    std::optional<uint16_t> LoopCount;
    bool Any() const { return SpeedPercent || SetsLoop; }
};

// The bytes "Save GIF as" writes for the GIF file Original with Edits applied: optimised with
// every lossless option of the library's optimiser, or, when that is not smaller, the bytes
// without optimising (Original itself when nothing was edited). Raises the library's exceptions
// for a file it cannot read.
QByteArray OptimisedGifBytes(const QByteArray& Original, const TGifSaveEdits& Edits);

// Called after each exported frame with the number written so far; false cancels the export.
using TExportProgress = std::function<bool(int Written)>;

// What ExportFrames did.
struct TExportResult {
    int Written = 0;
    bool Cancelled = false;
    std::optional<TFileWriteError> Error;
};

// Plays one pass of the GIF file Gif as the painter shows it on Background (as `pelo-gif frames`
// plays it) and writes Folder/frame-NNNN.png after each painted frame, then Folder/frames.json
// with each frame's index in the file and its wait in milliseconds, in the form `pelo-gif frames`
// prints. A cancelled or failed export removes the files it wrote. Raises the library's
// exceptions for a file it cannot read.
TExportResult ExportFrames(const QByteArray& Gif, const QString& Folder, TColor Background,
                           bool BrowserTiming, const TExportProgress& Progress);

// The number of frames ExportFrames writes at most (the frames a pass plays).
int ExportFrameCount(const QByteArray& Gif);
