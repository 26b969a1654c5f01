#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>

#include "support/link_label.h"

namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

void Enter(QWidget& Widget) {
    QEnterEvent Event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&Widget, &Event);
}

void Leave(QWidget& Widget) {
    QEvent Event(QEvent::Leave);
    QApplication::sendEvent(&Widget, &Event);
}

// Whether the label's picture holds a pixel of Colour and how many rows contain it.
int RowsWithColour(QWidget& Widget, const QColor& Colour) {
    const QImage Image = Widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int Rows = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (QColor(Image.pixel(X, Y)) == Colour) {
                ++Rows;
                break;
            }
    return Rows;
}

class LinkLabel : public testing::Test {
protected:
    void SetUp() override {
        Label.setText(QStringLiteral("www.varnholt.example"));
        Label.SetColorEnabled(QColor(0, 0, 0));
        Label.SetColorDisabled(QColor(128, 128, 128));
        Label.SetColorHot(QColor(255, 0, 0));
        Label.resize(Label.sizeHint());
        Label.show();
        QApplication::processEvents();
        // The offscreen pointer may rest over the new window: start with the mouse away.
        Leave(Label);
        QApplication::processEvents();
    }
    TKX_LinkLabel Label;
};

TEST(LinkLabelDefaults, ColoursAndCursor) {
    TKX_LinkLabel Label;
    EXPECT_EQ(Label.ColorEnabled(), QColor(Qt::blue));
    EXPECT_EQ(Label.ColorDisabled(), QColor(Qt::gray));
    EXPECT_EQ(Label.ColorHot(), QColor(Qt::blue));
    EXPECT_EQ(Label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(Label.autoFillBackground());
    EXPECT_FALSE(Label.Hot());
}

TEST_F(LinkLabel, HotFollowsTheMouseAndDisabledWins) {
    EXPECT_EQ(Label.CurrentColor(), QColor(0, 0, 0));
    Enter(Label);
    EXPECT_TRUE(Label.Hot());
    EXPECT_EQ(Label.CurrentColor(), QColor(255, 0, 0));
    const int HotRows = RowsWithColour(Label, QColor(255, 0, 0));
    EXPECT_GT(HotRows, 0);
    Leave(Label);
    EXPECT_FALSE(Label.Hot());
    EXPECT_EQ(RowsWithColour(Label, QColor(255, 0, 0)), 0);
    // The underline adds a row of text colour below the letters.
    EXPECT_LT(RowsWithColour(Label, QColor(0, 0, 0)), HotRows);

    Enter(Label);
    Label.setEnabled(false); // disabling while hot removes the underline at once
    EXPECT_FALSE(Label.Hot());
    EXPECT_EQ(Label.cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(Label.CurrentColor(), QColor(128, 128, 128));
    Enter(Label); // the mouse over a disabled label still draws the disabled colour
    EXPECT_EQ(Label.CurrentColor(), QColor(128, 128, 128));
    EXPECT_GT(RowsWithColour(Label, QColor(128, 128, 128)), 0);
    EXPECT_EQ(RowsWithColour(Label, QColor(255, 0, 0)), 0);
    Label.setEnabled(true);
    EXPECT_EQ(Label.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LinkLabel, RepaintsOnlyOnChange) {
    TPaintCounter Counter;
    Label.installEventFilter(&Counter);
    Label.SetColorHot(QColor(255, 0, 0));
    Label.SetColorEnabled(QColor(0, 0, 0));
    Label.SetColorDisabled(QColor(128, 128, 128));
    Leave(Label);
    QApplication::processEvents();
    EXPECT_EQ(Counter.Count, 0);
    Label.SetColorEnabled(QColor(0, 0, 200));
    QApplication::processEvents();
    EXPECT_EQ(Counter.Count, 1);
    Enter(Label);
    QApplication::processEvents();
    EXPECT_EQ(Counter.Count, 2);
    Enter(Label);
    QApplication::processEvents();
    EXPECT_EQ(Counter.Count, 2);
}

TEST_F(LinkLabel, ClickedOnlyWhenEnabled) {
    int Clicks = 0;
    QObject::connect(&Label, &TKX_LinkLabel::clicked, [&Clicks] { ++Clicks; });
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&Label, &Press);
    QApplication::sendEvent(&Label, &Release);
    EXPECT_EQ(Clicks, 1);
    Label.setEnabled(false);
    QApplication::sendEvent(&Label, &Press);
    QApplication::sendEvent(&Label, &Release);
    EXPECT_EQ(Clicks, 1);
}

TEST(LinkLabelMeasure, EmptyTextKeepsALine) {
    TKX_LinkLabel Empty;
    TKX_LinkLabel Text(QStringLiteral("x"));
    TKX_LinkLabel Amp(QStringLiteral("&"));
    EXPECT_GT(Empty.sizeHint().height(), 0);
    EXPECT_EQ(Empty.sizeHint().height(), Text.sizeHint().height());
    EXPECT_EQ(Amp.sizeHint(), Empty.sizeHint()); // a lone "&" shows nothing
    Amp.SetShowAccelChar(false);                 // ... unless drawn literally
    EXPECT_NE(Amp.sizeHint().width(), Empty.sizeHint().width());
    TKX_LinkLabel Accel(QStringLiteral("a&&b"));
    TKX_LinkLabel Plain(QStringLiteral("a&b"));
    Plain.SetShowAccelChar(false);
    EXPECT_EQ(Accel.sizeHint(), Plain.sizeHint());
}

} // namespace
