/*
 * Implements the frames command. Options and file names are checked first, so a usage error stops
 * before any file is read. Each file is loaded, plays one pass through PlayOnePass with each
 * painted frame written as a numbered PNG, and its frames' indices and waits are printed as JSON.
 * One file goes straight into OUTDIR with bare JSON; several go through RunForEachFile, each into
 * a folder of OUTDIR named after the file, with JSON that names the file.
 */
#include "tools/frames_command.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <vector>

#include "gif/frame_player.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "tools/color_option.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/file_batch.h"
#include "tools/input_file.h"
#include "tools/output_file.h"

namespace {

// One painted frame: its index in the file and the wait before it.
struct TShownFrame {
    int Index;
    int64_t Wait;
};

// Written by hand to keep one frame per line. Example: frames (0, 100) and (1, 50) give "[", then
// {"index": 0, "wait": 100}, and {"index": 1, "wait": 50} on lines of their own, then "]"; no
// frames give "[]". Either way the text ends with a newline.
QString FramesJson(const std::vector<TShownFrame>& Shown) {
    QString json = "[";
    for (size_t i = 0; i < Shown.size(); ++i)
        json += QString(i ? ",\n " : "\n ") + "{\"index\": " + QString::number(Shown[i].Index) +
                ", \"wait\": " + QString::number(static_cast<qint64>(Shown[i].Wait)) + "}";
    json += Shown.empty() ? "]\n" : "\n]\n";
    return json;
}

// The same under the file's name: {"file": NAME, "frames": [...]}.
QString NamedFramesJson(const QString& Name, const std::vector<TShownFrame>& Shown) {
    // A string alone is no JSON document for Qt: written inside an array and taken out.
    const QByteArray quoted = QJsonDocument(QJsonArray{Name}).toJson(QJsonDocument::Compact);
    const QString frames = FramesJson(Shown);
    // Example: for a.gif the array is ["a.gif"]; mid(1, size - 2) drops the brackets and keeps the
    // quoted, escaped string. frames.left drops FramesJson's closing newline so the brace follows
    // it.
    return "{\"file\": " + QString::fromUtf8(quoted.mid(1, quoted.size() - 2)) +
           ", \"frames\": " + frames.left(frames.size() - 1) + "}\n";
}

// Plays the file at Path into the folder OutName and prints its frames' JSON, under its name
// when Named; returns the exit status for it.
int PlayFile(const QString& Path, const QString& OutName, TColor Background, int Speed,
             bool Named) {
    TGIFImage image;
    // A file that cannot be loaded gives status 1 before any folder is made.
    if (!LoadGif(image, ReadInputFile(Path)))
        return 1;
    // Only now that there is something to write into it.
    if (QFileInfo(OutName).exists() && !QFileInfo(OutName).isDir()) {
        ReportError(OutName, "is not a folder");
        return 1;
    }
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(OutName)) {
        ReportError(OutName, "cannot create the folder");
        return 1;
    }

    const QDir outDir(OutName);
    std::vector<TShownFrame> shown;
    bool writeFailed = false;
    try {
        PlayOnePass(
            image, Background, Speed, 0, [&](const QImage& Picture, int Index, int64_t Wait) {
                // Numbered by frames written so far, padded to four digits: the third painted
                // frame is frame-0002.png whatever its index in the file.
                const QString name = QString("frame-%1.png").arg(shown.size(), 4, 10, QChar('0'));
                if (!WritePngFile(outDir.filePath(name), Picture)) {
                    writeFailed = true;
                    // writeFailed carries the failure out of the callback; returning false ends
                    // the pass there.
                    return false;
                }
                shown.push_back({Index, Wait});
                return true;
            });
    } catch (const Exception& error) {
        ReportError(DisplayName(Path), QString::fromStdString(error.Message()));
        return 1;
    }
    // No JSON is printed when a frame could not be written.
    if (writeFailed)
        return 1;
    const QString json = Named ? NamedFramesJson(DisplayName(Path), shown) : FramesJson(shown);
    return WriteStandardOutput(json.toUtf8()) ? 0 : 1;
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
    line.AddFiles("FILE", "The GIF to play ('-': standard input).");
    line.AddFile("OUTDIR", "The folder for the frames, created when missing.");
    if (const std::optional<int> status = line.Parse(Arguments))
        return *status;

    // The option's default is ffffff, so without --background this always parses.
    const std::optional<TColor> background = ParseColorOption(line.Parser().value("background"));
    if (!background)
        return line.UsageError("--background takes six hex digits RRGGBB, not '" +
                               line.Parser().value("background") + "'");
    bool ok = false;
    const int speed = line.Parser().value("speed").toInt(&ok);
    // toInt sets ok false for text that is not a whole number, such as "1.5" or "fast".
    if (!ok || speed < 1 || speed > 1000)
        return line.UsageError("--speed takes a percentage from 1 to 1000, not '" +
                               line.Parser().value("speed") + "'");
    // OUTDIR was added last, so it is the last file; RepeatedFiles leaves it out.
    const QString outName = line.Files().back();
    if (outName == "-")
        return line.UsageError("OUTDIR must be a folder; frames cannot go to standard output");

    const QStringList files = line.RepeatedFiles();
    if (files.size() == 1)
        return PlayFile(files.front(), outName, *background, speed, false);

    // Several files: each one's frames go to a folder of OUTDIR named after the file.
    QStringList folderNames;
    for (const QString& file : files) {
        if (file == "-")
            return line.UsageError("with several FILEs, standard input ('-') has no name for "
                                   "its folder");
        // Folder names come from the file names alone: dir1/a.gif and dir2/a.gif would both use
        // a.gif, so that is refused before any file is played.
        const QString name = QFileInfo(file).fileName();
        if (folderNames.contains(name))
            return line.UsageError("two FILEs named '" + name + "' would share one folder");
        folderNames.append(name);
    }
    // Each worker makes its own QDir: Qt's const calls on a shared one may fill its caches.
    return RunForEachFile(files, [&](const QString& Path) {
        return PlayFile(Path, QDir(outName).filePath(QFileInfo(Path).fileName()), *background,
                        speed, true);
    });
}
