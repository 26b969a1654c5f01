/*
 * Implements the window's saves on top of the GIF library and Qt. Small helpers move a TGIFImage
 * to and from byte arrays through memory streams. A palette check decides whether a still GIF
 * needs colour reduction. Every file is written through WriteFile and the atomic writer.
 * ExportFrames plays the animation once and writes each painted frame as it arrives, then
 * frames.json; on an error or a cancel it removes the PNGs it wrote.
 */
#include "viewer/picture_saves.h"

#include <memory>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>

#include "gif/animation_timing.h"
#include "gif/color/reduce_colors.h"
#include "gif/frame_player.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace {

QByteArray Written(TGIFImage& Image) {
    TMemoryStream written;
    Image.SaveToStream(written);
    const std::vector<uint8_t>& bytes = written.Bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

void LoadGif(TGIFImage& Image, const QByteArray& Bytes) {
    TConstMemoryStream stream(Bytes.constData(), Bytes.size());
    Image.LoadFromStream(stream);
}

// Counts distinct colours with alpha masked off and stops at the 257th one. A 300-colour picture
// returns false without scanning the rest. Rows are read as QRgb, so Picture must use a 32-bit
// format.
bool FitsInPalette(const QImage& Picture) {
    QSet<QRgb> colours;
    for (int y = 0; y < Picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(Picture.constScanLine(y));
        for (int x = 0; x < Picture.width(); ++x) {
            colours.insert(row[x] & RGB_MASK);
            if (colours.size() > 256)
                return false;
        }
    }
    return true;
}

std::optional<TFileWriteError> WriteFile(const QString& Path, const QByteArray& Bytes) {
    // A symbolic link to nothing is refused: a save never makes a file where a link points
    // that the user did not choose.
    TAtomicWriteOptions options;
    options.SymbolicLinks = TSymbolicLinkPolicy::FollowToExistingFile;
    return WriteFileAtomically(Path, QByteArrayView(Bytes), options);
}

// Builds the JSON by hand. For example, {{0,100},{2,50}} gives "[", then a line {"index": 0,
// "wait": 100}, then {"index": 2, "wait": 50} on the next line, then "]"; an empty list gives "[]"
// and a newline.
QString FramesJson(const std::vector<std::pair<int, int64_t>>& Shown) {
    QString json = QStringLiteral("[");
    for (size_t i = 0; i < Shown.size(); ++i)
        json += QString(i ? QStringLiteral(",\n ") : QStringLiteral("\n ")) +
                QStringLiteral("{\"index\": ") + QString::number(Shown[i].first) +
                QStringLiteral(", \"wait\": ") +
                QString::number(static_cast<qint64>(Shown[i].second)) + u'}';
    json += Shown.empty() ? QStringLiteral("]\n") : QStringLiteral("\n]\n");
    return json;
}

} // namespace

