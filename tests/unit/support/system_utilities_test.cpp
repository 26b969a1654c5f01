/*
 * Tests the error text lookup, the mapping of errno values to its codes, and the owner and
 * work-area queries.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "support/system_error_text.h"
#include "support/system_utilities.h"

namespace {

TEST(SystemUtilities, ErrorTexts) {
    EXPECT_EQ(SystemErrorText(0), QStringLiteral("The operation completed successfully"));
    // A known code gives its text, then the code as four hex digits in brackets. Code 0 has no
    // bracket, and an unknown code gives the bracket alone.
    EXPECT_EQ(SystemErrorText(2), QStringLiteral("The file was not found [0x0002]."));
    EXPECT_EQ(SystemErrorText(1155),
              QStringLiteral("No application is associated with this kind of file [0x0483]."));
    EXPECT_EQ(SystemErrorText(0x12345), QStringLiteral("[0x12345]")); // no text for the code
    errno = ENOENT;
    // -1 takes the code from errno, so ENOENT reads as code 2.
    EXPECT_EQ(SystemErrorText(-1), SystemErrorText(2));
    EXPECT_EQ(SystemErrorCodeOfErrno(EACCES), 5);
    EXPECT_EQ(SystemErrorCodeOfErrno(EROFS), 19);
}

TEST(SystemUtilities, OwnerAndWorkArea) {
    qputenv("ORGANIZATION", "Example Works");
    // The organization comes from the ORGANIZATION variable and is empty once that is unset.
    const TRegisteredOwner owner = GetRegisteredOwner();
    EXPECT_TRUE(owner.Success);
    EXPECT_EQ(owner.Organization, QStringLiteral("Example Works"));
    qunsetenv("ORGANIZATION");
    EXPECT_EQ(GetRegisteredOwner().Organization, QString());
    EXPECT_TRUE(GetWorkArea().isValid());
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("Pelo"));
}

} // namespace
