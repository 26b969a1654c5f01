// The application style: the extension buttons' standard icons, made when first drawn, look as
// the desktop style's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "viewer/application_style.h"

namespace {

TEST(ApplicationStyleTest, ExtensionIconsAreTheStylesOwn) {
    TApplicationStyle style;
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_DialogOkButton}) {
        const QIcon made = style.standardIcon(icon, nullptr, nullptr);
        const QIcon own = style.baseStyle()->standardIcon(icon);
        ASSERT_FALSE(own.isNull()) << icon;
        for (const int size : {8, 16}) {
            EXPECT_EQ(made.actualSize(QSize(size, size)), own.actualSize(QSize(size, size)));
            EXPECT_EQ(made.pixmap(size, size).toImage(), own.pixmap(size, size).toImage())
                << icon << " at " << size;
        }
    }
}

} // namespace
