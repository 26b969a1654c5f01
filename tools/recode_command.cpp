#include "tools/recode_command.h"

#include "gif/color/reduce_colors.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/input_file.h"
#include "tools/output_file.h"

int RunRecodeCommand(const QStringList& Arguments) {
    TCommandLine line("recode", "IN OUT",
                      "Loads the GIF IN and writes it to OUT through the GIF writer.");
    line.Parser().addOption({"rle", "Write with the run-length encoder instead of LZW."});
    line.Parser().addOption({"optimize", "Optimise the image (all options) before writing it."});
    line.AddFile("IN", "The GIF to read ('-': standard input).");
    line.AddFile("OUT", "The GIF to write ('-': standard output).");
    if (const std::optional<int> status = line.Parse(Arguments))
        return *status;

    TGIFImage image;
    if (!LoadGif(image, ReadInputFile(line.Files()[0])))
        return 1;
    TMemoryStream written;
    try {
        image.SetCompressionKind(line.Parser().isSet("rle") ? 1 : 0);
        if (line.Parser().isSet("optimize"))
            image.Optimize(ooAll, redNone, image.DitherKind(), image.ReductionBitCount());
        image.SaveToStream(written);
    } catch (const Exception& error) {
        ReportError(DisplayName(line.Files()[0]), QString::fromStdString(error.Message()));
        return 1;
    }
    const std::vector<uint8_t>& bytes = written.Bytes();
    return WriteOutputFile(line.Files()[1],
                           QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))
               ? 0
               : 1;
}
