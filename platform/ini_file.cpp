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

std::function<void()>& BeforeCommitHook() {
    static std::function<void()> Hook;
    return Hook;
}

// One line of the file: its bytes without the line break, and where the next line starts.
struct TLine {
    qsizetype Begin = 0;
    qsizetype End = 0;   // one past the last byte before the line break
    qsizetype After = 0; // one past the line break
};

enum class TLineKind { Other, Section, Key };

struct TParsedLine {
    TLine Line;
    TLineKind Kind = TLineKind::Other;
    QByteArrayView Name;       // section or key name, blanks trimmed
    QByteArrayView Value;      // key value, blanks trimmed
    qsizetype AfterEquals = 0; // where the raw value starts in the content
};

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\v' || C == '\f';
}

QByteArrayView Trimmed(QByteArrayView Text) {
    qsizetype Begin = 0;
    qsizetype End = Text.size();
    while (Begin < End && IsBlank(Text[Begin]))
        ++Begin;
    while (End > Begin && IsBlank(Text[End - 1]))
        --End;
    return Text.sliced(Begin, End - Begin);
}

// Splits the content into lines and classifies each; a "\r" before a "\n" belongs to the break.
std::vector<TParsedLine> ParseLines(const QByteArray& Content) {
    std::vector<TParsedLine> Lines;
    Lines.reserve(static_cast<size_t>(Content.count('\n')) + 1);
    const QByteArrayView All(Content);
    qsizetype Pos = 0;
    while (Pos < All.size()) {
        qsizetype Break = All.indexOf('\n', Pos);
        TParsedLine Parsed;
        Parsed.Line.Begin = Pos;
        if (Break < 0) {
            Parsed.Line.End = All.size();
            Parsed.Line.After = All.size();
        } else {
            Parsed.Line.End = Break > Pos && All[Break - 1] == '\r' ? Break - 1 : Break;
            Parsed.Line.After = Break + 1;
        }
        const QByteArrayView Text =
            Trimmed(All.sliced(Parsed.Line.Begin, Parsed.Line.End - Parsed.Line.Begin));
        if (Text.startsWith('[')) {
            qsizetype Close = Text.indexOf(']');
            Parsed.Kind = TLineKind::Section;
            Parsed.Name = Trimmed(Text.sliced(1, (Close < 0 ? Text.size() : Close) - 1));
        } else if (!Text.startsWith(';') && !Text.startsWith('#')) {
            qsizetype Equals = Text.indexOf('=');
            if (Equals > 0) {
                Parsed.Kind = TLineKind::Key;
                Parsed.AfterEquals = (Text.data() - All.data()) + Equals + 1;
                Parsed.Name = Trimmed(Text.first(Equals));
                Parsed.Value = Trimmed(Text.sliced(Equals + 1));
            }
        }
        Lines.push_back(Parsed);
        Pos = Parsed.Line.After;
    }
    return Lines;
}

