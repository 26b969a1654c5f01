/*
 * Tests TKX_LinkLabel, a clickable label whose colour follows its enabled, disabled and hot
 * states. The fixture shows a label with three distinct colours so that each state can be told
 * apart in grabbed pixels. It sends enter and leave events directly instead of moving a pointer.
 * Paint counts come from an event filter, and queued paints are flushed with processEvents before
 * counts or pixels are compared.
 */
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
    // Only counts; returning false lets every event, paints included, still reach the label.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

void Enter(QWidget& Widget) {
    // Sent synchronously, so the label's hot state has changed by the time sendEvent returns.
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&Widget, &event);
}

void Leave(QWidget& Widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&Widget, &event);
}

// Whether the label's picture holds a pixel of Colour and how many rows contain it.
int RowsWithColour(QWidget& Widget, const QColor& Colour) {
    // grab renders the widget as it would paint now; RGB32 makes every pixel opaque, so QColor
    // equality compares red, green and blue only.
    const QImage image = Widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == Colour) {
                // A row counts once and the scan moves on, so a row with 40 red pixels adds 1.
                ++rows;
                break;
            }
    return rows;
}

class LinkLabel : public testing::Test {
protected:
    void SetUp() override {
        Label.setText(QStringLiteral("www.varnholt.example"));
        Label.SetColorEnabled(QColor(0, 0, 0));
        Label.SetColorDisabled(QColor(128, 128, 128));
        Label.SetColorHot(QColor(255, 0, 0));
        // Sized to its hint so the grabbed picture holds just the text and its underline.
        Label.resize(Label.sizeHint());
        Label.show();
        // Lets the window appear and paint before the test starts.
        QApplication::processEvents();
        // The offscreen pointer may rest over the new window: start with the mouse away.
        Leave(Label);
        QApplication::processEvents();
    }
    TKX_LinkLabel Label;
};

TEST(LinkLabelDefaults, ColoursAndCursor) {
    TKX_LinkLabel label;
    EXPECT_EQ(label.ColorEnabled(), QColor(Qt::blue));
    EXPECT_EQ(label.ColorDisabled(), QColor(Qt::gray));
    // The default hot colour equals the default enabled colour.
    EXPECT_EQ(label.ColorHot(), QColor(Qt::blue));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(label.autoFillBackground());
    EXPECT_FALSE(label.Hot());
}

TEST_F(LinkLabel, HotFollowsTheMouseAndDisabledWins) {
    // After the fixture's Leave the label is not hot, so the enabled colour applies.
    EXPECT_EQ(Label.CurrentColor(), QColor(0, 0, 0));
    Enter(Label);
    EXPECT_TRUE(Label.Hot());
    EXPECT_EQ(Label.CurrentColor(), QColor(255, 0, 0));
    const int hotRows = RowsWithColour(Label, QColor(255, 0, 0));
    EXPECT_GT(hotRows, 0);
    Leave(Label);
    EXPECT_FALSE(Label.Hot());
    EXPECT_EQ(RowsWithColour(Label, QColor(255, 0, 0)), 0);
    // The underline adds a row of text colour below the letters.
    EXPECT_LT(RowsWithColour(Label, QColor(0, 0, 0)), hotRows);

    Enter(Label);
    Label.setEnabled(false); // disabling while hot removes the underline at once
    EXPECT_FALSE(Label.Hot());
    // A disabled label shows the forbidden cursor and the disabled colour.
    EXPECT_EQ(Label.cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(Label.CurrentColor(), QColor(128, 128, 128));
    Enter(Label); // the mouse over a disabled label still draws the disabled colour
    EXPECT_EQ(Label.CurrentColor(), QColor(128, 128, 128));
    // The pixels confirm that the disabled colour is drawn and no hot red appears.
    EXPECT_GT(RowsWithColour(Label, QColor(128, 128, 128)), 0);
    EXPECT_EQ(RowsWithColour(Label, QColor(255, 0, 0)), 0);
    Label.setEnabled(true);
    // Enabling again restores the pointing hand.
    EXPECT_EQ(Label.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LinkLabel, RepaintsOnlyOnChange) {
    TPaintCounter counter;
    Label.installEventFilter(&counter);
    // Setting each colour to the value it already has, and leaving a label that is not hot, must
    // schedule no paint.
    Label.SetColorHot(QColor(255, 0, 0));
    Label.SetColorEnabled(QColor(0, 0, 0));
    Label.SetColorDisabled(QColor(128, 128, 128));
    Leave(Label);
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 0);
    // A real change of the colour in use paints once.
    Label.SetColorEnabled(QColor(0, 0, 200));
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 1);
    Enter(Label);
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 2);
    // A second enter while already hot changes nothing, so the count stays at 2.
    Enter(Label);
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 2);
}

TEST_F(LinkLabel, ClickedOnlyWhenEnabled) {
    int clicks = 0;
    QObject::connect(&Label, &TKX_LinkLabel::clicked, [&clicks] { ++clicks; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // A press and release at the same point emit clicked once.
    QApplication::sendEvent(&Label, &press);
    QApplication::sendEvent(&Label, &release);
    EXPECT_EQ(clicks, 1);
    Label.setEnabled(false);
    // While disabled, the same pair emits nothing.
    QApplication::sendEvent(&Label, &press);
    QApplication::sendEvent(&Label, &release);
    EXPECT_EQ(clicks, 1);
}

TEST(LinkLabelMeasure, EmptyTextKeepsALine) {
    TKX_LinkLabel empty;
    TKX_LinkLabel text(QStringLiteral("x"));
    TKX_LinkLabel amp(QStringLiteral("&"));
    // Even with no text the hint keeps one line's height, equal to that of a one-letter label.
    EXPECT_GT(empty.sizeHint().height(), 0);
    EXPECT_EQ(empty.sizeHint().height(), text.sizeHint().height());
    EXPECT_EQ(amp.sizeHint(), empty.sizeHint()); // a lone "&" shows nothing
    amp.SetShowAccelChar(false);                 // ... unless drawn literally
    EXPECT_NE(amp.sizeHint().width(), empty.sizeHint().width());
    // With accelerators shown, "&&" draws a single "&", so it measures the same as a literal
    // "a&b".
    TKX_LinkLabel accel(QStringLiteral("a&&b"));
    TKX_LinkLabel plain(QStringLiteral("a&b"));
    plain.SetShowAccelChar(false);
    EXPECT_EQ(accel.sizeHint(), plain.sizeHint());
}

} // namespace
