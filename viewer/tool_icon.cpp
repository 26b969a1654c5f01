#include "viewer/shaded_icon.h"

#include <QImage>
#include <QPainter>

#include "support/recolour_bitmap.h"

TShadedIconEngine::TShadedIconEngine(const QString& Normal, const QString& Hot, QRgb Source,
                                     QRgb Target)
    : normal_(Normal), hot_(Hot), source_(Source), target_(Target) {}

void TShadedIconEngine::paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode,
                              QIcon::State State) {
    Painter->drawPixmap(Rect, pixmap(Rect.size(), Mode, State));
}

QPixmap TShadedIconEngine::pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) {
    if (Mode != QIcon::Active)
        return normal_.pixmap(Size, Mode, State);
    const quint64 key = (quint64(uint(Size.width())) << 32) | uint(Size.height());
    auto found = shaded_.constFind(key);
    if (found != shaded_.constEnd())
        return *found;
    QImage image = hot_.pixmap(Size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb source[] = {source_};
    const QRgb target[] = {target_};
    RecolourBitmap(image, source, target);
    return *shaded_.insert(key, QPixmap::fromImage(image));
}

QSize TShadedIconEngine::actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) {
    return (Mode == QIcon::Active ? hot_ : normal_).actualSize(Size, QIcon::Normal, State);
}

QIconEngine* TShadedIconEngine::clone() const {
    return new TShadedIconEngine(*this);
}

QIcon ShadedIcon(const QString& Normal, const QString& Hot, QRgb Source, QRgb Target) {
    return QIcon(new TShadedIconEngine(Normal, Hot, Source, Target));
}
