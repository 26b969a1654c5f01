/*
 * Implements render: it checks --frame and --background, loads the GIF, then either draws one
 * frame alone onto a fresh 32-bit bitmap or, with --composite, plays the animation one pass and
 * captures the picture once that frame has been painted. Both ways yield a QImage that
 * WritePngFile encodes and writes. When drawing alone, --dither changes the image's own draw
 * flags; in composite mode dfDither is passed to the player instead.
 */
#include "tools/render_command.h"

#include <QImage>

#include "gif/frame_player.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "tools/color_option.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/input_file.h"
#include "tools/output_file.h"

namespace {

// Frame Index alone at its place; what it does not cover stays clear (a new 32-bit bitmap is
// transparent black). Null when the picture cannot be drawn.
QImage DrawAlone(TGIFImage& Image, int Index) {
    // Sized to the logical screen rather than to the frame, so the frame's offset shows as clear
    // space around it.
    TBitmap picture(Image.Width(), Image.Height(), pf32bit);
    Image.FrameList().Frame(Index).DrawFrame(picture.Canvas(),
                                             {0, 0, Image.Width(), Image.Height()}, true, false);
    // copy() gives the result its own pixels, since the bitmap is destroyed on return.
    return picture.Empty() ? QImage() : picture.Image().copy();
}

// What the animation shows once frame Index is painted, with every frame before it laid and
// disposed of as the painter does. Null when the pass ends before it.
QImage DrawComposite(TGIFImage& Image, int Index, TColor Background, TGIFDrawFlags Flags) {
    QImage shown;
    // The callback returns false once frame Index has been painted and true for every frame before
    // it; if the pass never reaches Index, shown stays null.
    PlayOnePass(Image, Background, 100, Flags, [&](const QImage& Picture, int Painted, int64_t) {
        if (Painted != Index)
            return true;
        // Copied so that shown keeps its own pixels after the callback returns.
        shown = Picture.copy();
        return false;
    });
    return shown;
}

} // namespace

int RunRenderCommand(const QStringList& Arguments) {
    TCommandLine line("render", "FILE OUT.png",
                      "Draws frame N of FILE at its place on a picture of the logical screen's "
                      "size and writes it as a PNG. Alone, what the frame does not cover and its "
                      "transparent pixels stay transparent; with --composite the picture is what "
                      "the animation shows once frame N is painted.");
    line.Parser().addOption({"frame", "The frame to draw, from 0 (default 0).", "N", "0"});
    line.Parser().addOption(
        {"dither", "Draw with Floyd-Steinberg dithering to the 216-colour cube."});
    line.Parser().addOption({"composite",
                             "Draw frame N over what the frames before it left, as the animation "
                             "shows it (as pelo-gif frames writes it)."});
    line.Parser().addOption({"background",
                             "With --composite: the colour the picture starts with and restored "
                             "areas are cleared with (default ffffff).",
                             "RRGGBB", "ffffff"});
    line.AddFile("FILE", "The GIF to read ('-': standard input).");
    line.AddFile("OUT.png", "The PNG to write ('-': standard output).");
    if (const std::optional<int> status = line.Parse(Arguments))
        return *status;

    bool ok = false;
    const int frameIndex = line.Parser().value("frame").toInt(&ok);
    // Non-numbers and negatives are refused here; a number past the last frame is refused only
    // after loading, once the frame count is known.
    if (!ok || frameIndex < 0)
        return line.UsageError("--frame takes a frame number from 0, not '" +
                               line.Parser().value("frame") + "'");
    const bool composite = line.Parser().isSet("composite");
    // --background has a default value, so isSet tells whether the user gave it; only a given
    // value is refused without --composite.
    if (line.Parser().isSet("background") && !composite)
        return line.UsageError("--background needs --composite");
    // This is parsed even without --composite, when it is the unused default ffffff.
    const std::optional<TColor> background = ParseColorOption(line.Parser().value("background"));
    if (!background)
        return line.UsageError("--background takes six hex digits RRGGBB, not '" +
                               line.Parser().value("background") + "'");
    const QString inName = DisplayName(line.Files()[0]);
    const QString outName = line.Files()[1];

    TGIFImage image;
    // LoadGif has already reported why the input could not be loaded.
    if (!LoadGif(image, ReadInputFile(line.Files()[0])))
        return 1;
    QImage picture;
    try {
        // For example, with 3 frames, --frame 3 is refused with "frame 3 does not exist (3
        // frames)".
        if (frameIndex >= image.FrameList().ItemCount()) {
            ReportError(inName, QString("frame %1 does not exist (%2 frames)")
                                    .arg(frameIndex)
                                    .arg(image.FrameList().ItemCount()));
            return 1;
        }
        const bool dither = line.Parser().isSet("dither");
        if (composite) {
            picture = DrawComposite(image, frameIndex, *background, dither ? dfDither : 0);
            // A frame that exists can still go unshown when the pass ends early, so this case has
            // its own message.
            if (picture.isNull()) {
                ReportError(
                    inName,
                    QString("frame %1 is not shown: the animation ends before it").arg(frameIndex));
                return 1;
            }
        } else {
            if (dither)
                image.SetDrawFlags(
                    static_cast<TGIFDrawFlags>((image.DrawFlags() | dfDither) & ~dfAutoDither));
            picture = DrawAlone(image, frameIndex);
            if (picture.isNull()) {
                // Reported against the output name as a write failure, in the same words a failed
                // PNG encoding would use.
                ReportError(outName, "cannot write: the picture cannot be made");
                return 1;
            }
        }
    } catch (const Exception& error) {
        ReportError(inName, QString::fromStdString(error.Message()));
        return 1;
    }
    return WritePngFile(outName, picture) ? 0 : 1;
}
