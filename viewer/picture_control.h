// The picture control of the main window: shows one picture (TPicture), its own or one it is
// given, and draws it through a canvas, at its natural size or stretched, centred or at the top
// left, sizing itself to the picture when asked. An animated GIF paints itself: its painter draws
// into the image's composite bitmap on the main thread and the change repaints this control.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/color.h"
#include "platform/picture.h"

class QPainter;

class TPictureControl : public QWidget {
    Q_OBJECT
public:
    explicit TPictureControl(QWidget* Parent = nullptr);
    ~TPictureControl() override;

    TPicture& Picture() { return *picture_; }
    // Shows Picture, which stays its owner's and must outlive the showing, instead of the
    // picture shown now; null shows the control's own picture again.
    void SetPicture(TPicture* Picture);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    bool Center() const { return center_; }
    void SetCenter(bool Value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool Value);
    // Unstretched, one picture pixel covers Zoom device pixels: at 1 the picture is drawn pixel
    // for pixel on the screen, also where the screen scales every window (then the control is
    // smaller than the picture in the window's own units).
    double Zoom() const { return zoom_; }
    void SetZoom(double Value);
    // The picture's size on screen unstretched, in the window's units.
    QSize ZoomedSize() const;

    // What lies behind transparent parts of the picture.
    void SetBackColor(TColor Color);

    // An image shown in the picture's place until it is cleared (a null image): the exact picture
    // of a frame stepped to while the animation rests.
    void SetOverlay(const QImage& Image);
    const QImage& Overlay() const { return overlay_; }

    // The rectangle the picture is drawn into, in this control's coordinates.
    QRect PictureRect() const;

signals:
    void DoubleClicked();
    // A paint has put the picture (not only the background) on screen.
    void PicturePainted();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    void PictureChanged();
    void ApplyAutoSize();
    bool NeedsBackdrop() const;
    void DrawGraphic(QPainter& Painter, TGraphic& Graphic, const QRect& Target, bool Smooth);
    // PictureRect in device pixels.
    QRect DeviceTarget() const;

    TPicture ownPicture_;
    TPicture* picture_ = &ownPicture_;
    bool autoSize_ = true;
    bool center_ = true;
    bool stretch_ = false;
    double zoom_ = 1.0;
    TColor backColor_ = clWhite;
    QImage overlay_;
    bool painting_ = false;
};