bool SameName(QByteArrayView Bytes, const QString& Name) {
    // Names are nearly always ASCII: compared in place, a file of many keys is searched without
    // decoding every name.
    for (char C : Bytes)
        if (static_cast<unsigned char>(C) >= 0x80)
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

std::optional<TSectionRange> FindSection(const std::vector<TParsedLine>& Lines,
                                         const QString& Section, size_t From = 0) {
    for (size_t I = From; I < Lines.size(); ++I) {
        if (Lines[I].Kind != TLineKind::Section || !SameName(Lines[I].Name, Section))
            continue;
        size_t End = I + 1;
        while (End < Lines.size() && Lines[End].Kind != TLineKind::Section)
            ++End;
        return TSectionRange{I, End};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<TParsedLine>& Lines, const TSectionRange& Range,
                              const QString& Ident) {
    for (size_t I = Range.Header + 1; I < Range.End; ++I)
        if (Lines[I].Kind == TLineKind::Key && SameName(Lines[I].Name, Ident))
            return I;
    return std::nullopt;
}

// A name or value cannot hold a line break: it would end the line and start another.
QByteArray SingleLine(const QString& Text) {
    QByteArray Bytes = Text.toUtf8();
    Bytes.replace('\r', ' ').replace('\n', ' ');
    return Bytes;
}

QByteArray LineBreakOf(const QByteArray& Content) {
    qsizetype Break = Content.indexOf('\n');
    return Break > 0 && Content[Break - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

bool ParseDigits(QStringView Digits, int Base, quint64 Limit, quint64& Value) {
    if (Digits.isEmpty())
        return false;
    Value = 0;
    for (QChar C : Digits) {
        int Digit = -1;
        const char16_t U = C.unicode();
        if (U >= u'0' && U <= u'9')
            Digit = U - u'0';
        else if (Base == 16 && U >= u'a' && U <= u'f')
            Digit = U - u'a' + 10;
        else if (Base == 16 && U >= u'A' && U <= u'F')
            Digit = U - u'A' + 10;
        if (Digit < 0 || Digit >= Base)
            return false;
        Value = Value * Base + Digit;
        if (Value > Limit)
            return false;
    }
    return true;
}

// Sets one key's value in Content, as a write of that key alone would.
void SetValue(QByteArray& Content, const QString& Section, const QString& Ident,
              const QString& Value) {
    const std::vector<TParsedLine> Lines = ParseLines(Content);
    const QByteArray Break = LineBreakOf(Content);
    const QByteArray KeyLine = SingleLine(Ident) + '=' + SingleLine(Value);

    const std::optional<TSectionRange> Range = FindSection(Lines, Section);
    if (!Range) {
        if (!Content.isEmpty() && !Content.endsWith('\n'))
            Content += Break;
        Content += '[' + SingleLine(Section) + ']' + Break + KeyLine + Break;
    } else if (const std::optional<size_t> Key = FindKey(Lines, *Range, Ident)) {
        // Only the value changes: the key keeps its spelling and indentation.
        const TParsedLine& Line = Lines[*Key];
        Content.replace(Line.AfterEquals, Line.Line.End - Line.AfterEquals, SingleLine(Value));
    } else {
        // After the section's last key, so that blank lines and comments before the next
        // section stay where they are.
        size_t Last = Range->Header;
        for (size_t I = Range->Header + 1; I < Range->End; ++I)
            if (Lines[I].Kind == TLineKind::Key)
                Last = I;
        const TLine& Line = Lines[Last].Line;
        if (Line.After == Line.End) // the file's last line has no line break
            Content.insert(Line.End, Break + KeyLine);
        else
            Content.insert(Line.After, KeyLine + Break);
    }
}

} // namespace

TIniFile::TIniFile(QString FileName) : FFileName(std::move(FileName)) {}

void TIniFile::SetBeforeCommitHookForTesting(std::function<void()> Hook) {
    BeforeCommitHook() = std::move(Hook);
}

bool TIniFile::ParseInteger(const QString& Text, int& Value) {
    QStringView Rest = QStringView(Text).trimmed();
    bool Negative = false;
    if (Rest.startsWith(u'-') || Rest.startsWith(u'+')) {
        Negative = Rest.front() == u'-';
        Rest = Rest.sliced(1);
    }
    quint64 Magnitude = 0;
    if (Rest.startsWith(u"0x", Qt::CaseInsensitive) || Rest.startsWith(u'$')) {
        // Hexadecimal is a bit pattern: "$FFFFFFFF" is -1, as a 32-bit word reads.
        Rest = Rest.sliced(Rest.front() == u'$' ? 1 : 2);
        if (!ParseDigits(Rest, 16, 0xFFFFFFFFu, Magnitude))
            return false;
        const quint32 Bits = static_cast<quint32>(Magnitude);
        Value = static_cast<int>(Negative ? 0u - Bits : Bits);
        return true;
    }
    if (!ParseDigits(Rest, 10, Negative ? 2147483648u : 2147483647u, Magnitude))
        return false;
    Value =
        Negative ? static_cast<int>(-static_cast<qint64>(Magnitude)) : static_cast<int>(Magnitude);
    return true;
}

QByteArray TIniFile::ReadContent() const {
    const QFileInfo Info(FFileName);
    // Only regular files: opening a FIFO or a device for reading could block for ever.
    if (!Info.isFile() || Info.size() > MaxFileSize)
        return {};
    QFile File(FFileName);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    // Sized by the file, not by the limit: a buffer of the limit for every read costs time.
    return File.read(std::min(File.size(), MaxFileSize));
}

void TIniFile::WriteContent(const QByteArray& Content) {
    const QString Message = QStringLiteral("Unable to write to %1").arg(FFileName);
    auto Fail = [&] { throw EIniFileException(Message.toStdString()); };

    const QFileInfo Info(FFileName);
    // A file made read-only is left alone, although its folder would allow replacing it.
    if (!Info.isSymLink() && Info.exists() && (!Info.isFile() || !Info.isWritable()))
        Fail();
    if (FCreateFolderOnWrite && !QDir().mkpath(Info.absolutePath()))
        Fail();
    TAtomicWriteOptions Options;
    Options.BeforeRename = BeforeCommitHook();
    Options.SymbolicLinks = TSymbolicLinkPolicy::Replace;
    if (WriteFileAtomically(FFileName, Content, Options))
        Fail();
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident,
                             const QString& Default) const {
    const QByteArray Content = ReadContent();
    const std::vector<TParsedLine> Lines = ParseLines(Content);
    const std::optional<TSectionRange> Range = FindSection(Lines, Section);
    if (!Range)
        return Default;
    const std::optional<size_t> Key = FindKey(Lines, *Range, Ident);
    if (!Key)
        return Default;
    QString Value = QString::fromUtf8(Lines[*Key].Value);
    if (Value.size() > MaxStringLength) {
        Value.truncate(MaxStringLength);
        if (Value.back().isHighSurrogate())
            Value.chop(1);
    }
    return Value;
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    int Value = 0;
    return ParseInteger(ReadString(Section, Ident, QString()), Value) ? Value : Default;
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

QByteArray TIniFile::ContentToRewrite() const {
    const QFileInfo Info(FFileName);
    if (Info.isSymLink())
        return {};
    if (Info.exists() && (!Info.isFile() || Info.size() > MaxFileSize))
        throw EIniFileException(
            QStringLiteral("Unable to write to %1").arg(FFileName).toStdString());
    QByteArray Content = ReadContent();
    if (Info.exists() && Content.size() != Info.size())
        throw EIniFileException(
            QStringLiteral("Unable to write to %1").arg(FFileName).toStdString());
    return Content;
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    WriteStrings({{Section, Ident, Value}});
}

void TIniFile::WriteStrings(const std::vector<TIniValue>& Values) {
    QByteArray Content = ContentToRewrite();
    for (const TIniValue& Value : Values)
        SetValue(Content, Value.Section, Value.Ident, Value.Value);
    WriteContent(Content);
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& Section) const {
    const QByteArray Content = ReadContent();
    const std::vector<TParsedLine> Lines = ParseLines(Content);
    const std::optional<TSectionRange> Range = FindSection(Lines, Section);
    if (!Range)
        return false;
    for (size_t I = Range->Header + 1; I < Range->End; ++I)
        if (Lines[I].Kind == TLineKind::Key)
            return true;
    return false;
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    const QByteArray Content = ReadContent();
    const std::vector<TParsedLine> Lines = ParseLines(Content);
    const std::optional<TSectionRange> Range = FindSection(Lines, Section);
    return Range && FindKey(Lines, *Range, Ident).has_value();
}

QStringList TIniFile::ReadSections() const {
    const QByteArray Content = ReadContent();
    QStringList Names;
    for (const TParsedLine& Line : ParseLines(Content)) {
        if (Line.Kind != TLineKind::Section)
            continue;
        const QString Name = QString::fromUtf8(Line.Name);
        if (!Names.contains(Name, Qt::CaseInsensitive))
            Names.append(Name);
    }
    return Names;
}

QStringList TIniFile::ReadSection(const QString& Section) const {
    const QByteArray Content = ReadContent();
    const std::vector<TParsedLine> Lines = ParseLines(Content);
    QStringList Names;
    const std::optional<TSectionRange> Range = FindSection(Lines, Section);
    if (!Range)
        return Names;
    for (size_t I = Range->Header + 1; I < Range->End; ++I) {
        if (Lines[I].Kind != TLineKind::Key)
            continue;
        const QString Name = QString::fromUtf8(Lines[I].Name);
        if (!Names.contains(Name, Qt::CaseInsensitive))
            Names.append(Name);
    }
    return Names;
}

void TIniFile::EraseSection(const QString& Section) {
    // Behind a link is nothing of ours to erase (a write would replace the link).
    const QByteArray Content = QFileInfo(FFileName).isSymLink() ? QByteArray() : ReadContent();
    const std::vector<TParsedLine> Lines = ParseLines(Content);
    QByteArray Kept;
    bool Changed = false;
    for (size_t From = 0;;) {
        const std::optional<TSectionRange> Range = FindSection(Lines, Section, From);
        const qsizetype Stop = Range ? Lines[Range->Header].Line.Begin : Content.size();
        const qsizetype Start = From < Lines.size() ? Lines[From].Line.Begin : Content.size();
        Kept += QByteArrayView(Content).sliced(Start, Stop - Start);
        if (!Range)
            break;
        Changed = true;
        From = Range->End;
    }
    if (Changed)
        WriteContent(Kept);
}

void TIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    QByteArray Content = QFileInfo(FFileName).isSymLink() ? QByteArray() : ReadContent();
    const std::vector<TParsedLine> Lines = ParseLines(Content);
    const std::optional<TSectionRange> Range = FindSection(Lines, Section);
    if (!Range)
        return;
    const std::optional<size_t> Key = FindKey(Lines, *Range, Ident);
    if (!Key)
        return;
    const TLine& Line = Lines[*Key].Line;
    Content.remove(Line.Begin, Line.After - Line.Begin);
    WriteContent(Content);
}
