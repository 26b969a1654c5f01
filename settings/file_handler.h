// Whether the desktop has an application to open a file with.
#pragma once

#include <QString>

// Asks the desktop (xdg-mime, found on PATH, run directly with no shell and a short time limit)
// which application opens files of Path's type, and of text/plain for a text type without its
// own. False when the desktop names none, or gives no answer in time. True also when the desktop
// cannot be asked (no xdg-mime): the opener's own answer then has to serve.
//
// Needed because opening a URL reports success as soon as the opener starts, before it finds
// that nothing can show the file.
bool DesktopHasApplicationFor(const QString& Path);
