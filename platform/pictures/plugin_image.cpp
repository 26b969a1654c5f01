/*
 * Decodes a whole still picture through Qt's image reader, for the one format named at
 * construction, into a single pixel format to draw from, and draws it blended onto a canvas.
 * DecodeFile caps a drawing's render size, checks the pixel limit before and after reading, and
 * replaces the held picture only once every check has passed.
 */
#include "platform/pictures/plugin_image.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QImageReader>

#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace {

bool IsDrawing(const std::string& Format) {
    return Format == "svg" || Format == "svgz";
}

// The size a drawing is rendered at: its own, within the render limit.
QSize DrawingSize(QSize Declared) {
    if (!Declared.isValid() || Declared.isEmpty())
        return {PluginImageDefaultDrawingSize, PluginImageDefaultDrawingSize};
    const int64_t pixels = int64_t{Declared.width()} * Declared.height();
    if (pixels <= PluginImageRenderPixelLimit)
        return Declared;
    // Both sides shrink by the square root of the excess so the proportions stay: 8192 x 8192
    // declares 2^26 pixels against the 2^24 limit, the scale is sqrt(1/4) = 0.5, and it renders at
    // 4096 x 4096; each side stays at least 1.
    const double scale =
        std::sqrt(static_cast<double>(PluginImageRenderPixelLimit) / static_cast<double>(pixels));
    return {std::max(1, static_cast<int>(Declared.width() * scale)),
            std::max(1, static_cast<int>(Declared.height() * scale))};
}

[[noreturn]] void InvalidPicture() {
    throw EInvalidGraphic("Image is not valid");
}

} // namespace

TPluginImage::TPluginImage(std::string Format) : format_(std::move(Format)) {}
TPluginImage::~TPluginImage() = default;

bool TPluginImage::FormatAvailable(const std::string& Format) {
    return QImageReader::supportedImageFormats().contains(QByteArray::fromStdString(Format));
}

void TPluginImage::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (image_.isNull())
        return;
    Canvas.BlendImage(Rect, image_, {0, 0, image_.width(), image_.height()});
}

void TPluginImage::DecodeFile(const std::vector<uint8_t>& Bytes) {
    if (Bytes.empty())
        InvalidPicture();
    // The array wraps Bytes without copying it, so it and the buffer and reader over it live only
    // within this call.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes.data()),
                                               static_cast<qsizetype>(Bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QByteArray::fromStdString(format_));
    // The registry chose the format from the content or the name; another plugin's guess must
    // not turn a broken file of this format into a picture of another.
    reader.setDecideFormatFromContent(false);
    // A declared size lets a raster picture be refused before its pixels are allocated; one the
    // reader cannot tell in advance is caught by the check after reading.
    const QSize declared = reader.size();
    const bool drawing = IsDrawing(format_);
    if (drawing)
        reader.setScaledSize(DrawingSize(declared));
    else if (declared.isValid() &&
             int64_t{declared.width()} * declared.height() > PluginImagePixelLimit)
        throw EInvalidGraphic("Image exceeds the pixel limit");
    QImage image = reader.read();
    if (image.isNull())
        InvalidPicture();
    if (int64_t{image.width()} * image.height() > PluginImagePixelLimit)
        throw EInvalidGraphic("Image exceeds the pixel limit");
    // Depth stays none for a drawing, and for a Targa file too short to hold the header byte read
    // below.
    std::optional<int> depth;
    // Qt widens every Targa picture to 32 bits; the file's header says what it holds.
    if (format_ == "tga" && Bytes.size() > 16)
        depth = Bytes[16];
    else if (!drawing)
        depth = image.bitPlaneCount();
    // One pixel format to draw from, whatever the file held.
    if (image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    // A conversion that fails leaves a null image, refused like an undecodable file.
    if (image.isNull())
        InvalidPicture();
    // The held picture changes only here, so any throw above leaves the previous picture and depth
    // in place.
    image_ = std::move(image);
    depth_ = depth;
}

bool TPluginImage::CopyDecodedFrom(const TRawBytesGraphic& Source) {
    // Only another TPluginImage qualifies; false sends Assign to TGraphic. The format name is
    // copied too, so this picture takes the source's format.
    const auto* source = dynamic_cast<const TPluginImage*>(&Source);
    if (!source)
        return false;
    format_ = source->format_;
    image_ = source->image_;
    depth_ = source->depth_;
    return true;
}

std::unique_ptr<TGraphic> TPluginImage::NewOfSameKind() const {
    return std::make_unique<TPluginImage>(format_);
}
