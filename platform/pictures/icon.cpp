#include "platform/pictures/icon.h"

#include <QBuffer>
#include <QImageReader>

#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace {

// An icon entry is at most 256 pixels square, but an entry holding a PNG may declare more; this
// bounds what a hostile file can make the reader allocate.
constexpr int64_t IconPixelLimit = int64_t{1} << 24;

[[noreturn]] void InvalidIcon() {
    throw EInvalidGraphic("Icon image is not valid");
}

QImage ReadFirstImage(const std::vector<uint8_t>& Data) {
    // The directory: reserved 0, type 1 (icon), at least one entry. Qt's reader also takes
    // cursors and other types; an icon picture is only an icon.
    if (Data.size() < 6 || Data[0] != 0 || Data[1] != 0 || Data[2] != 1 || Data[3] != 0 ||
        (Data[4] == 0 && Data[5] == 0))
        InvalidIcon();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data.data()),
                                               static_cast<qsizetype>(Data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (size.isValid() && int64_t{size.width()} * size.height() > IconPixelLimit)
        InvalidIcon();
    QImage image = reader.read();
    if (image.isNull() || int64_t{image.width()} * image.height() > IconPixelLimit)
        InvalidIcon();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

void TIcon::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (image_.isNull())
        return;
    Canvas.BlendImage(Rect, image_, {0, 0, image_.width(), image_.height()});
}

void TIcon::DecodeFile(const std::vector<uint8_t>& Bytes) {
    image_ = ReadFirstImage(Bytes);
}

bool TIcon::CopyDecodedFrom(const TRawBytesGraphic& Source) {
    const auto* source = dynamic_cast<const TIcon*>(&Source);
    if (!source)
        return false;
    image_ = source->image_;
    return true;
}

std::unique_ptr<TGraphic> TIcon::NewOfSameKind() const {
    return std::make_unique<TIcon>();
}
