/*
 * Draws a label as a link. It paints its own text in one of three colours chosen by enabled state
 * and hover, and underlines it while hovered. Its size hint is measured with the same font and
 * flags used for painting. Hover follows enter and leave events. A click is a left press followed
 * by a left release inside the label while it is enabled.
 */
#include "support/link_label.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

TKX_LinkLabel::TKX_LinkLabel(QWidget* Parent) : TKX_LinkLabel(QString(), Parent) {}

TKX_LinkLabel::TKX_LinkLabel(const QString& Text, QWidget* Parent)
    : QLabel(Text, Parent), FColorEnabled(Qt::blue), FColorDisabled(Qt::gray), FColorHot(Qt::blue) {
    // Transparent over whatever the parent draws; the window colour shows only if a style fills.
    setAutoFillBackground(false);
    setBackgroundRole(QPalette::Base);
    setCursor(Qt::PointingHandCursor);
}

void TKX_LinkLabel::SetColorEnabled(const QColor& Value) {
    if (Value == FColorEnabled)
        return;
    FColorEnabled = Value;
    update();
}

void TKX_LinkLabel::SetColorDisabled(const QColor& Value) {
    if (Value == FColorDisabled)
        return;
    FColorDisabled = Value;
    update();
}

void TKX_LinkLabel::SetColorHot(const QColor& Value) {
    if (Value == FColorHot)
        return;
    FColorHot = Value;
    update();
}

void TKX_LinkLabel::SetShowAccelChar(bool Value) {
    if (Value == FShowAccelChar)
        return;
    FShowAccelChar = Value;
    // The accelerator flag changes the measured text, so the geometry is refreshed as well as the
    // paint.
    updateGeometry();
    update();
}

QColor TKX_LinkLabel::CurrentColor() const {
    if (!isEnabled())
        return FColorDisabled;
    return FHot ? FColorHot : FColorEnabled;
}

void TKX_LinkLabel::SetHot(bool Value) {
    if (Value == FHot)
        return;
    FHot = Value;
    update();
}

int TKX_LinkLabel::TextFlags() const {
    // Horizontal alignment is mirrored for the layout direction before painting and measuring.
    int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    if (FShowAccelChar)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

QString TKX_LinkLabel::MeasuredText() const {
    // An empty label keeps the height of a line.
    QString shown = text();
    // A lone "&" shown as an accelerator would draw nothing, so it is measured as a space too.
    if (shown.isEmpty() || (FShowAccelChar && shown == QLatin1String("&")))
        return QStringLiteral(" ");
    return shown;
}

QSize TKX_LinkLabel::sizeHint() const {
    QFont labelFont = font();
    // Measured with the same underline state used when painting, so hover gives the same metrics.
    labelFont.setUnderline(FHot);
    const QFontMetrics metrics(labelFont);
    const int extra = 2 * margin();
    const QMargins margins = contentsMargins();
    QRect bounds(0, 0, 0, 0);
    // With word wrap and a usable width, the text is wrapped to the current content width.
    // Otherwise the empty rectangle yields the single-line extent.
    if (wordWrap() && width() > extra + margins.left() + margins.right())
        bounds = QRect(0, 0, width() - extra - margins.left() - margins.right(), 100000);
    const QRect needed =
        metrics.boundingRect(bounds, TextFlags() & ~Qt::AlignVertical_Mask, MeasuredText());
    return QSize(needed.width() + extra + margins.left() + margins.right(),
                 needed.height() + extra + margins.top() + margins.bottom());
}

QSize TKX_LinkLabel::minimumSizeHint() const {
    // A wrapping link may shrink to zero width but keeps its height.
    return wordWrap() ? QSize(0, sizeHint().height()) : sizeHint();
}

void TKX_LinkLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    QFont labelFont = font();
    labelFont.setUnderline(FHot);
    painter.setFont(labelFont);
    // Flat text in the disabled colour, not the engraved look of a disabled label.
    painter.setPen(CurrentColor());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.drawText(area, TextFlags(), text());
}

void TKX_LinkLabel::enterEvent(QEnterEvent* Event) {
    QLabel::enterEvent(Event);
    SetHot(true);
}

void TKX_LinkLabel::leaveEvent(QEvent* Event) {
    QLabel::leaveEvent(Event);
    SetHot(false);
}

void TKX_LinkLabel::changeEvent(QEvent* Event) {
    QLabel::changeEvent(Event);
    if (Event->type() != QEvent::EnabledChange)
        return;
    if (isEnabled()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setCursor(Qt::ForbiddenCursor);
        // Disabling clears hover so the link does not stay in the hot colour.
        SetHot(false);
    }
    update();
}

void TKX_LinkLabel::mousePressEvent(QMouseEvent* Event) {
    QLabel::mousePressEvent(Event);
    FPressed = Event->button() == Qt::LeftButton;
}

void TKX_LinkLabel::mouseReleaseEvent(QMouseEvent* Event) {
    QLabel::mouseReleaseEvent(Event);
    // A click needs the left button both pressed and released on the label. FPressed is cleared
    // either way, so a later release alone does not count.
    const bool click = FPressed && Event->button() == Qt::LeftButton &&
                       rect().contains(Event->position().toPoint());
    FPressed = false;
    if (click && isEnabled())
        emit clicked();
}
