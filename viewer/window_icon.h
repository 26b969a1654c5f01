// The program's icon, given to the application once its main window has first been painted:
// rendered at every size the window system asks for, it would otherwise delay the first picture
// by several milliseconds, and nothing shows it before the window is on screen.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class TWindowIconAfterFirstPaint : public QObject {
public:
    // Watches Window (and is owned by it) until its first paint, then sets Resource as the
    // application's window icon.
    TWindowIconAfterFirstPaint(QWidget* Window, const QString& Resource);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QString resource_;
};
