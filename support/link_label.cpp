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
    int Flags = QStyle::visualAlignment(layoutDirection(), alignment());
    if (wordWrap())
        Flags |= Qt::TextWordWrap;
    if (FShowAccelChar)
        Flags |= Qt::TextShowMnemonic;
    return Flags;
}

QString TKX_LinkLabel::MeasuredText() const {
    // An empty label keeps the height of a line.
    const QString Text = text();
    if (Text.isEmpty() || (FShowAccelChar && Text == QLatin1String("&")))
        return QStringLiteral(" ");
    return Text;
}

QSize TKX_LinkLabel::sizeHint() const {
    QFont Font = font();
    Font.setUnderline(FHot);
    const QFontMetrics Metrics(Font);
    const int Extra = 2 * margin();
    const QMargins Margins = contentsMargins();
    QRect Bounds(0, 0, 0, 0);
    if (wordWrap() && width() > Extra + Margins.left() + Margins.right())
        Bounds = QRect(0, 0, width() - Extra - Margins.left() - Margins.right(), 100000);
    const QRect Needed =
        Metrics.boundingRect(Bounds, TextFlags() & ~Qt::AlignVertical_Mask, MeasuredText());
    return QSize(Needed.width() + Extra + Margins.left() + Margins.right(),
                 Needed.height() + Extra + Margins.top() + Margins.bottom());
}

QSize TKX_LinkLabel::minimumSizeHint() const {
    return wordWrap() ? QSize(0, sizeHint().height()) : sizeHint();
}

void TKX_LinkLabel::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    drawFrame(&Painter);
    QFont Font = font();
    Font.setUnderline(FHot);
    Painter.setFont(Font);
    // Flat text in the disabled colour, not the engraved look of a disabled label.
    Painter.setPen(CurrentColor());
    const QRect Area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    Painter.drawText(Area, TextFlags(), text());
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
    const bool Click = FPressed && Event->button() == Qt::LeftButton &&
                       rect().contains(Event->position().toPoint());
    FPressed = false;
    if (Click && isEnabled())
        emit clicked();
}
