// What the window says about a picture: size texts, information lines, comment decoding, and the
// caption's path shortening.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include "viewer/picture_info.h"
#include "widgets/path_elider.h"

namespace {

// Boundaries of each unit: 1023 stays in bytes with no decimals, and 1024 becomes 1.00 KB. 2000 /
// 1024 = 1.953 shows as 1.95 KB. Just below the next unit, the value rounds up within the smaller
// unit rather than switching: 1048575 bytes give 1,024.00 KB, with the locale's thousands
// separator.
TEST(FileSizeTextTest, EachUnitWithTwoDecimals) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        uint64_t Size;
        const char* Text;
    } cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.00 KB"},
        {2000, "1.95 KB"},
        {1048575, "1,024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741823, "1,024.00 MB"},
        {1073741824, "1.00 GB"},
        // Beyond 4 GiB the whole size counts: its low 32 bits alone would read 1.00 GB.
        {5ull * 1073741824, "5.00 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeText(c.Size, english), QLatin1String(c.Text)) << c.Size;
}

// The creation time is checked with contains on its US English pieces, a 12-hour time and a short
// date, so the words joining them are left free.
TEST(InformationTextTest, DepthLineOnlyWhenKnown) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime created(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QString withDepth =
        InformationText(QStringLiteral("Animated Gif"), 120, 80, 8, 2000, created, english);
    const QStringList lines = withDepth.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Animated Gif (120 x 80) px"));
    EXPECT_EQ(lines[1], QStringLiteral("8 bits"));
    EXPECT_EQ(lines[2], QStringLiteral("1.95 KB"));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("2:07:09 PM"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("3/5/24"))) << lines[3].toStdString();

    // Without a depth there is no bits line, so the file size moves up to the second line and only
    // three lines remain.
    const QString withoutDepth =
        InformationText(QStringLiteral("Icon"), 32, 32, std::nullopt, 1023, created, english);
    EXPECT_EQ(withoutDepth.split(QStringLiteral("\r\n")).size(), 3);
    EXPECT_TRUE(withoutDepth.startsWith(QStringLiteral("Icon (32 x 32) px\r\n1023 Bytes\r\n")));
}

// The first string is é in valid UTF-8. The second holds é as a single Latin-1 byte, which is not
// valid UTF-8, so it falls back to Latin-1 and gives the same text.
TEST(CommentTextTest, Utf8WhenValidElseLatin1) {
    EXPECT_EQ(CommentText("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(CommentText("caf\xe9"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(CommentText("plain"), QStringLiteral("plain"));
    // A lone continuation byte is not UTF-8.
    EXPECT_EQ(CommentText("\x80x"), QString::fromLatin1("\x80x"));
}

// A fixed family and pixel size keep the metrics steady. Every width below is measured from the
// expected text itself, so exact glyph sizes do not matter.
TEST(ElidePathTest, KeepsTheFileNameAndTheRoot) {
    QFont font;
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString path = QStringLiteral("/home/user/pictures/holidays/2024/summer/beach.gif");
    const int full = metrics.horizontalAdvance(path);
    const auto width = [&](const char* Text) {
        return metrics.horizontalAdvance(QLatin1String(Text));
    };

    // Each width fits its expected text exactly. The root and as many trailing folders as fit are
    // kept, with an ellipsis for the whole folders dropped, and at last the root goes too.
    const struct {
        int Width;
        const char* Expected;
    } cases[] = {
        {full, "/home/user/pictures/holidays/2024/summer/beach.gif"},
        {width("/home/.../2024/summer/beach.gif"), "/home/.../2024/summer/beach.gif"},
        {width("/home/.../summer/beach.gif"), "/home/.../summer/beach.gif"},
        {width("/home/.../beach.gif"), "/home/.../beach.gif"},
        {width(".../beach.gif"), ".../beach.gif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElidePath(path, metrics, c.Width), QLatin1String(c.Expected)) << c.Width;

    // Narrower than the name: the name's beginning stays, ending in an ellipsis.
    const QString tiny = ElidePath(path, metrics, width(".../bea"));
    // Only a bound is checked, since where the name is cut depends on glyph widths.
    EXPECT_LE(metrics.horizontalAdvance(tiny), width(".../bea"));
    EXPECT_FALSE(tiny.contains(QStringLiteral("pictures")));

    // "&" is an ordinary character; a relative name keeps its file name.
    EXPECT_EQ(ElidePath(QStringLiteral("a&b/c&d/e.gif"), metrics, width(".../e.gif")),
              QStringLiteral(".../e.gif"));
}

} // namespace
