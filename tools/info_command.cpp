#include "tools/info_command.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include "gif/application_extension.h"
#include "gif/comment_extension.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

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
    return "none";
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
    frame["delay"] = control ? QJsonValue(control->FrameDelay()) : QJsonValue();
    frame["disposal"] = control ? QJsonValue(control->DisposalMode()) : QJsonValue();
    frame["hasTransparency"] = Frame.HasTransparency();
    frame["transparentIndex"] =
        control && Frame.HasTransparency() ? QJsonValue(control->TransparentEntry()) : QJsonValue();
    if (WithPixels) {
        const uint8_t* pixels = Frame.PixelData();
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
            if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extension);
                loop && loopCount.isNull())
                loopCount = loop->LoopCount();
            if (const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&extension)) {
                QJsonArray lines;
                for (const std::string& line : comment->CommentLines())
                    lines.append(
                        QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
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

void PrintJson(const QJsonObject& Object) {
    QTextStream(stdout) << QJsonDocument(Object).toJson(QJsonDocument::Indented);
}

} // namespace

int RunInfoCommand(const QStringList& Arguments) {
    bool withPixels = false;
    QString fileName;
    for (const QString& argument : Arguments) {
        if (argument == "--pixels")
            withPixels = true;
        else if (fileName.isEmpty())
            fileName = argument;
        else
            fileName.clear();
    }
    if (fileName.isEmpty()) {
        QTextStream(stderr) << "usage: pelo-gif info [--pixels] FILE\n";
        return 2;
    }

    std::unique_ptr<TFileStream> stream;
    try {
        stream = std::make_unique<TFileStream>(fileName.toStdString(), fmOpenRead);
    } catch (const Exception& error) {
        QTextStream(stderr) << QString::fromStdString(error.Message()) << "\n";
        return 2;
    }

    TGIFImage image;
    QJsonArray warnings;
    image.OnModelWarning = [&warnings](TObject*, TGIFReportLevel, const std::string& Message) {
        warnings.append(QString::fromStdString(Message));
    };
    try {
        image.LoadFromStream(*stream);
    } catch (const Exception& error) {
        QJsonObject failure;
        failure["error"] = QString::fromStdString(error.Message());
        failure["warnings"] = warnings;
        failure["framesRead"] = image.FrameList().ItemCount();
        PrintJson(failure);
        return 1;
    }
    QJsonObject info = DescribeImage(image, withPixels);
    info["warnings"] = warnings;
    PrintJson(info);
    return 0;
}
