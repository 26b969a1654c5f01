/*
 * Implements the info command. Each FILE is read with ReadInputFile, loaded from memory into a
 * TGIFImage, and described as a JSON object of header fields, loop count, comments and per-frame
 * details, with the model's warnings gathered into the same object rather than printed. A file
 * that cannot be read gives status 2; one that fails to load prints an error object and gives 1.
 * Several files go through RunForEachFile, each object then carrying the file's name.
 */
#include "tools/info_command.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include "gif/application_extension.h"
#include "gif/comment_extension.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/file_batch.h"
#include "tools/input_file.h"

namespace {

// Compares class descriptors by address, so only these exact classes match; any other extension,
// whatever its kind, is named unknownApplication.
const char* ExtensionKind(const TGIFExtension& Extension) {
    const TGIFExtensionClass* kind = &Extension.ExtensionClass();
    if (kind == &TGIFGraphicControlExtension::Class)
        return "graphicControl";
    if (kind == &TGIFCommentExtension::Class)
        return "comment";
    if (kind == &TGIFTextExtension::Class)
        return "plainText";
    if (kind == &TGIFAppExtNSLoop::Class)
        return "loop";
    return "unknownApplication";
}

QString RevisionText(TGIFRevision Revision) {
    switch (Revision) {
    case rev87a:
        return "87a";
    case rev89a:
        return "89a";
    case revNone:
        break;
    }
    // revNone and any value outside the enum both give "none".
    return "none";
}

// Today's writers put UTF-8 in comments; older files hold Latin-1, which any byte sequence is.
QString CommentText(const std::string& Bytes) {
    const QByteArrayView bytes(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    // A leading byte-order mark is dropped. Bytes that are not valid UTF-8 set hasError: a lone
    // 0xE9 byte falls back to Latin-1 and reads as é.
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QJsonObject DescribeFrame(const TGIFSubImage& Frame, bool WithPixels) {
    QJsonObject frame;
    frame["left"] = Frame.Left();
    frame["top"] = Frame.Top();
    frame["width"] = Frame.Width();
    frame["height"] = Frame.Height();
    frame["interlaced"] = Frame.InterlaceFlag();
    frame["localColors"] = Frame.LocalTable().EntryCount();
    frame["empty"] = Frame.IsEmptyFrame();

    QJsonArray extensions;
    for (int i = 0; i < Frame.FrameExtensions().ItemCount(); ++i)
        extensions.append(ExtensionKind(Frame.FrameExtensions().Extension(i)));
    frame["extensions"] = extensions;

    const TGIFGraphicControlExtension* control = Frame.ControlBlock();
    // delay and disposal are JSON null when the frame has no graphic control block.
    frame["delay"] = control ? QJsonValue(control->FrameDelay()) : QJsonValue();
    frame["disposal"] = control ? QJsonValue(control->DisposalMode()) : QJsonValue();
    frame["hasTransparency"] = Frame.HasTransparency();
    // The index is given only when there is both a control block and transparency; else null.
    frame["transparentIndex"] =
        control && Frame.HasTransparency() ? QJsonValue(control->TransparentEntry()) : QJsonValue();
    if (WithPixels) {
        const uint8_t* pixels = Frame.PixelData();
        // The hash covers the frame's raw colour indices; a frame without pixel data gets null.
        frame["pixelsSha256"] =
            pixels ? QJsonValue(QString::fromLatin1(
                         QCryptographicHash::hash(
                             QByteArrayView(pixels, static_cast<qsizetype>(Frame.PixelDataSize())),
                             QCryptographicHash::Sha256)
                             .toHex()))
                   : QJsonValue();
    }
    return frame;
}

QJsonObject DescribeImage(const TGIFImage& Image, bool WithPixels) {
    const TGIFHeader& header = Image.FileHeader();
    QJsonObject info;
    info["width"] = Image.Width();
    info["height"] = Image.Height();
    info["revision"] = RevisionText(Image.Revision());
    info["globalColors"] = header.GlobalTable().EntryCount();
    info["globalBits"] = header.GlobalTableBits();
    info["backgroundIndex"] = header.ScreenRecord().BackgroundIndex;
    info["aspectRatio"] = header.ScreenRecord().AspectRatio;

    QJsonValue loopCount;
    QJsonArray comments;
    QJsonArray frames;
    for (int i = 0; i < Image.FrameList().ItemCount(); ++i) {
        const TGIFSubImage& frame = Image.FrameList().Frame(i);
        for (int e = 0; e < frame.FrameExtensions().ItemCount(); ++e) {
            const TGIFExtension& extension = frame.FrameExtensions().Extension(e);
            // Only the first loop extension found, over all frames, sets loopCount; with none it
            // stays null.
            if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extension);
                loop && loopCount.isNull())
                loopCount = loop->LoopCount();
            if (const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&extension)) {
                QJsonArray lines;
                // Each comment extension becomes an array of its lines, so comments is an array of
                // arrays.
                for (const std::string& line : comment->CommentLines())
                    lines.append(CommentText(line));
                comments.append(lines);
            }
        }
        frames.append(DescribeFrame(frame, WithPixels));
    }
    info["loopCount"] = loopCount;
    info["comments"] = comments;
    info["frames"] = frames;
    return info;
}

