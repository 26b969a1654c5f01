/*
 * Table-driven tests of the string helpers: blank checks, accelerator stripping, bounded
 * replacement, line-break and semicolon conversion, and small searches over QStrings and char
 * buffers.
 */
#include <gtest/gtest.h>

#include "support/text_utilities.h"

namespace {

struct TTextCase {
    const char* Input;
    const char* Expected;
};

TEST(TextUtilities, BlankAndAccelerators) {
    EXPECT_TRUE(IsBlank(QString()));
    // Tabs, line breaks and the control character 0x01 all count as blank.
    EXPECT_TRUE(IsBlank(QStringLiteral(" \t\r\n\x01")));
    EXPECT_FALSE(IsBlank(QStringLiteral("  a ")));
    EXPECT_FALSE(IsBlank(QStringLiteral("\u00a0"))); // a no-break space is a character

    const TTextCase cases[] = {
        {"a&&b", "a&b"}, {"&Save", "Save"}, {"Save", "Save"}, {"&", ""}, {"x&y&z", "xy&z"}};
    for (const TTextCase& testCase : cases)
        EXPECT_EQ(StripAccel(QString::fromUtf8(testCase.Input)),
                  QString::fromUtf8(testCase.Expected))
            << testCase.Input;
}

TEST(TextUtilities, ReplaceTextCountsAndCase) {
    struct TCase {
        const char *Text, *Find, *Replacement;
        int Max;
        const char* Expected;
    };
    // Max 0 replaces every match, and a positive Max stops after that many. Matching is
    // case-sensitive and runs left to right without overlap ("aaa" becomes "ba"). Inserted text is
    // not searched again ("XX" becomes "XXXX").
    const TCase cases[] = {
        {"aXbXcX", "X", "--", 0, "a--b--c--"}, {"aXbXcX", "X", "", 2, "abcX"},
        {"aXbxc", "x", "Y", 0, "aXbYc"},       {"aaa", "aa", "b", 0, "ba"},
        {"none", "q", "z", 0, "none"},         {"XX", "X", "XX", 0, "XXXX"},
    };
    for (const TCase& testCase : cases)
        EXPECT_EQ(ReplaceText(testCase.Text, testCase.Find, testCase.Replacement, testCase.Max),
                  QString::fromUtf8(testCase.Expected))
            << testCase.Text << " " << testCase.Find;
}

TEST(TextUtilities, LineBreaksAndSemicolons) {
    EXPECT_EQ(LineBreaksTo(QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("|")),
              QStringLiteral("a|b|c|d"));
    // "\r\n" counts as one break, so "\n", "\r" and "\r\n" give three separators.
    EXPECT_EQ(LineBreaksTo(QStringLiteral("\n\r\r\n"), QStringLiteral("/")), QStringLiteral("//"
                                                                                            "/"));

    // A ";" followed by text becomes "\r" and the spaces after it are dropped; a ";" at the end
    // stays.
    const TTextCase cases[] = {
        {"one;two; three", "one\rtwo\rthree"},
        {"a;   b", "a\rb"},
        {"end;", "end;"},
        {"a;;b", "a;\rb"}, // the first ";" is followed by ";", the second by "b"
        {";x", "\rx"},
        {"plain", "plain"},
    };
    for (const TTextCase& testCase : cases)
        EXPECT_EQ(SemicolonsToLines(testCase.Input), QString::fromUtf8(testCase.Expected))
            << testCase.Input;
}

TEST(TextUtilities, SmallHelpers) {
    // Contains takes the part to find first and matches case.
    EXPECT_TRUE(Contains(QStringLiteral("lo W"), QStringLiteral("Hello World")));
    EXPECT_FALSE(Contains(QStringLiteral("lo w"), QStringLiteral("Hello World")));
    // Case folding also covers accented letters.
    EXPECT_TRUE(SameTextNoCase(QStringLiteral("ÉCOLE"), QStringLiteral("école")));
    EXPECT_FALSE(SameTextNoCase(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(LeftText(QStringLiteral("abcdef"), 2), QStringLiteral("ab"));
    EXPECT_EQ(RightText(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
    // Counts beyond the string are clamped, and a negative count gives an empty string.
    EXPECT_EQ(LeftText(QStringLiteral("ab"), 9), QStringLiteral("ab"));
    EXPECT_EQ(RightText(QStringLiteral("ab"), -1), QString());
    EXPECT_EQ(IifInt(true, 1, 2), 1);
    EXPECT_EQ(IifText(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));

    const char buffer[] = {'a', 'b', 'c', '\0', 'd'};
    // FindChar scans exactly the given length and passes over '\0', so 'd' at index 4 is found
    // only with length 5.
    EXPECT_EQ(FindChar(buffer, 'c', 5), std::optional<std::size_t>(2));
    EXPECT_EQ(FindChar(buffer, 'd', 4), std::nullopt); // beyond the length
    EXPECT_EQ(FindChar(buffer, 'd', 5), std::optional<std::size_t>(4));
    EXPECT_EQ(BoundedLength(buffer, 10), 3u);
    EXPECT_EQ(BoundedLength(buffer, 1), 2u); // looks at maximum + 1 characters
    // With 0 the one character read is 'a', not '\0', so the result is 1.
    EXPECT_EQ(BoundedLength(buffer, 0), 1u);
}

} // namespace
