#include "viewer/picture_control.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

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

void TPictureControl::SetZoom(double Value) {
    if (Value <= 0 || Value == zoom_)
        return;
    zoom_ = Value;
    ApplyAutoSize();
    update();
}

QSize TPictureControl::ZoomedSize() const {
    const double scale = zoom_ / devicePixelRatioF();
    return QSize(qCeil(picture_->Width() * scale - 1e-6), qCeil(picture_->Height() * scale - 1e-6));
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
    const QSize size = ZoomedSize();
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
        const QSize size = ZoomedSize();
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

QRect TPictureControl::DeviceTarget() const {
    const qreal ratio = devicePixelRatioF();
    if (stretch_ || ratio == 1)
        return QRect(PictureRect().topLeft() * ratio, PictureRect().size() * ratio);
    const QSize size(qRound(picture_->Width() * zoom_), qRound(picture_->Height() * zoom_));
    return QRect(PictureRect().topLeft() * ratio, size);
}

void TPictureControl::paintEvent(QPaintEvent* Event) {
    // Only the exposed part is painted, straight onto the control: a picture larger than the
    // view is mostly hidden by the scroll box, and a zoomed picture is scaled only where exposed.
    QPainter painter(this);
    // Drawn in device pixels, so that a picture at its size is not doubled on a scaled screen.
    const qreal ratio = devicePixelRatioF();
    QRect exposed = Event->rect();
    if (ratio != 1) {
        painter.scale(1 / ratio, 1 / ratio);
        exposed = QRect(exposed.topLeft() * ratio, exposed.size() * ratio);
    }
    // Also tells the picture which part is drawn (TCanvas::ClipRect).
    painter.setClipRect(exposed);
    painter.fillRect(exposed, QColor::fromRgb(ColorToQRgb(backColor_)));
    const QRect target = DeviceTarget();
    const QSize natural(picture_->Width(), picture_->Height());
    // Shown smaller than it is, the picture is averaged; enlarged, its pixels stay squares.
    const bool smooth = target.width() < natural.width() || target.height() < natural.height();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    TGraphic* graphic = picture_->Graphic();
    if (!overlay_.isNull()) {
        painter.drawImage(target, overlay_);
    } else if (graphic != nullptr && !graphic->Empty() && target.intersects(exposed)) {
        painting_ = true;
        if (NeedsBackdrop()) {
            // Composed at the picture's own size: the background is one colour, so nothing is
            // lost, and a large zoom does not make a huge backdrop.
            QImage backdrop(natural.isEmpty() ? target.size() : natural, QImage::Format_RGB32);
            backdrop.fill(ColorToQRgb(backColor_));
            {
                QPainter backdropPainter(&backdrop);
                DrawGraphic(backdropPainter, *graphic, backdrop.rect(), false);
            }
            painter.drawImage(target, backdrop);
        } else {
            DrawGraphic(painter, *graphic, target, smooth);
        }
        painting_ = false;
        emit PicturePainted();
    }
}

void TPictureControl::DrawGraphic(QPainter& Painter, TGraphic& Graphic, const QRect& Target,
                                  bool Smooth) {
    TCanvas canvas(Painter);
    canvas.SetSmoothStretch(Smooth);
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
