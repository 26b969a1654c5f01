// The desktop's own style, with the standard icons of tool-bar extension buttons made when first
// drawn: every tool bar makes one as it is built, reading several images of the style, though the
// button shows only when the bar is too short for its buttons.
#pragma once

#include <QProxyStyle>

class TApplicationStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap Icon, const QStyleOption* Option,
                       const QWidget* Widget) const override;
};
