/*
 * Sets the wait cursor as an application-wide override for the object's lifetime, but only when
 * some top-level window is exposed. shown_ records this, so the destructor restores only the
 * override it set.
 */
#include "support/wait_cursor.h"

#include <algorithm>

#include <QGuiApplication>
#include <QWindow>

namespace {

bool AnyWindowExposed() {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow* Window) { return Window->isExposed(); });
}

} // namespace

TWaitCursor::TWaitCursor() : shown_(AnyWindowExposed()) {
    if (shown_)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
    if (shown_)
        QGuiApplication::restoreOverrideCursor();
}
