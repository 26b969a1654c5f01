// Copy from the main window: the clipboard receives exactly the picture on screen, in every state
// of an animation, as it was when copied; nothing is encoded before a program asks for it; a copy
// that fails says so in the window's error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/clipboard_mime_data.h"
#include "support/message_boxes.h"
#include "tests/gui/pixel_frames_gif.h"
#include "tests/support/image_io.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/preferences_access.h"
#include "widgets/tag_action.h"

namespace {

constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Red = 0xFF0000;
constexpr QRgb Green = 0x00FF00;
constexpr QRgb Blue = 0x0000FF;
constexpr QRgb Black = 0x000000;

// A 2 x 1 screen whose frames paint the left, right, left, right pixel in red, green, blue and
// black, each kept on screen for 0.3 s: the picture after each frame is different.
QByteArray FourFrames() {
    return MakeGif(
        2, 1,
        {{0, 0, 1, {}, 1, 30}, {1, 0, 2, {}, 1, 30}, {0, 0, 3, {}, 1, 30}, {1, 0, 0, {}, 1, 30}});
}

// The (left, right) pixels playback shows after each frame of FourFrames on white.
using TPair = std::pair<QRgb, QRgb>;
const TPair AfterFrame[] = {{Red, White}, {Red, Green}, {Blue, Green}, {Blue, Black}};
// Every picture playback shows: from the second pass on, frame 0 is laid on frame 3's picture.
const TPair WhilePlaying[] = {
    {Red, White}, {Red, Green}, {Blue, Green}, {Blue, Black}, {Red, Black}};

TPair LeftAndRight(const QImage& Image) {
    if (Image.width() < 2 || Image.height() < 1)
        return {0xDEAD, 0xDEAD};
    return {Image.pixel(0, 0) & 0xFFFFFF, Image.pixel(1, 0) & 0xFFFFFF};
}

const QMimeData* ClipboardContent() {
    return QGuiApplication::clipboard()->mimeData();
}

QImage ClipboardPicture() {
    const QMimeData* content = ClipboardContent();
    if (content == nullptr || !content->hasFormat(QStringLiteral("image/png")))
        return {};
    return QImage::fromData(content->data(QStringLiteral("image/png")), "PNG");
}

class CopyTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        MsgLog().SetUnattended(true);
        MsgLog().SetLogFileName(dir_.filePath(QStringLiteral("boxes.log")));
        SetDesignPreference(TPreference::AutoPlay, false);
        SetDesignPreference(TPreference::SizeToImage, false);
        SetDesignPreference(TPreference::AutoCenter, false);
        window_ = std::make_unique<TformPelo>(texts_);
        window_->show();
        window_->SetBackColor(clWhite);
        QApplication::processEvents();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        window_.reset();
        QGuiApplication::clipboard()->clear();
        SetDesignPreference(TPreference::AutoPlay, true);
        SetDesignPreference(TPreference::AutoCenter, true);
        MsgLog().SetUnattended(false);
    }

    QString Write(const QString& Name, const QByteArray& Bytes) {
        const QString path = dir_.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    QString Log() {
        QFile file(MsgLog().LogFileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // What the picture control paints in the picture's place, at 100 %.
    QImage OnScreen() {
        TPictureControl* control = window_->PicturePreview();
        return control->grab(control->PictureRect()).toImage();
    }
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        window_->PicturePreview()->setFocus();
        QTest::keyClick(window_->PicturePreview(), Key, Modifiers);
    }
    // Copies and checks that the clipboard holds the picture on screen, which is the picture
    // playback shows after frame Expected; Any: after whichever frame is on screen (playing, the
    // painter's frame counter may already name the frame it waits to paint).
    static constexpr int Any = -1;
    void CopyExpecting(int Expected, const char* State) {
        SCOPED_TRACE(State);
        const QImage screen = OnScreen();
        window_->actionCopyImage->trigger();
        const QImage copied = ClipboardPicture();
        ASSERT_FALSE(copied.isNull());
        EXPECT_EQ(copied.size(), QSize(2, 1));
        EXPECT_EQ(LeftAndRight(copied), LeftAndRight(screen));
        if (Expected != Any)
            EXPECT_EQ(LeftAndRight(copied), AfterFrame[Expected]);
        else
            EXPECT_NE(
                std::find(std::begin(WhilePlaying), std::end(WhilePlaying), LeftAndRight(copied)),
                std::end(WhilePlaying));
    }

    QTemporaryDir dir_;
    TTextStore texts_;
    std::unique_ptr<TformPelo> window_;
};

TEST_F(CopyTest, CopiesThePictureOnScreenInEveryPlaybackState) {
    window_->OpenPicture(Write(QStringLiteral("four.gif"), FourFrames()));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    CopyExpecting(0, "opened, not played");

    window_->actionStart->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 2; }, 5000));
    window_->actionPause->trigger();
    QApplication::processEvents();
    CopyExpecting(Any, "paused");

    // Paused at 3:4, Home shows 1:4.
    Key(Qt::Key_Home);
    ASSERT_EQ(window_->StatusPanelText(1), QStringLiteral("1:4"));
    CopyExpecting(0, "Home");
    Key(Qt::Key_Right, Qt::ControlModifier);
    CopyExpecting(1, "Ctrl+Right");
    Key(Qt::Key_Right, Qt::ControlModifier);
    CopyExpecting(2, "Ctrl+Right twice");
    Key(Qt::Key_End);
    CopyExpecting(3, "End");
    Key(Qt::Key_Left, Qt::ControlModifier);
    CopyExpecting(2, "Ctrl+Left");

    // Playing: the picture the painter shows at the moment of the copy.
    window_->actionStart->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 1; }, 5000));
    CopyExpecting(Any, "playing");
    EXPECT_TRUE(window_->Playing()) << "a copy does not stop the animation";

    window_->actionStop->trigger();
    QApplication::processEvents();
    CopyExpecting(0, "stopped");
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
}

