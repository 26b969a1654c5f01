/*
 * Keeps the plugin base for stills and, for an animation, a TWebPAnimation plus shown_, a bitmap
 * of the canvas at the frame composed last. DecodeFile and CopyDecodedFrom build the animation and
 * compose its first frame. ShowFrame composes another and tells holders only when the index moved.
 * Draw and the size queries read the animation whenever one exists. TakeFrame follows every
 * composition, so shown_ matches CurrentIndex.
 */
#include "platform/pictures/webp_image.h"

#include "platform/canvas.h"
#include "platform/pictures/webp_animation.h"

TWebPImage::TWebPImage() : TPluginImage("webp") {}
TWebPImage::~TWebPImage() = default;

void TWebPImage::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (!animation_) {
        TPluginImage::Draw(Canvas, Rect);
        return;
    }
    const QImage& image = shown_.Image();
    Canvas.BlendImage(Rect, image, {0, 0, image.width(), image.height()});
}

int TWebPImage::Width() const {
    return animation_ ? animation_->Width() : TPluginImage::Width();
}

int TWebPImage::Height() const {
    return animation_ ? animation_->Height() : TPluginImage::Height();
}

bool TWebPImage::Empty() const {
    return animation_ ? false : TPluginImage::Empty();
}

bool TWebPImage::Transparent() const {
    // A canvas starts transparent, and any frame may leave part of it so.
    return animation_ ? true : TPluginImage::Transparent();
}

int TWebPImage::ShownFrame() const {
    return animation_ ? animation_->CurrentIndex() : -1;
}

void TWebPImage::ShowFrame(int Index) {
    if (!animation_)
        return;
    const int before = animation_->CurrentIndex();
    animation_->Compose(Index);
    // Compose clamps, so asking for frame 9 while frame 4 of five is shown leaves the index at 4:
    // nothing is taken or told.
    if (animation_->CurrentIndex() == before)
        return;
    TakeFrame();
    Changed(this);
}

void TWebPImage::TakeFrame() {
    // Shares the canvas's pixels: the next composition writes a canvas of its own.
    shown_.SetImage(animation_->Compose(animation_->CurrentIndex()), pf32bit, nullptr);
}

void TWebPImage::DecodeFile(const std::vector<uint8_t>& Bytes) {
    if (!TWebPAnimation::HoldsAnimation(Bytes)) {
        TPluginImage::DecodeFile(Bytes);
        animation_.reset();
        shown_.SetImage(QImage(), pf32bit, nullptr);
        return;
    }
    // Built and composed in a local first, so a constructor raising EInvalidGraphic leaves
    // animation_ and shown_ as they were.
    auto animation = std::make_unique<TWebPAnimation>(
        std::make_shared<const std::vector<uint8_t>>(Bytes), PluginImagePixelLimit);
    animation->Compose(0);
    animation_ = std::move(animation);
    TakeFrame();
}

bool TWebPImage::CopyDecodedFrom(const TRawBytesGraphic& Source) {
    const auto* source = dynamic_cast<const TWebPImage*>(&Source);
    // A failed base copy returns before anything here is reset.
    if (source == nullptr || !TPluginImage::CopyDecodedFrom(Source))
        return false;
    animation_.reset();
    shown_.SetImage(QImage(), pf32bit, nullptr);
    if (source->animation_) {
        // A copy plays on its own: it shares the file's bytes, not the position.
        animation_ =
            std::make_unique<TWebPAnimation>(source->animation_->Bytes(), PluginImagePixelLimit);
        // The copy composes its own way to the source's frame from its own kept canvases.
        animation_->Compose(source->ShownFrame());
        TakeFrame();
    }
    return true;
}

std::unique_ptr<TGraphic> TWebPImage::NewOfSameKind() const {
    return std::make_unique<TWebPImage>();
}
