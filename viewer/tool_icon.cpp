/*
 * Provides an icon engine that renders a normal SVG, and an optional hot one, into pixmaps only
 * when a size is asked for, and a factory that builds such icons from resource paths. Both paint
 * and pixmap go through scaledPixmap, which looks in a cache keyed by mode and pixel size before
 * rendering. Each SVG renderer is parsed on first use and kept for later sizes. A copied engine
 * starts with the cached pixmaps but no renderers.
 */
#include "viewer/tool_icon.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include "support/recolour_bitmap.h"

TToolIconEngine::TToolIconEngine(const QString& Normal, const QString& Hot, QRgb Source,
                                 QRgb Target)
    : normalFile_(Normal), hotFile_(Hot), source_(Source), target_(Target) {}

TToolIconEngine::TToolIconEngine(const TToolIconEngine& Other)
    : QIconEngine(Other), normalFile_(Other.normalFile_), hotFile_(Other.hotFile_),
      source_(Other.source_), target_(Other.target_), pixmaps_(Other.pixmaps_) {}

TToolIconEngine::~TToolIconEngine() = default;

void TToolIconEngine::paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode,
                            QIcon::State State) {
    // The device's pixel ratio keeps the pixmap sharp on high-density screens; without a device it
    // is drawn at ratio 1.
    const qreal scale = Painter->device() != nullptr ? Painter->device()->devicePixelRatioF() : 1;
    Painter->drawPixmap(Rect, scaledPixmap(Rect.size(), Mode, State, scale));
}

QPixmap TToolIconEngine::pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) {
    return scaledPixmap(Size, Mode, State, 1);
}

QPixmap TToolIconEngine::scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State,
                                      qreal Scale) {
    const QSize pixels = Size * Scale;
    if (pixels.isEmpty())
        return {};
    // With no hot file, Active falls to the normal branch, where the style leaves it unchanged.
    const bool hot = Mode == QIcon::Active && !hotFile_.isEmpty();
    // Asked for at every paint of a tool button: a key made without allocating.
    const quint64 cacheKey = (quint64(uint(Mode)) << 48) | (quint64(uint(pixels.width())) << 24) |
                             quint64(uint(pixels.height()));
    // Mode sits from bit 48, width from bit 24 and height below, so a 32 x 32 Active pixmap keys
    // as 2<<48 | 32<<24 | 32. State is not part of the key, so on and off share one pixmap.
    auto found = pixmaps_.constFind(cacheKey);
    if (found != pixmaps_.constEnd())
        return *found;

    QPixmap result;
    if (hot) {
        QImage image = Render(hotFile_, hot_, pixels).convertToFormat(QImage::Format_ARGB32);
        // Equal colours, the defaults of 0 included, skip the recolouring.
        if (source_ != target_) {
            const QRgb source[] = {source_};
            const QRgb target[] = {target_};
            RecolourBitmap(image, source, target);
        }
        result = QPixmap::fromImage(image);
    } else {
        result = QPixmap::fromImage(Render(normalFile_, normal_, pixels));
        // The disabled and selected looks come from the style, as for every other icon.
        if (Mode != QIcon::Normal && Mode != QIcon::Active && qApp != nullptr) {
            QStyleOption option;
            option.palette = QApplication::palette();
            const QPixmap generated =
                QApplication::style()->generatedIconPixmap(Mode, result, &option);
            if (!generated.isNull())
                result = generated;
        }
    }
    result.setDevicePixelRatio(Scale);
    return *pixmaps_.insert(cacheKey, result);
}

QImage TToolIconEngine::Render(const QString& File, std::unique_ptr<QSvgRenderer>& Renderer,
                               const QSize& Size) {
    if (!Renderer)
        Renderer = std::make_unique<QSvgRenderer>(File);
    // The SVG's own size is fitted into Size with its aspect kept: a 16 x 24 drawing asked for at
    // 32 x 32 renders at 21 x 32. An SVG without a size fills Size.
    QSize drawn = Renderer->defaultSize();
    if (drawn.isEmpty())
        drawn = Size;
    else
        drawn.scale(Size, Qt::KeepAspectRatio);
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A file that does not parse leaves the image transparent.
    if (Renderer->isValid()) {
        QPainter painter(&image);
        Renderer->render(&painter);
    }
    return image;
}

// Every size is reported as available, because any size is rendered on demand.
QSize TToolIconEngine::actualSize(const QSize& Size, QIcon::Mode, QIcon::State) {
    return Size;
}

QString TToolIconEngine::key() const {
    return QStringLiteral("TToolIconEngine");
}

QIconEngine* TToolIconEngine::clone() const {
    return new TToolIconEngine(*this);
}

QIcon ToolImage(const QString& Group, int Index, QRgb Source, QRgb Target) {
    const QString normal = QStringLiteral(":/%1/normal/%2.svg").arg(Group).arg(Index);
    if (!QFile::exists(normal))
        return {};
    QString hot = QStringLiteral(":/%1/hot/%2.svg").arg(Group).arg(Index);
    if (!QFile::exists(hot))
        hot.clear();
    return QIcon(new TToolIconEngine(normal, hot, Source, Target));
}
