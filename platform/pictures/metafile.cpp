#include "platform/pictures/metafile.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/pictures/metafile_converter.h"
#include "platform/pictures/metafile_header.h"
#include "platform/stream.h"

namespace {

// An enhanced metafile's frame is in hundredths of a millimetre; it is shown at 96 pixels per
// inch, the resolution the metafile helper also uses for metafiles.
constexpr int ScreenPixelsPerInch = 96;
constexpr int HundredthMillimetresPerInch = 2540;

int FrameToPixels(int Hundredths) {
    return static_cast<int>(std::lround(static_cast<double>(Hundredths) * ScreenPixelsPerInch /
                                        HundredthMillimetresPerInch));
}

[[noreturn]] void Invalid() {
    throw EInvalidGraphic("Metafile is not valid");
}

void CheckSize(int Width, int Height) {
    if (Width <= 0 || Height <= 0)
        Invalid();
    if (int64_t{Width} * Height > MetafilePixelLimit)
        throw EInvalidGraphic("Metafile exceeds the pixel limit");
}

} // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::SetWidth(int Value) {
    if (Value == width_ || Value <= 0)
        return;
    width_ = Value;
    Changed(this);
}

void TMetafile::SetHeight(int Value) {
    if (Value == height_ || Value <= 0)
        return;
    height_ = Value;
    Changed(this);
}

void TMetafile::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (image_.isNull() || Rect.IsEmpty())
        return;
    // A drawing larger than the pixel limit is scaled to a reduced size and stretched.
    double scale = 1.0;
    const double area = static_cast<double>(Rect.Width()) * Rect.Height();
    if (area > static_cast<double>(MetafilePixelLimit))
        scale = std::sqrt(static_cast<double>(MetafilePixelLimit) / area);
    const QSize size(std::max(1, static_cast<int>(Rect.Width() * scale)),
                     std::max(1, static_cast<int>(Rect.Height() * scale)));
    if (size == image_.size()) {
        Canvas.BlendImage(Rect, image_, {0, 0, image_.width(), image_.height()});
        return;
    }
    if (cache_.size() != size) {
        QImage scaled = image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull())
            throw EOutOfResources("Out of system resources");
        cache_ = std::move(scaled);
    }
    Canvas.BlendImage(Rect, cache_, {0, 0, cache_.width(), cache_.height()});
}

void TMetafile::LoadFromStream(TStream& Stream) {
    const int64_t size = Stream.Size() - Stream.Position();
    if (size <= 0 || size > MetafileInputLimit)
        Invalid();
    std::vector<uint8_t> data(static_cast<size_t>(size));
    Stream.ReadBuffer(data.data(), size);

    bool enhanced = true;
    int width = 0;
    int height = 0;
    std::string createdBy;
    std::string description;
    if (const auto header = ReadEnhancedHeader(data)) {
        width = FrameToPixels(header->FrameWidth);
        height = FrameToPixels(header->FrameHeight);
        if (width <= 0 || height <= 0) {
            width = header->BoundsWidth;
            height = header->BoundsHeight;
        }
        CheckSize(width, height);
        createdBy = header->CreatedBy;
        description = header->Description;
    } else if (LooksLikeStandardMetafile(data)) {
        enhanced = false;
    } else {
        Invalid();
    }

    TMetafileConversion converted = ConvertMetafile(data, enhanced, width, height);
    CheckSize(converted.Width, converted.Height);

    data_ = std::move(data);
    image_ = std::move(converted.Pixels);
    enhanced_ = enhanced;
    width_ = converted.Width;
    height_ = converted.Height;
    createdBy_ = std::move(createdBy);
    description_ = std::move(description);
    cache_ = QImage();
    Changed(this);
}

void TMetafile::SaveToStream(TStream& Stream) {
    Stream.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMetafile::Assign(const TPersistent& Source) {
    const auto* source = dynamic_cast<const TMetafile*>(&Source);
    if (!source) {
        TGraphic::Assign(Source);
        return;
    }
    if (source == this)
        return;
    data_ = source->data_;
    image_ = source->image_;
    enhanced_ = source->enhanced_;
    width_ = source->width_;
    height_ = source->height_;
    createdBy_ = source->createdBy_;
    description_ = source->description_;
    cache_ = QImage();
    Changed(this);
}

std::unique_ptr<TGraphic> TMetafile::NewOfSameKind() const {
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetEnhanced(enhanced_);
    return metafile;
}
