// Tool images drawn from SVG resources when a size of them is first shown: the window makes some
// forty icons as it is built, and only the tool bar's are needed before the first picture is on
// screen. A hot (active) picture may have its pixels of one colour drawn in another: the
// desktop's shadow colour.
#pragma once

#include <memory>

#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QRgb>
#include <QString>

class QSvgRenderer;

class TToolIconEngine : public QIconEngine {
public:
    // Normal: the picture of every mode but the active one (the disabled and selected looks made
    // from it by the style). Hot: the active picture, whose pixels of the colour Source are drawn
    // in Target; empty when the active look is the normal one.
    TToolIconEngine(const QString& Normal, const QString& Hot, QRgb Source, QRgb Target);
    TToolIconEngine(const TToolIconEngine& Other);
    ~TToolIconEngine() override;

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State,
                         qreal Scale) override;
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    QString key() const override;
    QIconEngine* clone() const override;

private:
    // The picture of a file rendered at Size, transparent around it.
    QImage Render(const QString& File, std::unique_ptr<QSvgRenderer>& Renderer, const QSize& Size);

    QString normalFile_;
    QString hotFile_;
    QRgb source_;
    QRgb target_;
    // Parsed when first drawn, then kept for other sizes.
    std::unique_ptr<QSvgRenderer> normal_;
    std::unique_ptr<QSvgRenderer> hot_;
    QHash<quint64, QPixmap> pixmaps_; // by mode and size
};

// The tool image of the resources' Group and Index (":/Group/normal/Index.svg", with the hot
// picture of ":/Group/hot/Index.svg" when there is one); a null icon when there is no picture.
// Hot pixels of the colour Source are drawn in Target.
QIcon ToolImage(const QString& Group, int Index, QRgb Source = 0, QRgb Target = 0);
