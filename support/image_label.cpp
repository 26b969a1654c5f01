/*
 * A QLabel that emits clicked when a left-button release lands inside it, and doubleClicked on a
 * left double click, each after the base handling.
 */
#include "support/image_label.h"

#include <QMouseEvent>

TKX_ImageLabel::TKX_ImageLabel(QWidget* Parent) : QLabel(Parent) {}

void TKX_ImageLabel::mouseReleaseEvent(QMouseEvent* Event) {
    QLabel::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}

void TKX_ImageLabel::mouseDoubleClickEvent(QMouseEvent* Event) {
    QLabel::mouseDoubleClickEvent(Event);
    if (Event->button() == Qt::LeftButton)
        emit doubleClicked();
}
