// A tool image whose hot (active) look is a picture recoloured to the desktop's shadow colour.
// The recoloured picture is rendered when a hot image of a size is first shown, not when the
// icon is made: most are never shown, and none is needed before the first picture is.
#pragma once

#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QRgb>
#include <QString>

class TShadedIconEngine : public QIconEngine {
public:
    // Normal: the picture of every mode but the active one. Hot: the active picture, whose pixels
    // of the colour Source are drawn in Target.
    TShadedIconEngine(const QString& Normal, const QString& Hot, QRgb Source, QRgb Target);

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    QIconEngine* clone() const override;

private:
    QIcon normal_;
    QIcon hot_;
    QRgb source_;
    QRgb target_;
    QHash<quint64, QPixmap> shaded_; // by size
};

// The icon of TShadedIconEngine.
QIcon ShadedIcon(const QString& Normal, const QString& Hot, QRgb Source, QRgb Target);
