// Finding the window of an editor that already shows a file.
#pragma once

#include <QString>

// Looks for a top-level window whose title (its first 127 characters, compared in upper case)
// contains FileName; when one is found, restores it, raises it and asks for it to be activated.
// Works on X11 through the desktop's client list; elsewhere finds nothing. True when found.
bool RaiseWindowShowing(const QString& FileName);
