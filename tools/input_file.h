// What a pelo-gif command reads: a file or, for "-", standard input, read whole before the GIF
// library or Qt sees it, so that both kinds of input are read the same way.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class TGIFImage;

struct TInputFile {
    QString Name;     // as messages show it: the path, or "standard input" for "-"
    QByteArray Bytes; // everything read
    QString Error;    // why nothing could be read; empty when it was read
    // Owns the memory Bytes shows when it was read into a block of its own.
    std::shared_ptr<const void> Storage;
    bool Empty() const { return Error.isEmpty() && Bytes.isEmpty(); }
};

// Reads Path ("-": standard input). A folder, a missing or unreadable file fill Error.
TInputFile ReadInputFile(const QString& Path);

// How Path is named in messages.
QString DisplayName(const QString& Path);

// Loads Input into Image. The reader's warnings go to standard error as "NAME: warning: ...";
// an empty input or a failed load is reported there as "NAME: ..." and gives false.
bool LoadGif(TGIFImage& Image, const TInputFile& Input);