bool PrintJson(const QJsonObject& Object) {
    return WriteStandardOutput(QJsonDocument(Object).toJson(QJsonDocument::Indented));
}

// What info prints for the file at Path, with its name as "file" when Named; returns the exit
// status for it.
int DescribeFile(const QString& Path, bool WithPixels, bool Named) {
    // An input that cannot be read is reported on standard error with status 2, unlike a load
    // failure, which is reported as JSON with 1.
    const TInputFile input = ReadInputFile(Path);
    if (!input.Error.isEmpty()) {
        ReportError(input.Name, input.Error);
        return 2;
    }

    // The warnings are part of the JSON here, not on standard error.
    TGIFImage image;
    QJsonArray warnings;
    // warnings is taken by reference and outlives the load, so every warning raised during
    // LoadFromStream lands in the JSON.
    image.OnModelWarning = [&warnings](TObject*, TGIFReportLevel, const std::string& Message) {
        warnings.append(QString::fromStdString(Message));
    };
    QString failure;
    // Empty input is not handed to the loader and counts as a load failure.
    if (input.Empty()) {
        failure = "The file is empty";
    } else {
        try {
            TConstMemoryStream stream(input.Bytes.constData(), input.Bytes.size());
            image.LoadFromStream(stream);
        } catch (const Exception& error) {
            failure = QString::fromStdString(error.Message());
        }
    }
    if (!failure.isEmpty()) {
        QJsonObject report;
        report["error"] = failure;
        report["warnings"] = warnings;
        // framesRead counts the frames loaded before the failure.
        report["framesRead"] = image.FrameList().ItemCount();
        if (Named)
            report["file"] = input.Name;
        // The error report's print result is not checked: the status is 1 either way.
        PrintJson(report);
        return 1;
    }
    QJsonObject info = DescribeImage(image, WithPixels);
    info["warnings"] = warnings;
    if (Named)
        info["file"] = input.Name;
    return PrintJson(info) ? 0 : 1;
}

} // namespace

int RunInfoCommand(const QStringList& Arguments) {
    TCommandLine line("info", "FILE", "Prints what the GIF library reads from FILE as JSON.");
    line.Parser().addOption(
        {"pixels", "Add each frame's pixelsSha256, the SHA-256 of its colour indices."});
    line.AddFiles("FILE", "The GIF to read ('-': standard input).");
    if (const std::optional<int> status = line.Parse(Arguments))
        return *status;
    const bool withPixels = line.Parser().isSet("pixels");
    const QStringList files = line.RepeatedFiles();
    // Standard input can be consumed only once, so "-" may appear at most once.
    if (files.count("-") > 1)
        return line.UsageError("standard input ('-') can be read only once");
    // A single file is described without a "file" key.
    if (files.size() == 1)
        return DescribeFile(files.front(), withPixels, false);
    // withPixels is copied into the lambda, so each worker reads its own value.
    return RunForEachFile(
        files, [withPixels](const QString& Path) { return DescribeFile(Path, withPixels, true); });
}
