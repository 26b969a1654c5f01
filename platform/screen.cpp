/*
 * Reports the primary screen's bits per pixel, falling back to 24 whenever no usable depth can be
 * read.
 */
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

int ScreenBitsPerPixel() {
    // Only a GUI application has screens to ask, so a console application gets 24.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 24;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->depth() <= 0)
        return 24;
    return screen->depth();
}
