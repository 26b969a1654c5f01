// INI files as the settings and language files use them: "[Section]" lines opening sections and
// "Key=Value" lines under them, UTF-8 text.
//
// Nothing is cached: every read opens the file, every write rewrites it. Names of sections and keys
// are compared without regard to case; the first section and the first key of a name win. A write
// replaces the file atomically (a temporary file beside it renamed over it), so the file on disk is
// always either the old or the new one, and every line the write does not touch is kept byte for
// byte. Unreadable or malformed files read as if the key were missing.
//
// A symbolic link at the file's name is read through, but a write replaces the link with a file of
// the program's own, starting empty: settings files are the program's, and a link planted there
// must not make it overwrite, or copy, whatever the link names.
#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/exceptions.h"

// A write that could not reach the disk; the message is "Unable to write to " + the file name.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// One value of a write of many.
struct TIniValue {
    QString Section;
    QString Ident;
    QString Value;
};

class TIniFile {
public:
    // Values read as strings stop after this many characters.
    static constexpr int MaxStringLength = 2047;
    // A file larger than this is not read (reads yield defaults) and not rewritten (writes fail),
    // so a huge or endless file costs bounded memory.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    explicit TIniFile(QString FileName);

    const QString& FileName() const { return FFileName; }

    // When set, a write creates the file's missing folders first; otherwise a write into a missing
    // folder fails like any other.
    void SetCreateFolderOnWrite(bool Create) { FCreateFolderOnWrite = Create; }

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else yields Default.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // Any integer other than 0 is true; a missing or unparsable value yields Default.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;

    // Each throws EIniFileException when the file cannot be written; the file is then unchanged.
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);
    // Writes every value in one replacement of the file, in order: the file on disk holds either
    // all of them or none, also when the program is killed half-way.
    void WriteStrings(const std::vector<TIniValue>& Values);

    // Whether the section holds at least one key.
    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;
    // Section names in file order, each once (the first spelling).
    QStringList ReadSections() const;
    // Key names of a section in file order, each once.
    QStringList ReadSection(const QString& Section) const;

    // Removes every section of that name with its keys; throws like a write when needed.
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);

    // Parses the integer encoding above; false when Text is not such a number.
    static bool ParseInteger(const QString& Text, int& Value);

    // Runs after the new content is written to the temporary file and before it replaces the old
    // one; lets tests interrupt a write at that point by throwing. Not for production use.
    static void SetBeforeCommitHookForTesting(std::function<void()> Hook);

private:
    QByteArray ReadContent() const;
    // The content a write starts from; throws when the file is there but cannot be rewritten.
    QByteArray ContentToRewrite() const;
    void WriteContent(const QByteArray& Content);

    QString FFileName;
    bool FCreateFolderOnWrite = false;
};
