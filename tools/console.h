// Standard output and standard error for pelo-gif, written through checked writes: output that
// cannot be written (a full disk, a closed pipe) is reported, never taken for success.
#pragma once

#include <QByteArrayView>
#include <QString>

// Writes Bytes to standard output and flushes them; on failure says why on standard error and
// returns false.
bool WriteStandardOutput(QByteArrayView Bytes);

// Writes Text, as UTF-8, to standard error.
void WriteStandardError(const QString& Text);

// "NAME: Message" on standard error, one line.
void ReportError(const QString& Name, const QString& Message);
