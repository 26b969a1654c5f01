/*
 * Implements reduce: it maps the --method and --dither names to the GIF library's enums through
 * two name tables, checks --bits, decodes the input with Qt and builds a one-frame GIF whose frame
 * is assigned from a 24-bit bitmap of the picture. The reduction method, dither kind, bit count
 * and compression kind are set on the image before the frame is added and assigned. The encoded
 * GIF goes into a memory stream and reaches OUT only once encoding has succeeded.
 */
#include "tools/reduce_command.h"

#include <QImage>
#include <memory>
#include <optional>
#include <utility>

#include "gif/color/reduce_colors.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/input_file.h"
#include "tools/output_file.h"

namespace {

// The names users type for --method; NameList shows them in this order in the help and in error
// messages.
const std::pair<const char*, TReductionMethod> MethodNames[] = {
    {"none", redNone},       {"system20", redSystem20}, {"halftone", redHalftone},
    {"gray4", redGray4},     {"mono", redMono},         {"gray256", redGray256},
    {"cube216", redCube216}, {"octree", redOctree},     {"octreeSystem", redOctreeSystem},
};

const std::pair<const char*, TDitherKind> DitherNames[] = {
    {"nearest", ditherNearest},
    {"floydSteinberg", ditherFloydSteinberg},
    {"stucki", ditherStucki},
    {"sierra", ditherSierra},
    {"jarvisJudiceNinke", ditherJarvisJudiceNinke},
    {"stevensonArce", ditherStevensonArce},
    {"burkes", ditherBurkes},
};

// An exact, case-sensitive match against the table, with nullopt for an unknown name: 'Octree' is
// refused, while 'octree' gives redOctree.
template <typename T, size_t N>
std::optional<T> FindName(const std::pair<const char*, T> (&Names)[N], const QString& Name) {
    for (const auto& [name, value] : Names)
        if (Name == QLatin1String(name))
            return value;
    return std::nullopt;
}

// Builds both the option help and the unknown-name errors from the tables, so the listed names
// always match the ones FindName accepts.
template <typename T, size_t N> QString NameList(const std::pair<const char*, T> (&Names)[N]) {
    QStringList names;
    for (const auto& entry : Names)
        names.append(entry.first);
    return names.join(", ");
}

} // namespace

int RunReduceCommand(const QStringList& Arguments) {
    TCommandLine line("reduce", "IN OUT.gif",
                      "Reads IN, any picture Qt reads, reduces it to at most 256 colours and "
                      "writes it to OUT.gif as a GIF of one frame.");
    line.Parser().addOption(
        {"method", "How the colours are chosen: " + NameList(MethodNames) + " (default cube216).",
         "NAME", "cube216"});
    line.Parser().addOption(
        {"dither",
         "How pixels take the chosen colours: " + NameList(DitherNames) + " (default nearest).",
         "NAME", "nearest"});
    line.Parser().addOption(
        {"bits", "1 to 8: octree makes at most 2^N colours (default 8).", "N", "8"});
    line.Parser().addOption({"rle", "Write with the run-length encoder instead of LZW."});
    line.AddFile("IN", "The picture to read ('-': standard input).");
    line.AddFile("OUT.gif", "The GIF to write ('-': standard output).");
    if (const std::optional<int> status = line.Parse(Arguments))
        return *status;

    const QCommandLineParser& options = line.Parser();
    const std::optional method = FindName(MethodNames, options.value("method"));
    if (!method)
        return line.UsageError("unknown --method '" + options.value("method") +
                               "'; one of: " + NameList(MethodNames));
    const std::optional dither = FindName(DitherNames, options.value("dither"));
    if (!dither)
        return line.UsageError("unknown --dither '" + options.value("dither") +
                               "'; one of: " + NameList(DitherNames));
    // --bits is checked whatever the method, so a bad value is refused even when the chosen method
    // does not use it.
    bool ok = false;
    const int bits = options.value("bits").toInt(&ok);
    if (!ok || bits < 1 || bits > 8)
        return line.UsageError("--bits takes 1 to 8, not '" + options.value("bits") + "'");

    const TInputFile input = ReadInputFile(line.Files()[0]);
    // These are the same checks LoadGif makes; they are repeated here because the input is decoded
    // by Qt, not by the GIF reader.
    if (!input.Error.isEmpty()) {
        ReportError(input.Name, input.Error);
        return 1;
    }
    if (input.Empty()) {
        ReportError(input.Name, "is empty");
        return 1;
    }
    // QImage::fromData detects the format from the bytes themselves, so the file name plays no
    // part.
    const QImage picture = QImage::fromData(input.Bytes);
    if (picture.isNull()) {
        ReportError(input.Name, "is no picture Qt can read");
        return 1;
    }

    TMemoryStream written;
    try {
        TBitmap bitmap;
        // BGR888 holds 24-bit pixels to match pf24bit; it has no alpha channel, so any
        // transparency in the picture is dropped here.
        bitmap.SetImage(picture.convertToFormat(QImage::Format_BGR888), pf24bit, nullptr);

        TGIFImage image;
        image.SetReductionMethod(*method);
        image.SetDitherKind(*dither);
        image.SetReductionBitCount(bits);
        image.SetCompressionKind(options.isSet("rle") ? 1 : 0);
        // The frame is made with the image as its owner and then moved into the frame list; the
        // reference stays valid because the list now holds the same object.
        auto owned = std::make_unique<TGIFSubImage>(&image);
        TGIFSubImage& frame = *owned;
        image.FrameList().AppendItem(std::move(owned));
        // By this point the frame is in the list and the image already carries the reduction
        // settings.
        frame.Assign(bitmap);
        // The logical screen takes the picture's size, so the single frame covers it exactly.
        image.SetWidth(bitmap.Width());
        image.SetHeight(bitmap.Height());
        image.SaveToStream(written);
    } catch (const Exception& error) {
        ReportError(input.Name, QString::fromStdString(error.Message()));
        return 1;
    }
    const std::vector<uint8_t>& bytes = written.Bytes();
    // The bytes are written straight from the stream's buffer, without copying them into a
    // QByteArray.
    return WriteOutputFile(line.Files()[1],
                           QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))
               ? 0
               : 1;
}
