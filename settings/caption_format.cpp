/*
 * Expands a printf-like pattern over a list of strings, where the only conversion is s, with an
 * optional index, left alignment, width and precision. Any malformed or out-of-range placeholder
 * fails the whole formatting, and FormatOrUnformatted then falls back to the pattern itself.
 */
#include "settings/caption_format.h"

#include <algorithm>

namespace {

// Reads decimal digits at Pos; -1 when there are none.
int ReadNumber(const QString& Text, qsizetype& Pos) {
    int value = -1;
    // Only ASCII digits count, because isDigit also accepts the digits of other scripts.
    while (Pos < Text.size() && Text[Pos].isDigit() && Text[Pos].unicode() < 128) {
        value = (value < 0 ? 0 : value) * 10 + (Text[Pos].unicode() - u'0');
        if (value > 100000)
            return -2; // far beyond any caption: refused rather than padded
        ++Pos;
    }
    return value;
}

} // namespace

std::optional<QString> FormatStrings(const QString& Pattern, const QStringList& Args) {
    QString result;
    qsizetype pos = 0;
    int next = 0; // the argument a placeholder without index takes
    while (pos < Pattern.size()) {
        const QChar c = Pattern[pos++];
        if (result.size() >= MaxFormattedLength)
            break;
        if (c != u'%') {
            result += c;
            continue;
        }
        if (pos < Pattern.size() && Pattern[pos] == u'%') {
            result += u'%';
            ++pos;
            continue;
        }
        // Example: in "%1:-8.3s" the 1 is an index because a colon follows it; in "%8s" the 8 is
        // rewound and read again as a width.
        int index = next;
        qsizetype save = pos;
        const int first = ReadNumber(Pattern, pos);
        if (first == -2)
            return std::nullopt;
        if (first >= 0 && pos < Pattern.size() && Pattern[pos] == u':') {
            index = first;
            ++pos;
        } else {
            pos = save;
        }
        const bool leftAlign = pos < Pattern.size() && Pattern[pos] == u'-';
        if (leftAlign)
            ++pos;
        const int width = ReadNumber(Pattern, pos);
        int precision = -1;
        if (pos < Pattern.size() && Pattern[pos] == u'.') {
            ++pos;
            precision = ReadNumber(Pattern, pos);
        }
        // A pattern that ends inside a placeholder, such as "%-5", fails here.
        if (width == -2 || precision == -2 || pos >= Pattern.size())
            return std::nullopt;
        const QChar type = Pattern[pos++];
        // An uppercase S is accepted as well; any other type letter fails.
        if (type.toLower() != u's' || index < 0 || index >= Args.size())
            return std::nullopt;
        QString value = Args[index];
        if (precision >= 0 && value.size() > std::min(precision, MaxFormatWidth))
            value.truncate(std::min(precision, MaxFormatWidth));
        const int padded = std::min(width, MaxFormatWidth);
        if (padded > value.size())
            value = leftAlign ? value.leftJustified(padded) : value.rightJustified(padded);
        result += value;
        // A later placeholder without an index takes the next argument, so "%2:s %s" uses indices
        // 2 then 3.
        next = index + 1;
        if (result.size() >= MaxFormattedLength)
            break;
    }
    // One padded value can overshoot the limit, so the result is cut back to MaxFormattedLength.
    result.truncate(MaxFormattedLength);
    return result;
}

QString FormatOrUnformatted(const QString& Pattern, const QStringList& Args) {
    return FormatStrings(Pattern, Args).value_or(Pattern);
}
