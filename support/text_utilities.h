// Text helpers the windows share: pure functions of their arguments, with no widget and no box.
#pragma once

#include <cstddef>
#include <optional>

#include <QString>

// Empty after trimming spaces and control characters.
bool IsBlank(const QString& Text);
// Text without its first "&"; later ones stay ("a&&b" gives "a&b").
QString StripAccel(const QString& Text);
// Replaces Find by Replacement from left to right, at most MaxCount times (0: all); case-sensitive.
QString ReplaceText(const QString& Text, const QString& Find, const QString& Replacement,
                    int MaxCount = 0);
// Every CR LF, then every remaining CR, then every remaining LF replaced by Separator.
QString LineBreaksTo(const QString& Text, const QString& Separator);
// A ";" that is not the last character and not followed by another ";" becomes a CR and the
// blanks after it are dropped.
QString SemicolonsToLines(const QString& Text);
// Case-sensitive search of Part in Text.
bool Contains(const QString& Part, const QString& Text);
// Equal ignoring case, by the locale's rules.
bool SameTextNoCase(const QString& A, const QString& B);
// The first or last N characters (all of them when the text is shorter).
QString LeftText(const QString& Text, int N);
QString RightText(const QString& Text, int N);
inline int IifInt(bool Condition, int A, int B) {
    return Condition ? A : B;
}
inline QString IifText(bool Condition, const QString& A, const QString& B) {
    return Condition ? A : B;
}
// Position of the first Byte among the first Length bytes of Buffer, or nothing.
std::optional<std::size_t> FindChar(const char* Buffer, char Byte, std::size_t Length);
// Characters before the first zero character, looking at no more than Maximum + 1 of them.
std::size_t BoundedLength(const char* Buffer, std::size_t Maximum);
