// The colour pick through the desktop's colour-picker portal, as on Wayland: a portal of our own
// answers on a private session bus (the test runs under dbus-run-session).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#include "widgets/screen_color_picker.h"

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers PickColor the way the portal does: the request's object path at once, the user's
// answer later as that request's Response signal.
class TFakeColorPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    TFakeColorPortal(const QDBusConnection& Bus, uint Response, double Red, double Green,
                     double Blue)
        : bus_(Bus), response_(Response), red_(Red), green_(Green), blue_(Blue) {}

    int Calls() const { return calls_; }

public slots:
    QDBusObjectPath PickColor(const QString&, const QVariantMap& Options,
                              const QDBusMessage& Message) {
        ++calls_;
        QString sender = Message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                             Options.value(QStringLiteral("handle_token")).toString();
        QTimer::singleShot(50, this, [this, path] { Answer(path); });
        return QDBusObjectPath(path);
    }

private:
    void Answer(const QString& Path) {
        QVariantMap results;
        if (response_ == 0) {
            QDBusArgument color;
            color.beginStructure();
            color << red_ << green_ << blue_;
            color.endStructure();
            results.insert(QStringLiteral("color"), QVariant::fromValue(color));
        }
        QDBusMessage signal = QDBusMessage::createSignal(
            Path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response_ << results;
        bus_.send(signal);
    }

    QDBusConnection bus_;
    uint response_;
    double red_;
    double green_;
    double blue_;
    std::atomic<int> calls_{0};
};

// The portal on a connection and a thread of its own: the picker's call blocks the main thread.
class PortalTest : public testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    }
    void TearDown() override {
        if (portal_) {
            bus_->unregisterObject(PortalPath);
            bus_->unregisterService(PortalService);
        }
        // The portal is deleted once its thread has ended.
        thread_.quit();
        thread_.wait();
        portal_.reset();
        if (bus_)
            QDBusConnection::disconnectFromBus(bus_->name());
    }

    void StartPortal(uint Response, double Red = 0, double Green = 0, double Blue = 0) {
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
        ASSERT_TRUE(bus_->isConnected());
        portal_ = std::make_unique<TFakeColorPortal>(*bus_, Response, Red, Green, Blue);
        thread_.start();
        portal_->moveToThread(&thread_);
        ASSERT_TRUE(bus_->registerService(PortalService));
        ASSERT_TRUE(
            bus_->registerObject(PortalPath, portal_.get(), QDBusConnection::ExportAllSlots));
    }

    QThread thread_;
    std::unique_ptr<QDBusConnection> bus_;
    std::unique_ptr<TFakeColorPortal> portal_;
};

// Off every screen nothing can be grabbed, so the picker asks the portal, as on Wayland.
const QPoint OffScreen(-50000, -50000);

TEST_F(PortalTest, ThePixelTheUserPicksIsTheColour) {
    StartPortal(0, 1.0, 0.2, 0.0);
    TScreenColorPicker picker;
    QSignalSpy picked(&picker, &TScreenColorPicker::ColorPicked);
    QSignalSpy failed(&picker, &TScreenColorPicker::PickFailed);
    picker.Pick(OffScreen);
    EXPECT_TRUE(picker.Pending());
    picker.Pick(OffScreen); // the user is being asked already
    ASSERT_TRUE(picked.wait(5000));
    EXPECT_EQ(picked.first().first().value<QColor>(), QColor(255, 51, 0));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(portal_->Calls(), 1);
    EXPECT_FALSE(picker.Pending());
}

TEST_F(PortalTest, ACancelledPickFailsOnce) {
    StartPortal(1);
    TScreenColorPicker picker;
    QSignalSpy picked(&picker, &TScreenColorPicker::ColorPicked);
    QSignalSpy failed(&picker, &TScreenColorPicker::PickFailed);
    picker.Pick(OffScreen);
    ASSERT_TRUE(failed.wait(5000));
    QApplication::processEvents();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(picked.count(), 0);
    EXPECT_FALSE(picker.Pending());
}

TEST_F(PortalTest, WithoutAPortalThePickFailsAtOnce) {
    TScreenColorPicker picker;
    QSignalSpy picked(&picker, &TScreenColorPicker::ColorPicked);
    QSignalSpy failed(&picker, &TScreenColorPicker::PickFailed);
    picker.Pick(OffScreen);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(picked.count(), 0);
    EXPECT_FALSE(picker.Pending());
}

} // namespace

#include "color_portal_test.moc"
