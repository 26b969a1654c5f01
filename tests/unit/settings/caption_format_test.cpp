#include <gtest/gtest.h>

#include "settings/caption_format.h"

namespace {

TEST(CaptionFormat, FillsStringPlaceholdersOrLeavesTheTextUnformatted) {
    struct Case {
        const char* Pattern;
        const char* Expected;
    };
    const Case Cases[] = {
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
    for (const Case& C : Cases)
        EXPECT_EQ(FormatOrUnformatted(QString::fromUtf8(C.Pattern), {QStringLiteral("Pelo")}),
                  QString::fromUtf8(C.Expected))
            << C.Pattern;
}

TEST(CaptionFormat, WidthsAndTheWholeTextStayBoundedWhateverALanguageFileSays) {
    // The longest pattern a settings value can hold, every placeholder asking for a huge width.
    QString Repeated;
    while (Repeated.size() + 9 <= 2047)
        Repeated += QStringLiteral("%0:99999s");
    struct Case {
        QString Pattern;
        qsizetype Length;
    };
    const Case Cases[] = {
        {QStringLiteral("[%0:2000s]"), 1 + MaxFormatWidth + 1},
        {QStringLiteral("[%-5000s]"), 1 + MaxFormatWidth + 1},
        {QStringLiteral("[%.3000s]"), 1 + 4 + 1}, // a precision only shortens
        {QStringLiteral("%0:1024s%0:1024s%0:1024s"), MaxFormattedLength},
        {Repeated, MaxFormattedLength},
    };
    for (const Case& C : Cases) {
        const QString Result = FormatOrUnformatted(C.Pattern, {QStringLiteral("Pelo")});
        EXPECT_EQ(Result.size(), C.Length) << C.Pattern.left(40).toStdString();
        // Formatted, not given back as the pattern.
        EXPECT_TRUE(Result.contains(QStringLiteral("Pel")) && !Result.contains(u'%'))
            << C.Pattern.left(40).toStdString();
    }
}

} // namespace