QByteArray PngBytes(const QImage& Picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Both kinds of failure give an empty array, which SavePicture and ExportFrames treat as an
    // encoding error.
    if (!buffer.open(QIODevice::WriteOnly) || !Picture.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray StillGifBytes(const QImage& Picture) {
    // Alpha is dropped here, so the GIF has no transparency and FitsInPalette reads 32-bit pixels.
    // The BGR888 copy then fills a 24-bit bitmap.
    const QImage opaque = Picture.convertToFormat(QImage::Format_RGB32);
    TBitmap bitmap;
    bitmap.SetImage(opaque.convertToFormat(QImage::Format_BGR888), pf24bit, nullptr);
    TGIFImage image;
    // Without reduction every colour is kept, which works up to 256 of them.
    if (FitsInPalette(opaque)) {
        image.SetReductionMethod(redNone);
    } else {
        image.SetReductionMethod(redOctree);
        image.SetDitherKind(ditherFloydSteinberg);
        image.SetReductionBitCount(8);
    }
    // The frame list takes ownership of the frame, and the frame reference stays valid after the
    // move, so Assign still fills the appended frame.
    auto owned = std::make_unique<TGIFSubImage>(&image);
    TGIFSubImage& frame = *owned;
    image.FrameList().AppendItem(std::move(owned));
    frame.Assign(bitmap);
    image.SetWidth(bitmap.Width());
    image.SetHeight(bitmap.Height());
    return Written(image);
}

std::optional<TFileWriteError> SavePicture(const QString& Path, const QImage& Picture) {
    // The test ignores case, so "a.GIF" is saved as a GIF, while every other name, such as
    // "a.jpg", is saved as PNG bytes.
    const bool gif = Path.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive);
    const QByteArray bytes = gif ? StillGifBytes(Picture) : PngBytes(Picture);
    if (bytes.isEmpty())
        return TFileWriteError{Path, QStringLiteral("the picture cannot be encoded")};
    return WriteFile(Path, bytes);
}

QByteArray OptimisedGifBytes(const QByteArray& Original, const TGifSaveEdits& Edits) {
    TGIFImage image;
    LoadGif(image, Original);
    if (Edits.SpeedPercent)
        ScaleFrameDelays(image, *Edits.SpeedPercent);
    if (Edits.SetsLoop)
        SetLoopCount(image, Edits.LoopCount);
    // Measured against the file itself when nothing was edited (the encoders need not match the
    // one that wrote it), else against the same edits written without optimising.
    const QByteArray plain = Edits.Any() ? Written(image) : Original;
    // redNone keeps the optimiser from changing colours, and the image's own dither kind and bit
    // count are passed back unchanged.
    image.Optimize(ooAll, redNone, image.DitherKind(), image.ReductionBitCount());
    const QByteArray optimised = Written(image);
    // On a tie the unoptimised bytes are kept.
    return optimised.size() < plain.size() ? optimised : plain;
}

int ExportFrameCount(const QByteArray& Gif) {
    TGIFImage image;
    LoadGif(image, Gif);
    int count = 0;
    // Only the leading run of non-empty frames is counted; the first empty frame ends the count,
    // even if non-empty frames follow it.
    while (count < image.FrameList().ItemCount() && !image.FrameList().Frame(count).IsEmptyFrame())
        ++count;
    return count;
}

TExportResult ExportFrames(const QByteArray& Gif, const QString& Folder, TColor Background,
                           bool BrowserTiming, const TExportProgress& Progress) {
    TExportResult result;
    TGIFImage image;
    LoadGif(image, Gif);
    image.SetBrowserTiming(BrowserTiming);
    const QDir folder(Folder);
    if (!folder.exists() && !QDir().mkpath(Folder)) {
        result.Error = TFileWriteError{Folder, QStringLiteral("cannot create the folder")};
        return result;
    }
    QStringList written;
    std::vector<std::pair<int, int64_t>> shown;
    PlayOnePass(image, Background, 100, 0, [&](const QImage& Picture, int Index, int64_t Wait) {
        // Files are numbered in the order they are painted, from shown.size() before the push,
        // with four zero-padded digits: the thirteenth frame is frame-0012.png. The frame's index
        // in the file goes only into the JSON.
        const QString name = QStringLiteral("frame-%1.png").arg(shown.size(), 4, 10, QChar('0'));
        const QString path = folder.filePath(name);
        const QByteArray bytes = PngBytes(Picture);
        result.Error = bytes.isEmpty() ? TFileWriteError{path, QStringLiteral("cannot encode")}
                                       : WriteFile(path, bytes);
        if (result.Error)
            return false;
        written.push_back(path);
        shown.emplace_back(Index, Wait);
        result.Written = static_cast<int>(shown.size());
        // A null Progress never cancels the export. Returning false here stops PlayOnePass.
        result.Cancelled = Progress && !Progress(result.Written);
        return !result.Cancelled;
    });
    // frames.json is written only after a complete pass.
    if (!result.Error && !result.Cancelled) {
        const QString path = folder.filePath(QStringLiteral("frames.json"));
        result.Error = WriteFile(path, FramesJson(shown).toUtf8());
    }
    // If writing frames.json fails, the PNGs are removed as well. Written is reset to 0 on both
    // paths.
    if (result.Error || result.Cancelled) {
        for (const QString& path : written)
            QFile::remove(path);
        result.Written = 0;
    }
    return result;
}
