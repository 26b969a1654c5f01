/*
 * Checks that FormatOrUnformatted fills %s, indexed %0:s, width, left-justify and precision
 * placeholders from a list of strings, and gives the pattern back unchanged when a placeholder
 * cannot be filled from that list. The second test checks two limits: each placeholder's width
 * stays within MaxFormatWidth, and the whole result stays within MaxFormattedLength, while the
 * text is still formatted.
 */
#include <gtest/gtest.h>

#include "settings/caption_format.h"

namespace {

TEST(CaptionFormat, FillsStringPlaceholdersOrLeavesTheTextUnformatted) {
    struct Case {
        const char* Pattern;
        const char* Expected;
    };
    const Case cases[] = {
        {"View with %s", "View with Pelo"},
        {"Do you wish to make %0:s the default viewer?",
         "Do you wish to make Pelo the default viewer?"},
        {"%s and %0:s", "Pelo and Pelo"},
        {"100%% %s", "100% Pelo"},
        {"[%6s]", "[  Pelo]"},
        {"[%-6s]", "[Pelo  ]"},
        {"[%.2s]", "[Pe]"},
        {"no placeholder", "no placeholder"},
        // Placeholders that do not fit one string: the text as it stands.
        {"%d files", "%d files"},
        {"%s and %s", "%s and %s"},
        {"%1:s", "%1:s"},
        {"%*s", "%*s"},
        {"ends with %", "ends with %"},
        {"%99999999s", "%99999999s"},
    };
    // Each case passes the one string "Pelo". "%s and %s" needs a second string and so falls back.
    // "[%6s]" pads the four letters with two spaces on the left.
    for (const Case& c : cases)
        EXPECT_EQ(FormatOrUnformatted(QString::fromUtf8(c.Pattern), {QStringLiteral("Pelo")}),
                  QString::fromUtf8(c.Expected))
            << c.Pattern;
}

TEST(CaptionFormat, WidthsAndTheWholeTextStayBoundedWhateverALanguageFileSays) {
    // The longest pattern a settings value can hold, every placeholder asking for a huge width.
    QString repeated;
    // Appends nine-character copies while the next one still fits in 2047 characters: 227 copies,
    // 2043 characters in all.
    while (repeated.size() + 9 <= 2047)
        repeated += QStringLiteral("%0:99999s");
    struct Case {
        QString Pattern;
        qsizetype Length;
    };
    const Case cases[] = {
        {QStringLiteral("[%0:2000s]"), 1 + MaxFormatWidth + 1},
        {QStringLiteral("[%-5000s]"), 1 + MaxFormatWidth + 1},
        {QStringLiteral("[%.3000s]"), 1 + 4 + 1}, // a precision only shortens
        {QStringLiteral("%0:1024s%0:1024s%0:1024s"), MaxFormattedLength},
        {repeated, MaxFormattedLength},
    };
    // The lengths count the two brackets. "[%.3000s]" gives 6 because a precision larger than the
    // four letters cuts nothing.
    for (const Case& c : cases) {
        const QString result = FormatOrUnformatted(c.Pattern, {QStringLiteral("Pelo")});
        EXPECT_EQ(result.size(), c.Length) << c.Pattern.left(40).toStdString();
        // Formatted, not given back as the pattern.
        EXPECT_TRUE(result.contains(QStringLiteral("Pel")) && !result.contains(u'%'))
            << c.Pattern.left(40).toStdString();
    }
}

} // namespace
