#include "viewer/picture_control.h"

#include <QImage>
#include <QPainter>

#include "platform/canvas.h"
#include "platform/exceptions.h"

TPictureControl::TPictureControl(QWidget* Parent) : QWidget(Parent) {
    picture_.OnChange = [this](TObject*) { PictureChanged(); };
}

TPictureControl::~TPictureControl() {
    picture_.OnChange = nullptr;
    picture_.OnProgress = nullptr;
    // Frees the graphic here, while this control still exists for its painters' last requests.
    picture_.SetGraphic(nullptr);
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
    const QSize size(picture_.Width(), picture_.Height());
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
    if (autoSize_ && !stretch_ && picture_.Graphic() != nullptr) {
        const QSize size(picture_.Width(), picture_.Height());
        if (size != this->size() && !painting_)
            resize(size);
    }
}

void TPictureControl::paintEvent(QPaintEvent*) {
    // Drawn into an image first: the animation's composite starts from what lies behind the
    // picture, which can be read back from an image but not from the screen.
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(ColorToQRgb(backColor_));
    TGraphic* graphic = picture_.Graphic();
    if (!overlay_.isNull()) {
        QPainter bufferPainter(&buffer);
        bufferPainter.drawImage(PictureRect(), overlay_);
    } else if (graphic != nullptr && !graphic->Empty()) {
        const QRect target = PictureRect();
        QPainter bufferPainter(&buffer);
        TCanvas canvas(bufferPainter);
        painting_ = true;
        try {
            canvas.StretchDraw(
                {target.left(), target.top(), target.right() + 1, target.bottom() + 1}, *graphic);
        } catch (const Exception&) {
            // A picture that cannot draw itself shows the background.
        }
        painting_ = false;
        canvas.ReleaseDisplay();
    }
    QPainter painter(this);
    painter.drawImage(0, 0, buffer);
}

void TPictureControl::mouseDoubleClickEvent(QMouseEvent*) {
    emit DoubleClicked();
}
