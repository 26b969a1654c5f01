// TformBy: the credit window. A small tool window holding the credit animation in a one-pixel
// black frame, with a drop shadow of 7 pixels to its right and below; a click on the animation
// closes it. The animation plays one pass (it has no loop extension) when the window is made
// while the GIF defaults animate and do not loop forever, which ShowCredit arranges.
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class TCreditPicture;

class TformBy : public QDialog {
    Q_OBJECT
public:
    // The animation is read from GifPath (a file or a Qt resource path).
    explicit TformBy(QWidget* Owner,
                     const QString& GifPath = QStringLiteral(":/credit/credit.gif"));
    ~TformBy() override;

    QFrame* panelBack;
    QFrame* shapeLeft;
    QFrame* shapeTop;
    QFrame* shapeBack;
    QFrame* panelCredit;
    TCreditPicture* imageCredit;

    // The credit animation could be read (else the frame is empty).
    bool HasPicture() const;
    // Frames painted so far by the animation (its painter's frame events).
    int FramesShown() const;

    // Shows the credit window modally with Caption, its top-left corner at TopLeft (screen
    // coordinates): animation on and endless looping off in the GIF defaults while it exists,
    // both restored afterwards, also when an error ends it.
    static void ShowCredit(QWidget* Owner, const QString& Caption, const QPoint& TopLeft,
                           const QString& GifPath = QStringLiteral(":/credit/credit.gif"));
};
