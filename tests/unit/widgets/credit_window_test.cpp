// The credit window: its layout with the drop shadow, the animation playing one pass, and the
// GIF defaults it changes restored afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QTimer>

#include "gif/gif_defaults.h"
#include "viewer/credit_window.h"

namespace {

const QString CreditGif = QStringLiteral(PELO_CREDIT_GIF);

TEST(CreditWindow, FramedPictureWithASevenPixelShadow) {
    TformBy credit(nullptr, CreditGif);
    ASSERT_TRUE(credit.HasPicture());
    EXPECT_EQ(credit.panelCredit->pos(), QPoint(0, 0));
    EXPECT_EQ(credit.panelCredit->size(), QSize(189 + 2, 43 + 2));
    EXPECT_EQ(credit.panelBack->size(), QSize(7 + 191, 7 + 45));
    EXPECT_EQ(credit.shapeLeft->width(), 7);
    EXPECT_EQ(credit.shapeTop->height(), 7);
    EXPECT_TRUE(credit.windowFlags() & Qt::Tool);
}

TEST(CreditWindow, PlaysOnePassAndRestoresTheDefaults) {
    const TGIFDrawFlags saved = DefaultDrawFlags;
    DefaultDrawFlags = static_cast<TGIFDrawFlags>((saved & ~dfAnimate) | dfLoopForever | dfLoop);
    const TGIFDrawFlags before = DefaultDrawFlags;
    int shown = -1;
    bool animatedWhileOpen = false;
    // 1.44 s for the first frame and 0.18 s for each of the nine others, then a wait that a
    // second pass would use.
    QTimer::singleShot(4200, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* credit = qobject_cast<TformBy*>(widget)) {
                shown = credit->FramesShown();
                animatedWhileOpen =
                    (DefaultDrawFlags & dfAnimate) && !(DefaultDrawFlags & dfLoopForever);
                credit->close();
            }
    });
    TformBy::ShowCredit(nullptr, QStringLiteral("Pelo"), QPoint(40, 40), CreditGif);
    EXPECT_TRUE(animatedWhileOpen);
    EXPECT_EQ(shown, 10);
    EXPECT_EQ(DefaultDrawFlags, before);
    DefaultDrawFlags = saved;
}

TEST(CreditWindow, AMissingPictureLeavesAnEmptyFrame) {
    TformBy credit(nullptr, QStringLiteral(":/no/such.gif"));
    EXPECT_FALSE(credit.HasPicture());
}

} // namespace
