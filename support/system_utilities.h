// The system the program runs on and the application itself: folders, work area, environment,
// registered owner, title, keyboard state and the warning beep.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// The folder of the system's programs and the system's root folder ("/usr/bin", "/usr").
QString SystemFolder();
QString WindowsFolder();
// The desktop's work area (the primary screen without panels and docks).
QRect GetWorkArea();
// Every environment string as NAME=VALUE.
QStringList GetEnvironmentList();
// The value of PATH.
QString GetPathVariable();
// False: this is not a system of that family.
bool IsWinNT();

struct TRegisteredOwner {
    QString Owner;        // the user's full name from the password database
    QString Organization; // ORGANIZATION from the environment
    bool Success = false; // false when the user has no entry in the password database
};
TRegisteredOwner GetRegisteredOwner();

// The application title ("Pelo"): the display name, else the application name.
QString ApplicationTitle();
// Shift is held down right now.
bool IsShiftDown();
// The warning beep.
void MessageBeep();
