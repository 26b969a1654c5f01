// Tool images: the hot picture recoloured at whatever size it is asked for, every other mode the
// normal picture as Qt's own SVG icons draw it (the disabled look made by the style).
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "viewer/tool_icon.h"

namespace {

QImage Pixels(const QPixmap& Pixmap) {
    return Pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ToolIconTest, HotPictureRecolouredAtEverySizeOtherModesAsQtDrawsThem) {
    const QString normal = QStringLiteral(":/toolbar/normal/0.svg");
    const QString hot = QStringLiteral(":/toolbar/hot/0.svg");
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    const QRgb shadow = qRgb(0x12, 0x34, 0x56);
    const QIcon icon = ToolImage(QStringLiteral("toolbar"), 0, grey, shadow);
    for (const int size : {16, 20, 32}) {
        const QImage plain = Pixels(QIcon(hot).pixmap(size, size));
        const QImage shaded = Pixels(icon.pixmap(size, size, QIcon::Active));
        ASSERT_EQ(shaded.size(), plain.size()) << size;
        int recoloured = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb was = plain.pixel(x, y);
                const QRgb is = shaded.pixel(x, y);
                // Edge pixels pass through a premultiplied pixmap and may round: compared where
                // opaque.
                if (qAlpha(was) != 255)
                    continue;
                if ((was & 0xFFFFFF) == (grey & 0xFFFFFF)) {
                    ++recoloured;
                    ASSERT_EQ(is, shadow) << size;
                } else {
                    ASSERT_EQ(is, was) << size;
                }
            }
        EXPECT_GT(recoloured, 0) << "the hot picture has grey to recolour at " << size;
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected})
            EXPECT_EQ(Pixels(icon.pixmap(size, size, mode)),
                      Pixels(QIcon(normal).pixmap(size, size, mode)))
                << size << " mode " << mode;
    }
}

TEST(ToolIconTest, NoPictureNoIcon) {
    EXPECT_TRUE(ToolImage(QStringLiteral("toolbar"), 99).isNull());
}

} // namespace
