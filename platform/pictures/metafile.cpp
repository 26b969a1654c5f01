/*
 * Turns an enhanced metafile or a metafile into pixels and draws them scaled. DecodeFile takes the
 * size and texts from the enhanced header when there is one, or else checks for a standard
 * metafile. It then has ConvertMetafile render the bytes and keeps the pixels and the converted
 * size. Draw blends those pixels directly when the target matches their size, and otherwise goes
 * through cache_, a scaled copy rebuilt only when the drawn size changes.
 */
#include "platform/pictures/metafile.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/pictures/metafile_converter.h"
#include "platform/pictures/metafile_header.h"

namespace {

// An enhanced metafile's frame is in hundredths of a millimetre; it is shown at 96 pixels per
// inch, the resolution the metafile helper also uses for metafiles.
constexpr int ScreenPixelsPerInch = 96;
constexpr int HundredthMillimetresPerInch = 2540;

// Converts hundredths of a millimetre to pixels at 96 per inch, rounded: 2540 gives 96, and 1000
// gives 37.8, so 38.
int FrameToPixels(int Hundredths) {
    return static_cast<int>(std::lround(static_cast<double>(Hundredths) * ScreenPixelsPerInch /
                                        HundredthMillimetresPerInch));
}

[[noreturn]] void InvalidMetafile() {
    throw EInvalidGraphic("Metafile is not valid");
}

void CheckSize(int Width, int Height) {
    // The product is taken in 64 bits so that two large sides cannot overflow int.
    if (Width <= 0 || Height <= 0)
        InvalidMetafile();
    if (int64_t{Width} * Height > MetafilePixelLimit)
        throw EInvalidGraphic("Metafile exceeds the pixel limit");
}

} // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::SetWidth(int Value) {
    // Non-positive and unchanged values are ignored, so Changed is called only for a real change.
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
    // The scale keeps the area within the limit and keeps the proportions: a target four times the
    // limit gives 0.5, halving each side.
    if (area > static_cast<double>(MetafilePixelLimit))
        scale = std::sqrt(static_cast<double>(MetafilePixelLimit) / area);
    const QSize size(std::max(1, static_cast<int>(Rect.Width() * scale)),
                     std::max(1, static_cast<int>(Rect.Height() * scale)));
    if (size == image_.size()) {
        Canvas.BlendImage(Rect, image_, {0, 0, image_.width(), image_.height()});
        return;
    }
    // Rescales only when the size differs from the last one drawn; repeated draws at one size
    // reuse cache_.
    if (cache_.size() != size) {
        QImage scaled = image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull())
            throw EOutOfResources("Out of system resources");
        cache_ = std::move(scaled);
    }
    Canvas.BlendImage(Rect, cache_, {0, 0, cache_.width(), cache_.height()});
}

void TMetafile::CheckFileSize(int64_t Size) const {
    if (Size <= 0 || Size > MetafileInputLimit)
        InvalidMetafile();
}

void TMetafile::DecodeFile(const std::vector<uint8_t>& Bytes) {
    // Results stay in locals until conversion and both checks pass, so a failing file leaves the
    // previous picture intact.
    bool enhanced = true;
    int width = 0;
    int height = 0;
    std::string createdBy;
    std::string description;
    if (const auto header = ReadEnhancedHeader(Bytes)) {
        width = FrameToPixels(header->FrameWidth);
        height = FrameToPixels(header->FrameHeight);
        // A frame that rounds to no pixels falls back to the header's bounds.
        if (width <= 0 || height <= 0) {
            width = header->BoundsWidth;
            height = header->BoundsHeight;
        }
        CheckSize(width, height);
        createdBy = header->CreatedBy;
        description = header->Description;
    } else if (LooksLikeStandardMetafile(Bytes)) {
        enhanced = false;
    } else {
        InvalidMetafile();
    }

    TMetafileConversion converted = ConvertMetafile(Bytes, enhanced, width, height);
    CheckSize(converted.Width, converted.Height);

    image_ = std::move(converted.Pixels);
    enhanced_ = enhanced;
    width_ = converted.Width;
    height_ = converted.Height;
    createdBy_ = std::move(createdBy);
    description_ = std::move(description);
    // The old cache_ holds scaled pixels of the previous picture, so it is cleared.
    cache_ = QImage();
}

bool TMetafile::CopyDecodedFrom(const TRawBytesGraphic& Source) {
    const auto* source = dynamic_cast<const TMetafile*>(&Source);
    if (!source)
        return false;
    image_ = source->image_;
    enhanced_ = source->enhanced_;
    width_ = source->width_;
    height_ = source->height_;
    createdBy_ = source->createdBy_;
    description_ = source->description_;
    cache_ = QImage();
    return true;
}

std::unique_ptr<TGraphic> TMetafile::NewOfSameKind() const {
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetEnhanced(enhanced_);
    return metafile;
}
