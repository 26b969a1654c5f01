// Texts with placeholders for strings, as the replaceable captions and questions hold them:
// "%s", "%0:s", "%-10s", "%.3s" and "%%".
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// A width or precision beyond this is taken as this: no caption or question needs more, and a
// language file must not make a text of millions of blanks.
constexpr int MaxFormatWidth = 1024;
// A formatted text stops after this many characters (as many as a settings value holds), however
// many placeholders its pattern has.
constexpr qsizetype MaxFormattedLength = 2047;

// Pattern with its placeholders filled from Args; nothing when a placeholder does not fit (an
// unknown or non-string type, an index past Args, a "*" width, a "%" at the end).
std::optional<QString> FormatStrings(const QString& Pattern, const QStringList& Args);

// Pattern formatted with Args, or Pattern unchanged when its placeholders do not fit.
QString FormatOrUnformatted(const QString& Pattern, const QStringList& Args);
