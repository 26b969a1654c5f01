/*
 * Reads and writes INI settings by working on the file's raw bytes. Every public call loads the
 * content, ParseLines splits it into classified lines with byte offsets, and FindSection and
 * FindKey locate names case-insensitively within the first matching section. Reads decode the
 * trimmed value. Writes start from ContentToRewrite, splice bytes in with SetValue or cut them
 * out, and hand the whole buffer to WriteContent, so every line left alone keeps its exact bytes.
 * The before-commit hook is one static shared by every TIniFile.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file_writer.h"

namespace {

// Function-local static, empty until a test sets it; WriteContent copies it into every write's
// options.
std::function<void()>& BeforeCommitHook() {
    static std::function<void()> hook;
    return hook;
}

// One line of the file: its bytes without the line break, and where the next line starts.
struct TLine {
    // Offsets into the content: for "a=1\r\nb" the first line is Begin 0, End 3, After 5 and the
    // second is Begin 5, End 6, After 6.
    qsizetype Begin = 0;
    qsizetype End = 0;   // one past the last byte before the line break
    qsizetype After = 0; // one past the line break
};

// Other covers blank lines, comment lines and lines with no '=' or with '=' first.
enum class TLineKind { Other, Section, Key };

struct TParsedLine {
    TLine Line;
    TLineKind Kind = TLineKind::Other;
    QByteArrayView Name;       // section or key name, blanks trimmed
    QByteArrayView Value;      // key value, blanks trimmed
    // Taken before the value is trimmed, so a rewrite replaces everything from just after '=' to
    // the line end: "key = old " becomes "key =new".
    qsizetype AfterEquals = 0; // where the raw value starts in the content
};

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\v' || C == '\f';
}

QByteArrayView Trimmed(QByteArrayView Text) {
    qsizetype begin = 0;
    qsizetype end = Text.size();
    while (begin < end && IsBlank(Text[begin]))
        ++begin;
    while (end > begin && IsBlank(Text[end - 1]))
        --end;
    return Text.sliced(begin, end - begin);
}

// Splits the content into lines and classifies each; a "\r" before a "\n" belongs to the break.
std::vector<TParsedLine> ParseLines(const QByteArray& Content) {
    std::vector<TParsedLine> lines;
    lines.reserve(static_cast<size_t>(Content.count('\n')) + 1);
    const QByteArrayView all(Content);
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype lineBreak = all.indexOf('\n', pos);
        TParsedLine parsed;
        parsed.Line.Begin = pos;
        if (lineBreak < 0) {
            parsed.Line.End = all.size();
            parsed.Line.After = all.size();
        } else {
            parsed.Line.End =
                lineBreak > pos && all[lineBreak - 1] == '\r' ? lineBreak - 1 : lineBreak;
            parsed.Line.After = lineBreak + 1;
        }
        const QByteArrayView text =
            Trimmed(all.sliced(parsed.Line.Begin, parsed.Line.End - parsed.Line.Begin));
        // The name ends at the first ']' and the rest of the line is ignored; with no ']' it runs
        // to the line end, so "[Main] ; note" and "[Main" both name Main.
        if (text.startsWith('[')) {
            qsizetype close = text.indexOf(']');
            parsed.Kind = TLineKind::Section;
            parsed.Name = Trimmed(text.sliced(1, (close < 0 ? text.size() : close) - 1));
        } else if (!text.startsWith(';') && !text.startsWith('#')) {
            qsizetype equals = text.indexOf('=');
            // equals > 0 rejects a line starting with '=', which has no name.
            if (equals > 0) {
                parsed.Kind = TLineKind::Key;
                // text is a view into all, so the pointer difference gives the line's offset in
                // the content.
                parsed.AfterEquals = (text.data() - all.data()) + equals + 1;
                parsed.Name = Trimmed(text.first(equals));
                parsed.Value = Trimmed(text.sliced(equals + 1));
            }
        }
        lines.push_back(parsed);
        pos = parsed.Line.After;
    }
    return lines;
}

// Non-ASCII bytes are decoded as UTF-8 before comparing; pure ASCII is compared as Latin-1 after a
// length check, so "main" matches "MAIN".
bool SameName(QByteArrayView Bytes, const QString& Name) {
    // Names are nearly always ASCII: compared in place, a file of many keys is searched without
    // decoding every name.
    for (char c : Bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(Bytes).compare(Name, Qt::CaseInsensitive) == 0;
    return Bytes.size() == Name.size() &&
           QLatin1StringView(Bytes.data(), Bytes.size()).compare(Name, Qt::CaseInsensitive) == 0;
}

// Indices of the lines of the first section named Section: its header and the lines up to the
// next header.
struct TSectionRange {
    size_t Header = 0;
    size_t End = 0; // one past the section's last line
};

// Later sections of the same name are reached only when From starts past the first, as
// EraseSection does.
std::optional<TSectionRange> FindSection(const std::vector<TParsedLine>& Lines,
                                         const QString& Section, size_t From = 0) {
    for (size_t i = From; i < Lines.size(); ++i) {
        if (Lines[i].Kind != TLineKind::Section || !SameName(Lines[i].Name, Section))
            continue;
        // The range ends at the next header of any name, so keys under a later duplicate header
        // lie outside it.
        size_t end = i + 1;
        while (end < Lines.size() && Lines[end].Kind != TLineKind::Section)
            ++end;
        return TSectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<TParsedLine>& Lines, const TSectionRange& Range,
                              const QString& Ident) {
    for (size_t i = Range.Header + 1; i < Range.End; ++i)
        if (Lines[i].Kind == TLineKind::Key && SameName(Lines[i].Name, Ident))
            return i;
    return std::nullopt;
}

// A name or value cannot hold a line break: it would end the line and start another.
QByteArray SingleLine(const QString& Text) {
    // Only break characters are replaced: a value of two lines "a" and "b" is written as "a b".
    QByteArray bytes = Text.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

// New lines follow the style of the file's first line break; a file with none gets a bare line
// feed.
QByteArray LineBreakOf(const QByteArray& Content) {
    qsizetype lineBreak = Content.indexOf('\n');
    return lineBreak > 0 && Content[lineBreak - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

// Fails on an empty string, on any character that is not a digit of Base (signs and blanks
// included), or once the running value passes Limit; checked after each digit with Limit at most
// 0xFFFFFFFF, Value * Base stays within 64 bits. Decimal "2147483648" against 2147483647 fails at
// its last digit.
bool ParseDigits(QStringView Digits, int Base, quint64 Limit, quint64& Value) {
    if (Digits.isEmpty())
        return false;
    Value = 0;
    for (QChar c : Digits) {
        int digit = -1;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (Base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (Base == 16 && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0 || digit >= Base)
            return false;
        Value = Value * Base + digit;
        if (Value > Limit)
            return false;
    }
    return true;
}

// Sets one key's value in Content, as a write of that key alone would.
void SetValue(QByteArray& Content, const QString& Section, const QString& Ident,
              const QString& Value) {
    // Parsed again on each call, so within WriteStrings each value sees the sections and keys
    // added by earlier ones.
    const std::vector<TParsedLine> lines = ParseLines(Content);
    const QByteArray lineBreak = LineBreakOf(Content);
    const QByteArray keyLine = SingleLine(Ident) + '=' + SingleLine(Value);

    const std::optional<TSectionRange> range = FindSection(lines, Section);
    // A missing section goes at the end, after a line break when the last line lacks one, followed
    // by its header and the key line, each ending in a break.
    if (!range) {
        if (!Content.isEmpty() && !Content.endsWith('\n'))
            Content += lineBreak;
        Content += '[' + SingleLine(Section) + ']' + lineBreak + keyLine + lineBreak;
    } else if (const std::optional<size_t> key = FindKey(lines, *range, Ident)) {
        // Only the value changes: the key keeps its spelling and indentation.
        const TParsedLine& line = lines[*key];
        Content.replace(line.AfterEquals, line.Line.End - line.AfterEquals, SingleLine(Value));
    } else {
        // After the section's last key, so that blank lines and comments before the next
        // section stay where they are.
        size_t last = range->Header;
        for (size_t i = range->Header + 1; i < range->End; ++i)
            if (lines[i].Kind == TLineKind::Key)
                last = i;
        const TLine& line = lines[last].Line;
        // For "[S]\na=1" the key b=2 is inserted at offset 7 as a break plus "b=2", giving
        // "[S]\na=1\nb=2" with still no final break.
        if (line.After == line.End) // the file's last line has no line break
            Content.insert(line.End, lineBreak + keyLine);
        else
            Content.insert(line.After, keyLine + lineBreak);
    }
}

} // namespace

TIniFile::TIniFile(QString FileName) : FFileName(std::move(FileName)) {}

void TIniFile::SetBeforeCommitHookForTesting(std::function<void()> Hook) {
    BeforeCommitHook() = std::move(Hook);
}

// The sign comes before the prefix and only outer blanks are trimmed: "-0x10" is -16, "+$FF" is
// 255 and "- 5" fails.
bool TIniFile::ParseInteger(const QString& Text, int& Value) {
    QStringView rest = QStringView(Text).trimmed();
    bool negative = false;
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        negative = rest.front() == u'-';
        rest = rest.sliced(1);
    }
    quint64 magnitude = 0;
    if (rest.startsWith(u"0x", Qt::CaseInsensitive) || rest.startsWith(u'$')) {
        // Hexadecimal is a bit pattern: "$FFFFFFFF" is -1, as a 32-bit word reads.
        rest = rest.sliced(rest.front() == u'$' ? 1 : 2);
        if (!ParseDigits(rest, 16, 0xFFFFFFFFu, magnitude))
            return false;
        const quint32 bits = static_cast<quint32>(magnitude);
        // Negation wraps in 32 bits: "-$1" gives 0xFFFFFFFF, which reads back as -1.
        Value = static_cast<int>(negative ? 0u - bits : bits);
        return true;
    }
    // A negative number may reach 2147483648, so "-2147483648" becomes the int minimum through a
    // 64-bit negation, while "2147483648" fails.
    if (!ParseDigits(rest, 10, negative ? 2147483648u : 2147483647u, magnitude))
        return false;
    Value =
        negative ? static_cast<int>(-static_cast<qint64>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

// Every failure (missing, not a regular file, larger than MaxFileSize, unopenable) yields empty
// content, which holds no sections, so reads return their defaults.
QByteArray TIniFile::ReadContent() const {
    const QFileInfo info(FFileName);
    // Only regular files: opening a FIFO or a device for reading could block for ever.
    if (!info.isFile() || info.size() > MaxFileSize)
        return {};
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Sized by the file, not by the limit: a buffer of the limit for every read costs time.
    return file.read(std::min(file.size(), MaxFileSize));
}

void TIniFile::WriteContent(const QByteArray& Content) {
    const QString message = QStringLiteral("Unable to write to %1").arg(FFileName);
    auto fail = [&] { throw EIniFileException(message.toStdString()); };

    const QFileInfo info(FFileName);
    // A file made read-only is left alone, although its folder would allow replacing it.
    if (!info.isSymLink() && info.exists() && (!info.isFile() || !info.isWritable()))
        fail();
    if (FCreateFolderOnWrite && !QDir().mkpath(info.absolutePath()))
        fail();
    TAtomicWriteOptions options;
    options.BeforeRename = BeforeCommitHook();
    options.SymbolicLinks = TSymbolicLinkPolicy::Replace;
    if (WriteFileAtomically(FFileName, Content, options))
        fail();
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident,
                             const QString& Default) const {
    const QByteArray content = ReadContent();
    const std::vector<TParsedLine> lines = ParseLines(content);
    const std::optional<TSectionRange> range = FindSection(lines, Section);
    if (!range)
        return Default;
    const std::optional<size_t> key = FindKey(lines, *range, Ident);
    if (!key)
        return Default;
    QString value = QString::fromUtf8(lines[*key].Value);
    // MaxStringLength counts UTF-16 units; a cut that splits a surrogate pair drops the lone high
    // half, leaving 2046 units.
    if (value.size() > MaxStringLength) {
        value.truncate(MaxStringLength);
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    int value = 0;
    // An empty default makes a missing key fail parsing, so missing and malformed values both
    // yield Default.
    return ParseInteger(ReadString(Section, Ident, QString()), value) ? value : Default;
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    // Default passes through as 1 or 0; "2" and "-1" read true, and "yes" yields Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

QByteArray TIniFile::ContentToRewrite() const {
    const QFileInfo info(FFileName);
    // A link starts the write from empty content, so the new file holds only the written values.
    if (info.isSymLink())
        return {};
    if (info.exists() && (!info.isFile() || info.size() > MaxFileSize))
        throw EIniFileException(
            QStringLiteral("Unable to write to %1").arg(FFileName).toStdString());
    QByteArray content = ReadContent();
    // A read that returned a different number of bytes than the size taken above throws, rather
    // than rewriting the file from partial content.
    if (info.exists() && content.size() != info.size())
        throw EIniFileException(
            QStringLiteral("Unable to write to %1").arg(FFileName).toStdString());
    return content;
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    WriteStrings({{Section, Ident, Value}});
}

void TIniFile::WriteStrings(const std::vector<TIniValue>& Values) {
    // Values are applied in order to one buffer, so a later value for the same key overrides an
    // earlier one; an empty list still rewrites the file with its current content.
    QByteArray content = ContentToRewrite();
    for (const TIniValue& value : Values)
        SetValue(content, value.Section, value.Ident, value.Value);
    WriteContent(content);
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    // Written in decimal, which ParseInteger reads back.
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& Section) const {
    const QByteArray content = ReadContent();
    const std::vector<TParsedLine> lines = ParseLines(content);
    const std::optional<TSectionRange> range = FindSection(lines, Section);
    if (!range)
        return false;
    // Only the first section of the name counts: a header followed only by comments gives false
    // even when a later duplicate holds keys.
    for (size_t i = range->Header + 1; i < range->End; ++i)
        if (lines[i].Kind == TLineKind::Key)
            return true;
    return false;
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    const QByteArray content = ReadContent();
    const std::vector<TParsedLine> lines = ParseLines(content);
    const std::optional<TSectionRange> range = FindSection(lines, Section);
    return range && FindKey(lines, *range, Ident).has_value();
}

QStringList TIniFile::ReadSections() const {
    const QByteArray content = ReadContent();
    QStringList names;
    for (const TParsedLine& line : ParseLines(content)) {
        if (line.Kind != TLineKind::Section)
            continue;
        const QString name = QString::fromUtf8(line.Name);
        // Names differing only in case keep the first spelling; a "[]" line contributes an empty
        // name.
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QStringList TIniFile::ReadSection(const QString& Section) const {
    const QByteArray content = ReadContent();
    const std::vector<TParsedLine> lines = ParseLines(content);
    QStringList names;
    const std::optional<TSectionRange> range = FindSection(lines, Section);
    if (!range)
        return names;
    // Only keys of the first section of that name are listed.
    for (size_t i = range->Header + 1; i < range->End; ++i) {
        if (lines[i].Kind != TLineKind::Key)
            continue;
        const QString name = QString::fromUtf8(lines[i].Name);
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

void TIniFile::EraseSection(const QString& Section) {
    // Behind a link is nothing of ours to erase (a write would replace the link).
    const QByteArray content = QFileInfo(FFileName).isSymLink() ? QByteArray() : ReadContent();
    const std::vector<TParsedLine> lines = ParseLines(content);
    QByteArray kept;
    bool changed = false;
    for (size_t from = 0;;) {
        const std::optional<TSectionRange> range = FindSection(lines, Section, from);
        const qsizetype stop = range ? lines[range->Header].Line.Begin : content.size();
        // Once from passes the last line, the slice starts at the content's end and is empty.
        const qsizetype start = from < lines.size() ? lines[from].Line.Begin : content.size();
        kept += QByteArrayView(content).sliced(start, stop - start);
        if (!range)
            break;
        changed = true;
        from = range->End;
    }
    // Nothing is written when no section matched; behind a link the content is empty, so the link
    // is left as it is.
    if (changed)
        WriteContent(kept);
}

void TIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    QByteArray content = QFileInfo(FFileName).isSymLink() ? QByteArray() : ReadContent();
    const std::vector<TParsedLine> lines = ParseLines(content);
    const std::optional<TSectionRange> range = FindSection(lines, Section);
    if (!range)
        return;
    const std::optional<size_t> key = FindKey(lines, *range, Ident);
    if (!key)
        return;
    const TLine& line = lines[*key].Line;
    // Removes the key's whole line with its break; a later key of the same name in that section
    // then becomes the one read.
    content.remove(line.Begin, line.After - line.Begin);
    WriteContent(content);
}
