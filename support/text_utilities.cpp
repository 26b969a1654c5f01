/*
 * Implements the shared text helpers as pure functions over QString values and raw byte buffers.
 * Nothing is stored between calls, so they can be used in any order.
 */
#include "support/text_utilities.h"

#include <algorithm>
#include <cstring>

#include <QLocale>

bool IsBlank(const QString& Text) {
    // An empty text counts as blank, because all_of is true over no characters.
    return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() <= 0x20; });
}

QString StripAccel(const QString& Text) {
    QString result = Text;
    const qsizetype position = result.indexOf(u'&');
    if (position >= 0)
        result.remove(position, 1);
    return result;
}

QString ReplaceText(const QString& Text, const QString& Find, const QString& Replacement,
                    int MaxCount) {
    // Text is returned untouched when there is nothing to find. A negative MaxCount copies Text
    // unchanged, since count never falls below it.
    if (Find.isEmpty() || !Text.contains(Find))
        return Text;
    QString result;
    int count = 0;
    qsizetype position = 0;
    while (position < Text.size()) {
        // Matches never overlap: ("aaa", "aa", "b") gives "ba".
        if ((MaxCount == 0 || count < MaxCount) &&
            QStringView(Text).mid(position).startsWith(Find)) {
            result += Replacement;
            position += Find.size();
            ++count;
        } else {
            result += Text[position];
            ++position;
        }
    }
    return result;
}

QString LineBreaksTo(const QString& Text, const QString& Separator) {
    QString result = Text;
    // CR LF goes first so that a Windows line break becomes one Separator, not two.
    result.replace(QStringLiteral("\r\n"), Separator);
    result.replace(u'\r', Separator);
    result.replace(u'\n', Separator);
    return result;
}

QString SemicolonsToLines(const QString& Text) {
    QString result;
    result.reserve(Text.size());
    qsizetype position = 0;
    while (position < Text.size()) {
        const QChar c = Text[position++];
        // For example, "a; b;;c;" becomes "a\rb;\rc;": in ";;" the first ";" is kept and the
        // second becomes CR, and a final ";" stays.
        if (c == u';' && position < Text.size() && Text[position] != u';') {
            result += u'\r';
            while (position < Text.size() && Text[position] == u' ')
                ++position;
        } else {
            result += c;
        }
    }
    return result;
}

bool Contains(const QString& Part, const QString& Text) {
    return Text.contains(Part, Qt::CaseSensitive);
}

bool SameTextNoCase(const QString& A, const QString& B) {
    // A default QLocale uses the program's current default locale.
    const QLocale locale;
    return locale.toLower(A) == locale.toLower(B);
}

QString LeftText(const QString& Text, int N) {
    // A negative N is treated as 0 and gives an empty string.
    return Text.left(std::max(N, 0));
}

QString RightText(const QString& Text, int N) {
    return Text.right(std::max(N, 0));
}

std::optional<std::size_t> FindChar(const char* Buffer, char Byte, std::size_t Length) {
    if (!Buffer)
        return std::nullopt;
    // A Length of 0 finds nothing.
    const void* found = std::memchr(Buffer, static_cast<unsigned char>(Byte), Length);
    if (!found)
        return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(found) - Buffer);
}

std::size_t BoundedLength(const char* Buffer, std::size_t Maximum) {
    if (!Buffer)
        return 0;
    // Maximum + 1 bytes are looked at, as the buffer holds room for the terminating zero.
    std::size_t count = 0;
    while (count <= Maximum && Buffer[count] != '\0')
        ++count;
    // When the first Maximum + 1 bytes hold no zero, the result is Maximum + 1. For example,
    // Maximum 3 over "abcdef" gives 4.
    return count;
}
