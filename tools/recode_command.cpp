/*
 * Implements recode: it parses the options, checks the --speed and --loop values, loads the GIF,
 * applies the timing edits and encodes it again with the chosen encoder. With --optimize it
 * encodes a baseline and an optimised version in memory and keeps the smaller. The whole result is
 * built in memory and only then handed to WriteOutputFile, so a load or encode failure writes
 * nothing. Load, encode and write failures give status 1; bad options give whatever the command
 * line's UsageError returns.
 */
#include "tools/recode_command.h"

#include <optional>

#include "gif/animation_timing.h"
#include "gif/color/reduce_colors.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/input_file.h"
#include "tools/output_file.h"

namespace {

// What the options ask of the file besides its encoding.
struct TTimingEdits {
    // Once read, always within MinimumTimingSpeed to MaximumTimingSpeed.
    std::optional<int> SpeedPercent;
    // True whenever --loop was given, including 'none', which LoopCount alone cannot tell apart
    // from --loop not being given.
    bool SetsLoop = false;
    std::optional<uint16_t> LoopCount; // nullopt with SetsLoop: no loop extension
    bool Any() const { return SpeedPercent || SetsLoop; }
};

// Reads --speed and --loop; an error message when a value is not one the option takes.
std::optional<QString> ReadTimingEdits(const QCommandLineParser& Parser, TTimingEdits& Edits) {
    if (Parser.isSet("speed")) {
        bool number = false;
        // toInt fails on anything but a whole number, so '150%' or '1.5' are refused as well as
        // values out of range.
        const int speed = Parser.value("speed").toInt(&number);
        if (!number || speed < MinimumTimingSpeed || speed > MaximumTimingSpeed)
            return QStringLiteral("--speed takes a percentage from %1 to %2, not '%3'")
                .arg(MinimumTimingSpeed)
                .arg(MaximumTimingSpeed)
                .arg(Parser.value("speed"));
        Edits.SpeedPercent = speed;
    }
    if (Parser.isSet("loop")) {
        Edits.SetsLoop = true;
        const QString value = Parser.value("loop");
        if (value != QLatin1String("none")) {
            bool number = false;
            const uint count = value.toUInt(&number);
            // 0xFFFF is the largest count a uint16_t holds; toUInt refuses a sign, so '-1' also
            // fails here.
            if (!number || count > 0xFFFF)
                return QStringLiteral("--loop takes a count from 0 (forever) to 65535 or 'none', "
                                      "not '%1'")
                    .arg(value);
            Edits.LoopCount = static_cast<uint16_t>(count);
        }
    }
    return std::nullopt;
}

// Applied after loading and before any encoding, so both the baseline and the optimised output
// carry the edits.
void ApplyTimingEdits(TGIFImage& Image, const TTimingEdits& Edits) {
    if (Edits.SpeedPercent)
        ScaleFrameDelays(Image, *Edits.SpeedPercent);
    if (Edits.SetsLoop)
        SetLoopCount(Image, Edits.LoopCount);
}

// Encodes Image with its current compression kind and copies the stream's bytes into a QByteArray;
// with --optimize it is called once before and once after optimising.
QByteArray Written(TGIFImage& Image) {
    TMemoryStream written;
    Image.SaveToStream(written);
    const std::vector<uint8_t>& bytes = written.Bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace

int RunRecodeCommand(const QStringList& Arguments) {
    TCommandLine line("recode", "IN OUT",
                      "Loads the GIF IN and writes it to OUT through the GIF writer.");
    line.Parser().addOption({"rle", "Write with the run-length encoder instead of LZW."});
    line.Parser().addOption(
        {"optimize", "Optimise the image (every lossless option) before writing it; never writes "
                     "a larger file than without this option."});
    line.Parser().addOption({"speed",
                             "Write the delays as playing at PERCENT of the stored speed shows "
                             "them (200: twice as fast).",
                             "PERCENT"});
    line.Parser().addOption(
        {"loop", "Repeat N times (0: forever); 'none' removes the loop extension.", "N"});
    line.AddFile("IN", "The GIF to read ('-': standard input).");
    line.AddFile("OUT", "The GIF to write ('-': standard output).");
    if (const std::optional<int> status = line.Parse(Arguments))
        return *status;
    TTimingEdits edits;
    // The values are checked before any input is read, so a bad --speed fails without reading
    // standard input.
    if (const std::optional<QString> problem = ReadTimingEdits(line.Parser(), edits))
        return line.UsageError(*problem);

    const TInputFile input = ReadInputFile(line.Files()[0]);
    const bool runLength = line.Parser().isSet("rle");
    const bool optimize = line.Parser().isSet("optimize");
    QByteArray result;
    try {
        TGIFImage image;
        if (!LoadGif(image, input))
            return 1;
        // 1 selects the run-length encoder and 0 LZW, the same mapping the reduce command uses.
        image.SetCompressionKind(runLength ? 1 : 0);
        ApplyTimingEdits(image, edits);
        if (!optimize) {
            result = Written(image);
        } else {
            // Optimising never makes the file grow. What it is measured against is the input
            // itself when only optimising was asked (the encoders need not match the one that
            // wrote it), else the same edits written without optimising.
            const QByteArray plain = runLength || edits.Any() ? Written(image) : input.Bytes;
            // redNone asks for no colour reduction, and the image's own dither kind and bit count
            // are passed back to it.
            image.Optimize(ooAll, redNone, image.DitherKind(), image.ReductionBitCount());
            const QByteArray optimized = Written(image);
            // On a tie the baseline wins, so the optimised bytes are used only when they are
            // strictly smaller.
            result = optimized.size() < plain.size() ? optimized : plain;
        }
    } catch (const Exception& error) {
        // LoadGif reports its own load errors, so what arrives here comes from editing, optimising
        // or encoding; the message still names the input.
        ReportError(DisplayName(line.Files()[0]), QString::fromStdString(error.Message()));
        return 1;
    }
    return WriteOutputFile(line.Files()[1], QByteArrayView(result)) ? 0 : 1;
}
