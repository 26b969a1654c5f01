// The printf-style placeholders of a text, for checking that every language of a text keeps the
// placeholders the program fills in.
#pragma once

#include <QString>
#include <QStringList>

// The placeholders of Text in order, each as written: "%s", "%d", "%0:s" (with an argument
// index), "%-10s", "%.3s", "%5.2f", "%ld". "%%" is a percent sign, and a "%" that starts no
// placeholder (as in "100%") is text: neither is listed.
inline QStringList PrintfPlaceholders(const QString& Text) {
    static const QString conversions = QStringLiteral("diuoxXfFeEgGaAcspn");
    QStringList found;
    const qsizetype length = Text.size();
    for (qsizetype at = 0; at < length; ++at) {
        if (Text[at] != u'%')
            continue;
        if (at + 1 < length && Text[at + 1] == u'%') {
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        const auto skipDigits = [&] {
            while (end < length && Text[end].isDigit())
                ++end;
        };
        // An argument index: digits and a colon.
        const qsizetype indexStart = end;
        skipDigits();
        if (end == length || Text[end] != u':')
            end = indexStart;
        else
            ++end;
        while (end < length && QStringLiteral("-+ #0").contains(Text[end]))
            ++end;
        skipDigits();
        if (end < length && Text[end] == u'.') {
            ++end;
            skipDigits();
        }
        while (end < length && QStringLiteral("hlLqjzt").contains(Text[end]))
            ++end;
        if (end < length && conversions.contains(Text[end])) {
            found += Text.mid(at, end - at + 1);
            at = end;
        }
    }
    return found;
}
