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

} // namespace
