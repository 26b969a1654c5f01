#include "settings/caption_format.h"

#include <algorithm>

namespace {

// Reads decimal digits at Pos; -1 when there are none.
int ReadNumber(const QString& Text, qsizetype& Pos) {
    int Value = -1;
    while (Pos < Text.size() && Text[Pos].isDigit() && Text[Pos].unicode() < 128) {
        Value = (Value < 0 ? 0 : Value) * 10 + (Text[Pos].unicode() - u'0');
        if (Value > 100000)
            return -2; // far beyond any caption: refused rather than padded
        ++Pos;
    }
    return Value;
}

} // namespace

std::optional<QString> FormatStrings(const QString& Pattern, const QStringList& Args) {
    QString Result;
    qsizetype Pos = 0;
    int Next = 0; // the argument a placeholder without index takes
    while (Pos < Pattern.size()) {
        const QChar C = Pattern[Pos++];
        if (Result.size() >= MaxFormattedLength)
            break;
        if (C != u'%') {
            Result += C;
            continue;
        }
        if (Pos < Pattern.size() && Pattern[Pos] == u'%') {
            Result += u'%';
            ++Pos;
            continue;
        }
        int Index = Next;
        qsizetype Save = Pos;
        const int First = ReadNumber(Pattern, Pos);
        if (First == -2)
            return std::nullopt;
        if (First >= 0 && Pos < Pattern.size() && Pattern[Pos] == u':') {
            Index = First;
            ++Pos;
        } else {
            Pos = Save;
        }
        const bool LeftAlign = Pos < Pattern.size() && Pattern[Pos] == u'-';
        if (LeftAlign)
            ++Pos;
        const int Width = ReadNumber(Pattern, Pos);
        int Precision = -1;
        if (Pos < Pattern.size() && Pattern[Pos] == u'.') {
            ++Pos;
            Precision = ReadNumber(Pattern, Pos);
        }
        if (Width == -2 || Precision == -2 || Pos >= Pattern.size())
            return std::nullopt;
        const QChar Type = Pattern[Pos++];
        if (Type.toLower() != u's' || Index < 0 || Index >= Args.size())
            return std::nullopt;
        QString Value = Args[Index];
        if (Precision >= 0 && Value.size() > std::min(Precision, MaxFormatWidth))
            Value.truncate(std::min(Precision, MaxFormatWidth));
        const int Padded = std::min(Width, MaxFormatWidth);
        if (Padded > Value.size())
            Value = LeftAlign ? Value.leftJustified(Padded) : Value.rightJustified(Padded);
        Result += Value;
        Next = Index + 1;
        if (Result.size() >= MaxFormattedLength)
            break;
    }
    Result.truncate(MaxFormattedLength);
    return Result;
}

QString FormatOrUnformatted(const QString& Pattern, const QStringList& Args) {
    return FormatStrings(Pattern, Args).value_or(Pattern);
}
