// Answers message boxes unattended into a log file of the test's own, and reads the log back.
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "support/message_boxes.h"

class TUnattendedLog {
public:
    TUnattendedLog() {
        MsgLog().SetLogFileName(FDir.filePath(QStringLiteral("pelo.log")));
        MsgLog().SetUnattended(true);
    }
    ~TUnattendedLog() { MsgLog().SetUnattended(false); }
    TUnattendedLog(const TUnattendedLog&) = delete;
    TUnattendedLog& operator=(const TUnattendedLog&) = delete;

    // The log's lines without their CR LF ends.
    QStringList Lines() const {
        QFile file(MsgLog().LogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }
    QString Text() const { return Lines().join(u'\n'); }

private:
    QTemporaryDir FDir;
};
