/*
 * Sets the application's window icon only after the watched window first gets a paint event, then
 * deletes itself.
 */
#include "viewer/window_icon.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>

TWindowIconAfterFirstPaint::TWindowIconAfterFirstPaint(QWidget* Window, const QString& Resource)
    : QObject(Window), resource_(Resource) {
    Window->installEventFilter(this);
}

bool TWindowIconAfterFirstPaint::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Paint) {
        Watched->removeEventFilter(this);
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] {
            QApplication::setWindowIcon(QIcon(resource_));
            deleteLater();
        });
    }
    return false;
}
