// A status bar of fixed-width panels drawn by itself: each panel has a width, a text, an
// alignment and a bevel; a panel may be drawn by its owner instead (OnDrawPanel gets its
// rectangle), which is how a progress bar is laid over it.
#pragma once

#include <functional>
#include <vector>

#include <QStatusBar>

class TStatusPanels : public QStatusBar {
    Q_OBJECT
public:
    struct TPanel {
        int Width = 50;
        QString Text;
        Qt::Alignment Alignment = Qt::AlignLeft;
        bool Bevel = true;
        bool OwnerDraw = false;
    };

    explicit TStatusPanels(QWidget* Parent = nullptr);

    void SetPanels(std::vector<TPanel> Panels);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    TPanel& Panel(int Index) { return panels_.at(Index); }
    const TPanel& Panel(int Index) const { return panels_.at(Index); }

    void SetPanelText(int Index, const QString& Text);
    void SetPanelWidth(int Index, int Width);
    void SetPanelOwnerDraw(int Index, bool OwnerDraw);
    // The panel's rectangle in this widget's coordinates.
    QRect PanelRect(int Index) const;

    // Free use by the owner (the main window marks the credit line with 1).
    int Tag = 0;

    std::function<void(int Index, const QRect& Rect)> OnDrawPanel;

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    std::vector<TPanel> panels_;
};
