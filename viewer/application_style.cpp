/*
 * Gives the two tool-bar extension button icons a lazy icon engine, which asks the base style for
 * the real icon only when Qt first paints, measures or lists sizes of it; every other standard
 * icon goes straight to QProxyStyle. The engine holds the style in a QPointer and keeps the icon
 * once made, so each engine asks at most once.
 */
#include "viewer/application_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace {

// Asks the style for the icon the first time it is drawn or measured.
class TStandardIconOnDemand : public QIconEngine {
public:
    TStandardIconOnDemand(QStyle* Style, QStyle::StandardPixmap Icon)
        : style_(Style), icon_(Icon) {}

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode,
               QIcon::State State) override {
        Icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        return Icon().pixmap(Size, Mode, State);
    }
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State,
                         qreal Scale) override {
        return Icon().pixmap(Size, Scale, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        return Icon().actualSize(Size, Mode, State);
    }
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override {
        return Icon().availableSizes(Mode, State);
    }
    // The clone copies made_ and the made icon, so an icon that has already been made is not asked
    // for again.
    QIconEngine* clone() const override { return new TStandardIconOnDemand(*this); }

private:
    // If the style has gone, made_ stays false and an empty QIcon is returned.
    const QIcon& Icon() {
        if (!made_ && style_ != nullptr) {
            made_icon_ = style_->standardIcon(icon_);
            made_ = true;
        }
        return made_icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap icon_;
    bool made_ = false;
    QIcon made_icon_;
};

} // namespace

QIcon TApplicationStyle::standardIcon(StandardPixmap Icon, const QStyleOption* Option,
                                      const QWidget* Widget) const {
    if (Icon == SP_ToolBarHorizontalExtensionButton || Icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new TStandardIconOnDemand(baseStyle(), Icon));
    return QProxyStyle::standardIcon(Icon, Option, Widget);
}
