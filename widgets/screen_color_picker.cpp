/*
 * Gets the colour of a screen pixel in one of two ways. Pick first tries a direct one-pixel grab
 * unless the session is Wayland; otherwise it sends a PickColor request to the desktop portal over
 * the session bus. AskPortal subscribes to that request's Response signal and stores the request
 * path in requestPath_. PortalResponse later unsubscribes, clears that path and turns the answer
 * into ColorPicked or Fail. While requestPath_ is non-empty, Pending is true and Pick ignores new
 * calls.
 */
#include "widgets/screen_color_picker.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The path the portal gives the request made with Token, so that its answer can be listened
// for before the call (an answer sent before the listening starts would be lost).
QString RequestPathFor(const QDBusConnection& Bus, const QString& Token) {
    // The unique bus name loses its leading ":" and its dots become underscores, so ":1.42" gives
    // ".../request/1_42/<token>".
    QString sender = Bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + Token;
}

} // namespace

TScreenColorPicker::TScreenColorPicker(QObject* Parent) : QObject(Parent) {}

bool TScreenColorPicker::ScreenIsPrivate() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::optional<QColor> TScreenColorPicker::GrabPixel(const QPoint& Global) {
    QScreen* screen = QGuiApplication::screenAt(Global);
    if (screen == nullptr)
        return std::nullopt;
    // grabWindow(0, …) takes coordinates relative to the screen, so a screen at x = 1920 turns
    // global x 2000 into local 80.
    const QPoint local = Global - screen->geometry().topLeft();
    const QPixmap grabbed = screen->grabWindow(0, local.x(), local.y(), 1, 1);
    // A platform that refuses the grab yields an empty pixmap; Pick then falls back to the portal.
    if (grabbed.isNull() || grabbed.width() < 1 || grabbed.height() < 1)
        return std::nullopt;
    return QColor(grabbed.toImage().pixel(0, 0));
}

void TScreenColorPicker::Pick(const QPoint& Global) {
    if (Pending())
        return; // the portal is already asking the user
    // Outside Wayland a failed grab still reaches the portal, so a colour may come later instead
    // of at once.
    if (!ScreenIsPrivate()) {
        if (const std::optional<QColor> color = GrabPixel(Global)) {
            emit ColorPicked(*color);
            return;
        }
    }
    if (!AskPortal())
        Fail();
}

bool TScreenColorPicker::AskPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // A random 32-bit value as eight zero-padded hex digits gives each request its own handle and
    // path.
    const QString token = QStringLiteral("pelo%1").arg(QRandomGenerator::global()->generate(), 8,
                                                       16, QLatin1Char('0'));
    QString path = RequestPathFor(bus, token);
    // When the subscription fails, no request is sent and Pick beeps.
    if (!bus.connect(PortalService, path, RequestInterface, QStringLiteral("Response"), this,
                     SLOT(PortalResponse(uint, QVariantMap))))
        return false;

    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenshotInterface, QStringLiteral("PickColor"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    call << QString() << options;
    // This blocks for at most 5000 ms and returns only the request handle; the colour itself
    // arrives later through Response.
    const QDBusReply<QDBusObjectPath> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid()) {
        // Dropping the subscription keeps a failed request from leaving a listener behind.
        bus.disconnect(PortalService, path, RequestInterface, QStringLiteral("Response"), this,
                       SLOT(PortalResponse(uint, QVariantMap)));
        return false;
    }
    // An older portal chooses the path itself.
    if (reply.value().path() != path) {
        bus.disconnect(PortalService, path, RequestInterface, QStringLiteral("Response"), this,
                       SLOT(PortalResponse(uint, QVariantMap)));
        path = reply.value().path();
        bus.connect(PortalService, path, RequestInterface, QStringLiteral("Response"), this,
                    SLOT(PortalResponse(uint, QVariantMap)));
    }
    // The path is set only after success, so Pending stays false after every failure.
    requestPath_ = path;
    return true;
}

void TScreenColorPicker::PortalResponse(uint Response, const QVariantMap& Results) {
    // This disconnect needs requestPath_, so the path must not be cleared before it.
    QDBusConnection::sessionBus().disconnect(PortalService, requestPath_, RequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(PortalResponse(uint, QVariantMap)));
    requestPath_.clear();
    // 0: the user picked a pixel; 1: cancelled; 2: the portal failed.
    if (Response != 0 || !Results.contains(QStringLiteral("color"))) {
        Fail();
        return;
    }
    double red = 0;
    double green = 0;
    double blue = 0;
    // The colour arrives as a structure of three doubles read in red, green, blue order; fromRgbF
    // takes them as fractions of full intensity.
    const QDBusArgument color = Results.value(QStringLiteral("color")).value<QDBusArgument>();
    color.beginStructure();
    color >> red >> green >> blue;
    color.endStructure();
    emit ColorPicked(QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                                      static_cast<float>(blue)));
}

void TScreenColorPicker::Fail() {
    QApplication::beep();
    emit PickFailed();
}
