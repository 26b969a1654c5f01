#include "viewer/picture_control.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "gif/gif_image.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

TPictureControl::TPictureControl(QWidget* Parent) : QWidget(Parent) {
    // Every paint covers what it exposes: nothing behind the control needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    picture_->OnChange = [this](TObject*) { PictureChanged(); };
}

TPictureControl::~TPictureControl() {
    picture_->OnChange = nullptr;
    ownPicture_.OnChange = nullptr;
    ownPicture_.OnProgress = nullptr;
    // Frees the graphic here, while this control still exists for its painters' last requests.
    ownPicture_.SetGraphic(nullptr);
}

void TPictureControl::SetPicture(TPicture* Picture) {
    TPicture* shown = Picture != nullptr ? Picture : &ownPicture_;
    if (shown == picture_)
        return;
    picture_->OnChange = nullptr;
    picture_ = shown;
    picture_->OnChange = [this](TObject*) { PictureChanged(); };
    PictureChanged();
}

void TPictureControl::SetAutoSize(bool Value) {
    autoSize_ = Value;
    ApplyAutoSize();
}

void TPictureControl::SetCenter(bool Value) {
    center_ = Value;
    update();
}

void TPictureControl::SetStretch(bool Value) {
    stretch_ = Value;
    update();
}

void TPictureControl::SetBackColor(TColor Color) {
    backColor_ = Color;
    update();
}

void TPictureControl::SetOverlay(const QImage& Image) {
    overlay_ = Image;
    update();
}

QRect TPictureControl::PictureRect() const {
    if (stretch_)
        return rect();
    const QSize size(picture_->Width(), picture_->Height());
    if (!center_)
        return QRect(QPoint(0, 0), size);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TPictureControl::PictureChanged() {
    ApplyAutoSize();
    // A change raised while this control paints (the painter drawing its first frame) needs no
    // second paint.
    if (!painting_)
        update();
}

void TPictureControl::ApplyAutoSize() {
    if (autoSize_ && !stretch_ && picture_->Graphic() != nullptr) {
        const QSize size(picture_->Width(), picture_->Height());
        if (size != this->size() && !painting_)
            resize(size);
    }
}

bool TPictureControl::NeedsBackdrop() const {
    // An animation about to start composes its first frame on what lies behind the picture, read
    // back from the canvas it is drawn on: an image can be read back, the screen cannot. Once its
    // composite exists the animation draws that like any still picture.
    const auto* gif = dynamic_cast<const TGIFImage*>(picture_->Graphic());
    return gif != nullptr && gif->FrameList().ItemCount() > 1 && (gif->DrawFlags() & dfAnimate) &&
           gif->CompositeBitmap() == nullptr;
}

void TPictureControl::paintEvent(QPaintEvent* Event) {
    // Only the exposed part is painted, straight onto the control: a picture larger than the
    // view is mostly hidden by the scroll box.
    QPainter painter(this);
    // Also tells the picture which part is drawn (TCanvas::ClipRect).
    painter.setClipRect(Event->rect());
    painter.fillRect(Event->rect(), QColor::fromRgb(ColorToQRgb(backColor_)));
    const QRect target = PictureRect();
    TGraphic* graphic = picture_->Graphic();
    if (!overlay_.isNull()) {
        painter.drawImage(target, overlay_);
    } else if (graphic != nullptr && !graphic->Empty() && target.intersects(Event->rect())) {
        painting_ = true;
        if (NeedsBackdrop()) {
            QImage backdrop(target.size(), QImage::Format_RGB32);
            backdrop.fill(ColorToQRgb(backColor_));
            {
                QPainter backdropPainter(&backdrop);
                DrawGraphic(backdropPainter, *graphic, QRect(QPoint(0, 0), target.size()));
            }
            painter.drawImage(target.topLeft(), backdrop);
        } else {
            DrawGraphic(painter, *graphic, target);
        }
        painting_ = false;
        emit PicturePainted();
    }
}

void TPictureControl::DrawGraphic(QPainter& Painter, TGraphic& Graphic, const QRect& Target) {
    TCanvas canvas(Painter);
    try {
        canvas.StretchDraw({Target.left(), Target.top(), Target.right() + 1, Target.bottom() + 1},
                           Graphic);
    } catch (const Exception&) {
        // A picture that cannot draw itself shows the background.
    }
    canvas.ReleaseDisplay();
}

void TPictureControl::mouseDoubleClickEvent(QMouseEvent*) {
    emit DoubleClicked();
}
