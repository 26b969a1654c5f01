/*
 * Answers questions about the running system and application through POSIX calls and Qt. Every
 * function stands alone and keeps no state between calls.
 */
#include "support/system_utilities.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

// POSIX leaves the declaration of environ to the program, so it is declared here.
extern char** environ;

QString SystemFolder() {
    return QStringLiteral("/usr/bin");
}

QString WindowsFolder() {
    return QStringLiteral("/usr");
}

QRect GetWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the result is an empty QRect.
    return screen ? screen->availableGeometry() : QRect();
}

QStringList GetEnvironmentList() {
    QStringList list;
    // The array ends at a null pointer, and the entry check also covers a null environ.
    for (char** entry = environ; entry && *entry; ++entry)
        list += QString::fromLocal8Bit(*entry);
    return list;
}

QString GetPathVariable() {
    for (const QString& entry : GetEnvironmentList())
        if (entry.startsWith(QLatin1String("PATH=")))
            return entry.mid(5);
    return QString();
}

bool IsWinNT() {
    return false;
}

TRegisteredOwner GetRegisteredOwner() {
    TRegisteredOwner result;
    const struct passwd* entry = ::getpwuid(::getuid());
    if (!entry)
        return result;
    // The full name is the first comma-separated field of the comment (GECOS) field.
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "");
    result.Owner = gecos.section(u',', 0, 0).trimmed();
    result.Organization = qEnvironmentVariable("ORGANIZATION").trimmed();
    // Success is true even when the name or ORGANIZATION is empty.
    result.Success = true;
    return result;
}

QString ApplicationTitle() {
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

bool IsShiftDown() {
    // This asks the window system for the keyboard state now, instead of the state carried by the
    // last event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void MessageBeep() {
    QApplication::beep();
}
