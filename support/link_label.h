// A label that behaves like a hyperlink: hand cursor, a hot colour and underline while the mouse
// is over it, a flat colour of its own when disabled. What a click does is up to the owner.
#pragma once

#include <QColor>
#include <QLabel>

class TKX_LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit TKX_LinkLabel(QWidget* Parent = nullptr);
    explicit TKX_LinkLabel(const QString& Text, QWidget* Parent = nullptr);

    QColor ColorEnabled() const { return FColorEnabled; }
    void SetColorEnabled(const QColor& Value);
    QColor ColorDisabled() const { return FColorDisabled; }
    void SetColorDisabled(const QColor& Value);
    QColor ColorHot() const { return FColorHot; }
    void SetColorHot(const QColor& Value);

    // "&" marks an accelerator (drawn underlined) when on, a literal "&" when off. On by default.
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);

    // The mouse is over the label.
    bool Hot() const { return FHot; }
    // The colour the text is drawn in now.
    QColor CurrentColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void SetHot(bool Value);
    int TextFlags() const;
    QString MeasuredText() const;

    QColor FColorEnabled;
    QColor FColorDisabled;
    QColor FColorHot;
    bool FShowAccelChar = true;
    bool FHot = false;
    bool FPressed = false;
};
