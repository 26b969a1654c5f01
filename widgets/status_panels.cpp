/*
 * Paints a row of panels, placed left to right by their widths with a 2-pixel gap, and stretches
 * the last one to the bar's right edge. Setters change panels_ and ask for a repaint. Owner-drawn
 * panels are skipped by the painter and handed to OnDrawPanel with their rectangle on paint, on
 * resize and when owner drawing is turned on. at() throws on a bad index.
 */
#include "widgets/status_panels.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace {
constexpr int PanelGap = 2;
} // namespace

TStatusPanels::TStatusPanels(QWidget* Parent) : QStatusBar(Parent) {
    setSizeGripEnabled(false);
    setMinimumHeight(fontMetrics().height() + 8);
}

void TStatusPanels::SetPanels(std::vector<TPanel> Panels) {
    panels_ = std::move(Panels);
    update();
}

void TStatusPanels::SetPanelText(int Index, const QString& Text) {
    // Unchanged text causes no repaint; changed text repaints only that panel.
    if (panels_.at(Index).Text == Text)
        return;
    panels_.at(Index).Text = Text;
    update(PanelRect(Index));
}

void TStatusPanels::SetPanelWidth(int Index, int Width) {
    // A negative width is clamped to 0.
    panels_.at(Index).Width = std::max(Width, 0);
    update();
}

void TStatusPanels::SetPanelOwnerDraw(int Index, bool OwnerDraw) {
    panels_.at(Index).OwnerDraw = OwnerDraw;
    update();
    // The owner gets the rectangle at once, so it can place its overlay before the next paint.
    if (OwnerDraw && OnDrawPanel)
        OnDrawPanel(Index, PanelRect(Index));
}

QRect TStatusPanels::PanelRect(int Index) const {
    int left = 0;
    // Widths 50, 80, 40 put the third panel at 50+2+80+2 = 134; on a 300-pixel bar it becomes
    // max(40, 166) = 166 wide.
    for (int i = 0; i < Index; ++i)
        left += panels_[i].Width + PanelGap;
    int width = panels_.at(Index).Width;
    // The last panel takes what is left of the bar.
    if (Index == PanelCount() - 1)
        width = std::max(width, this->width() - left);
    return QRect(left, 1, width, height() - 2);
}

void TStatusPanels::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < PanelCount(); ++i) {
        const TPanel& panel = panels_[i];
        const QRect rect = PanelRect(i);
        if (panel.OwnerDraw) {
            if (OnDrawPanel)
                OnDrawPanel(i, rect);
            continue;
        }
        if (panel.Bevel) {
            QStyleOptionFrame frame;
            frame.initFrom(this);
            frame.rect = rect;
            frame.lineWidth = 1;
            frame.state |= QStyle::State_Sunken;
            frame.frameShape = QFrame::Panel;
            style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect.adjusted(3, 0, -3, 0),
                         static_cast<int>(panel.Alignment | Qt::AlignVCenter | Qt::TextSingleLine),
                         panel.Text);
    }
}

void TStatusPanels::mouseDoubleClickEvent(QMouseEvent*) {
    emit DoubleClicked();
}

void TStatusPanels::resizeEvent(QResizeEvent* Event) {
    // The last panel's rectangle follows the bar's width, so owner-drawn panels are told their
    // rectangles again after every resize.
    QStatusBar::resizeEvent(Event);
    for (int i = 0; i < PanelCount(); ++i)
        if (panels_[i].OwnerDraw && OnDrawPanel)
            OnDrawPanel(i, PanelRect(i));
}
