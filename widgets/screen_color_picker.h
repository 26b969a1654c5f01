// TScreenColorPicker: the colour of a pixel anywhere on the screen.
//
// On X11 (and any platform that lets a program read the screen) the pixel is grabbed at once. On
// Wayland a program cannot read the screen: the desktop's colour-picker portal asks the user to
// pick a pixel and answers later. Either way the answer arrives as ColorPicked; when nothing can
// answer, the picker gives a warning beep and emits PickFailed.
#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariantMap>
#include <optional>

class TScreenColorPicker : public QObject {
    Q_OBJECT
public:
    explicit TScreenColorPicker(QObject* Parent = nullptr);

    // Asks for the colour at Global (screen coordinates; the portal lets the user choose the
    // pixel instead). Answers through ColorPicked or PickFailed, at once or, through the portal,
    // from the event loop.
    void Pick(const QPoint& Global);
    // A portal request is waiting for its answer.
    bool Pending() const { return !requestPath_.isEmpty(); }

    // The pixel at Global read from the screen, or nothing when the screen cannot be read there.
    static std::optional<QColor> GrabPixel(const QPoint& Global);
    // The screen cannot be read by programs (a Wayland session): only the portal can answer.
    static bool ScreenIsPrivate();

signals:
    void ColorPicked(const QColor& Color);
    void PickFailed();

private slots:
    void PortalResponse(uint Response, const QVariantMap& Results);

private:
    bool AskPortal();
    void Fail();

    QString requestPath_;
};