TEST_F(CopyTest, EveryKindCopiesThePictureOnScreen) {
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.setPixel(1, 1, qRgb(200, 10, 30));
    const auto saved = [&](const QString& Name, const char* Format) {
        const QString path = dir_.filePath(Name);
        EXPECT_TRUE(picture.save(path, Format)) << Name.toStdString();
        return path;
    };
    const struct {
        QString Path;
        TPictureKind Kind;
    } cases[] = {
        // A frame that covers the screen, and one that leaves the background beside it.
        {Write(QStringLiteral("whole.gif"), MakeGif(1, 1, {{0, 0, 2}})), pkGif},
        {Write(QStringLiteral("part.gif"), MakeGif(3, 2, {{1, 0, 3}})), pkGif},
        {saved(QStringLiteral("picture.bmp"), "BMP"), pkBitmap},
        {saved(QStringLiteral("picture.jpg"), "JPG"), pkJpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        window_->OpenPicture(c.Path);
        ASSERT_EQ(window_->Kind(), c.Kind);
        const QImage screen = OnScreen().convertToFormat(QImage::Format_RGB32);
        window_->actionCopyImage->trigger();
        EXPECT_EQ(ClipboardPicture().convertToFormat(QImage::Format_RGB32), screen);
    }
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
}

TEST_F(CopyTest, TheClipboardKeepsThePictureOfTheMomentAndEncodesItWhenAsked) {
    window_->OpenPicture(Write(QStringLiteral("four.gif"), FourFrames()));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    Key(Qt::Key_End);
    window_->actionCopyImage->trigger();

    const auto* content = dynamic_cast<const TLazyMimeData*>(ClipboardContent());
    ASSERT_NE(content, nullptr) << "the copy encoded its data at once";
    EXPECT_EQ(content->formats(),
              (QStringList{QStringLiteral("image/png"), QStringLiteral("image/gif")}));
    EXPECT_FALSE(content->IsMade(QStringLiteral("image/png")));
    EXPECT_FALSE(content->IsMade(QStringLiteral("image/gif")));

    // The window goes on: another frame, then another picture.
    Key(Qt::Key_Home);
    window_->OpenPicture(Write(QStringLiteral("other.gif"), MakeGif(2, 1, {{0, 0, 3}})));
    ASSERT_EQ(window_->Kind(), pkGif);

    EXPECT_EQ(LeftAndRight(ClipboardPicture()), AfterFrame[3]);
    EXPECT_TRUE(content->IsMade(QStringLiteral("image/png")));
    // The file as the library writes the animation copied.
    const QByteArray gif = content->data(QStringLiteral("image/gif"));
    TGIFImage written;
    const QByteArray original = FourFrames();
    Load(written, std::vector<uint8_t>(original.begin(), original.end()));
    EXPECT_EQ(std::vector<uint8_t>(gif.begin(), gif.end()), Saved(written));
}

TEST_F(CopyTest, AFailedCopySaysWhyAndLeavesTheWindowWorking) {
    // A 1-bit bitmap of 26800 x 26800: 90 MB to show, but too many pixels to offer as PNG.
    constexpr int side = 26800;
    constexpr int rowBytes = (side / 8 + 3) / 4 * 4;
    QByteArray header(62, '\0');
    const auto put = [&](int At, uint32_t Value, int Bytes) {
        for (int i = 0; i < Bytes; ++i)
            header[At + i] = char((Value >> (8 * i)) & 0xFF);
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, 62 + uint32_t(rowBytes) * side, 4);
    put(10, 62, 4);
    put(14, 40, 4);
    put(18, side, 4);
    put(22, side, 4);
    put(26, 1, 2);
    put(28, 1, 2);
    put(46, 2, 4);
    put(58, 0xFFFFFF, 4); // colour 1 white, colour 0 black
    const QString path = dir_.filePath(QStringLiteral("huge.bmp"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header);
        const QByteArray row(rowBytes, '\0');
        for (int y = 0; y < side; ++y)
            file.write(row);
    }
    window_->OpenPicture(path);
    ASSERT_EQ(window_->Kind(), pkBitmap) << Log().toStdString();

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_NO_THROW(window_->actionCopyImage->trigger());
    EXPECT_TRUE(Log().contains(QStringLiteral("too large to copy to the clipboard as PNG")))
        << Log().toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("26800 x 26800"))) << Log().toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // A GIF with no colour table at all opens, but its picture cannot be made: the copy fails with
    // the library's reason.
    window_->OpenPicture(QStringLiteral(PELO_TEST_DATA_DIR "/no-color-table.gif"));
    ASSERT_EQ(window_->Kind(), pkGif) << Log().toStdString();
    QFile::remove(MsgLog().LogFileName());
    EXPECT_NO_THROW(window_->actionCopyImage->trigger());
    EXPECT_TRUE(Log().contains(QLatin1String(GIFMessages::NoColorTable))) << Log().toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // The window still copies.
    window_->OpenPicture(Write(QStringLiteral("four.gif"), FourFrames()));
    window_->actionCopyImage->trigger();
    EXPECT_EQ(LeftAndRight(ClipboardPicture()), AfterFrame[0]);
}

} // namespace
