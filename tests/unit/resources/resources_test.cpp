// The resource library linked into a program: every image the windows ask for by path is there,
// draws at the sizes the tool bar uses, and the cursor has the size its hot spot assumes.

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace {

struct ImageSet {
    const char* folder;
    int count;
};

constexpr ImageSet kImageSets[] = {{"toolbar", 13}, {"speed", 5}, {"zoom", 3}};

// Share of pixels with some opacity: a blank or nearly blank image is a broken drawing.
double CoveredShare(const QImage& image) {
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++covered;
    return double(covered) / (image.width() * image.height());
}

TEST(Resources, EveryListImageDrawsInBothForms) {
    for (const ImageSet& set : kImageSets) {
        for (const char* form : {"normal", "hot"}) {
            for (int index = 0; index < set.count; ++index) {
                const QString path =
                    QStringLiteral(":/%1/%2/%3.svg").arg(set.folder, form).arg(index);
                SCOPED_TRACE(path.toStdString());
                ASSERT_TRUE(QFile::exists(path));
                for (int size : {16, 24}) {
                    const QImage image = QIcon(path).pixmap(size, size).toImage();
                    ASSERT_EQ(image.size(), QSize(size, size));
                    EXPECT_GT(CoveredShare(image), 0.15);
                }
            }
            // One past the last index is absent: the list has exactly its documented length.
            EXPECT_FALSE(QFile::exists(
                QStringLiteral(":/%1/%2/%3.svg").arg(set.folder, form).arg(set.count)));
        }
    }
}

TEST(Resources, NormalAndHotFormsDiffer) {
    for (const ImageSet& set : kImageSets) {
        for (int index = 0; index < set.count; ++index) {
            const QImage normal =
                QIcon(QStringLiteral(":/%1/normal/%2.svg").arg(set.folder).arg(index))
                    .pixmap(16, 16)
                    .toImage();
            const QImage hot = QIcon(QStringLiteral(":/%1/hot/%2.svg").arg(set.folder).arg(index))
                                   .pixmap(16, 16)
                                   .toImage();
            EXPECT_NE(normal, hot) << set.folder << " " << index;
        }
    }
}

TEST(Resources, PickColorCursorIs32By32WithItsTipAtTheHotSpot) {
    const QImage cursor(QStringLiteral(":/cursors/pickcolor.png"));
    ASSERT_FALSE(cursor.isNull());
    EXPECT_EQ(cursor.size(), QSize(32, 32));
    // The hot spot (1, 30) is drawn; the corner opposite the tip is empty.
    EXPECT_GT(qAlpha(cursor.pixel(1, 30)), 128);
    EXPECT_EQ(qAlpha(cursor.pixel(0, 0)), 0);
}

TEST(Resources, CreditAnimationIsAGif) {
    QFile credit(QStringLiteral(":/credit/credit.gif"));
    ASSERT_TRUE(credit.open(QIODevice::ReadOnly));
    EXPECT_TRUE(credit.read(6).startsWith("GIF8"));
    EXPECT_GT(credit.size(), 100);
}

TEST(Resources, ApplicationIconDraws) {
    const QImage icon = QIcon(QStringLiteral(":/icons/pelo.svg")).pixmap(64, 64).toImage();
    ASSERT_EQ(icon.size(), QSize(64, 64));
    EXPECT_GT(CoveredShare(icon), 0.5);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
