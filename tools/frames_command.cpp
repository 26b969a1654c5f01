#include "tools/frames_command.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <vector>

#include "gif/frame_player.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "tools/color_option.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/input_file.h"
#include "tools/output_file.h"

namespace {

struct TShownFrame {
    int Index;
    int64_t Wait;
};

QString FramesJson(const std::vector<TShownFrame>& Shown) {
    QString json = "[";
    for (size_t i = 0; i < Shown.size(); ++i)
        json += QString(i ? ",\n " : "\n ") + "{\"index\": " + QString::number(Shown[i].Index) +
                ", \"wait\": " + QString::number(static_cast<qint64>(Shown[i].Wait)) + "}";
    json += Shown.empty() ? "]\n" : "\n]\n";
    return json;
}

} // namespace

int RunFramesCommand(const QStringList& Arguments) {
    TCommandLine line("frames", "FILE OUTDIR",
                      "Plays one pass of FILE the way the animation painter shows it, writes "
                      "OUTDIR/frame-NNNN.png after each painted frame and prints each frame's "
                      "index and wait as JSON.");
    line.Parser().addOption({"background",
                             "The colour the picture starts with and restored areas are "
                             "cleared with (default ffffff).",
                             "RRGGBB", "ffffff"});
    line.Parser().addOption(
        {"speed", "Playback speed in percent, 1 to 1000 (default 100).", "P", "100"});
    line.AddFile("FILE", "The GIF to play ('-': standard input).");
    line.AddFile("OUTDIR", "The folder for the frames, created when missing.");
    if (const std::optional<int> status = line.Parse(Arguments))
        return *status;

    const std::optional<TColor> background = ParseColorOption(line.Parser().value("background"));
    if (!background)
        return line.UsageError("--background takes six hex digits RRGGBB, not '" +
                               line.Parser().value("background") + "'");
    bool ok = false;
    const int speed = line.Parser().value("speed").toInt(&ok);
    if (!ok || speed < 1 || speed > 1000)
        return line.UsageError("--speed takes a percentage from 1 to 1000, not '" +
                               line.Parser().value("speed") + "'");
    const QString outName = line.Files()[1];
    if (outName == "-")
        return line.UsageError("OUTDIR must be a folder; frames cannot go to standard output");

    TGIFImage image;
    if (!LoadGif(image, ReadInputFile(line.Files()[0])))
        return 1;
    // Only now that there is something to write into it.
    if (QFileInfo(outName).exists() && !QFileInfo(outName).isDir()) {
        ReportError(outName, "is not a folder");
        return 1;
    }
    if (!QDir().mkpath(outName)) {
        ReportError(outName, "cannot create the folder");
        return 1;
    }

    const QDir outDir(outName);
    std::vector<TShownFrame> shown;
    bool writeFailed = false;
    try {
        PlayOnePass(
            image, *background, speed, 0, [&](const QImage& Picture, int Index, int64_t Wait) {
                const QString name = QString("frame-%1.png").arg(shown.size(), 4, 10, QChar('0'));
                if (!WritePngFile(outDir.filePath(name), Picture)) {
                    writeFailed = true;
                    return false;
                }
                shown.push_back({Index, Wait});
                return true;
            });
    } catch (const Exception& error) {
        ReportError(DisplayName(line.Files()[0]), QString::fromStdString(error.Message()));
        return 1;
    }
    if (writeFailed)
        return 1;
    return WriteStandardOutput(FramesJson(shown).toUtf8()) ? 0 : 1;
}
