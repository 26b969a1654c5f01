// A picture that reports clicks, for icons and logos in dialogs.
#pragma once

#include <QLabel>

class TKX_ImageLabel : public QLabel {
    Q_OBJECT

public:
    explicit TKX_ImageLabel(QWidget* Parent = nullptr);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
};
