// The picture control paints only what is exposed, straight onto itself: every part it paints
// must look as a whole paint would, for a still picture and for an animation whose first frame
// is composed on the background it reads back.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "gif/draw_flags.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "tests/gui/pixel_frames_gif.h"
#include "viewer/picture_control.h"

namespace {

constexpr QRgb Back = 0xFF336699;

// A 4 x 2 logical screen, global table black, red, green, blue, and two one-pixel frames kept on
// screen: red at (0, 0), then green at (1, 0), each shown for ten seconds.
QByteArray TwoFrameGif() {
    return MakeGif(4, 2, {{0, 0, 1, {}, 1, 1000}, {1, 0, 2, {}, 1, 1000}});
}

// Colour, not alpha: the grabbed control is opaque.
QRgb At(const QImage& Image, int X, int Y) {
    return Image.pixel(X, Y) | 0xFF000000u;
}

TEST(PictureControlTest, APartialPaintShowsWhatTheWholePaintShows) {
    // A picture with a different colour in each quarter, centred in a larger control.
    QImage picture(60, 40, QImage::Format_RGB32);
    const QRgb quarters[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            picture.setPixel(x, y, quarters[(y >= 20) * 2 + (x >= 30)]);
    // 24-bit pixels, as a decoded JPEG holds them.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(picture.convertToFormat(QImage::Format_BGR888), pf24bit, nullptr);

    TPictureControl control;
    control.SetAutoSize(false);
    control.resize(100, 80);
    control.SetBackColor(QRgbToColor(Back));
    control.Picture().SetGraphic(std::move(bitmap));
    ASSERT_EQ(control.PictureRect(), QRect(20, 20, 60, 40));

    const QImage whole = control.grab().toImage();
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb expected =
                QRect(20, 20, 60, 40).contains(x, y) ? picture.pixel(x - 20, y - 20) : Back;
            ASSERT_EQ(At(whole, x, y), expected) << x << "," << y;
        }
    // Exposed parts: across the picture's edge, inside it, and only background.
    for (const QRect part : {QRect(10, 10, 30, 25), QRect(45, 35, 20, 10), QRect(0, 0, 15, 80)}) {
        const QImage painted = control.grab(part).toImage();
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                ASSERT_EQ(At(painted, x, y), At(whole, part.left() + x, part.top() + y))
                    << part.left() + x << "," << part.top() + y;
    }
}

TEST(PictureControlTest, AnAnimationStartsOnTheBackgroundAndRepaintsInParts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("two.gif"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TwoFrameGif());
    }
    auto gif = std::make_unique<TGIFImage>();
    gif->LoadFromFile(path.toStdString());
    gif->SetDrawFlags(gif->DrawFlags() | dfAnimate);
    TGIFImage* shown = gif.get();

    TPictureControl control;
    control.SetAutoSize(false);
    control.resize(40, 30);
    control.SetBackColor(QRgbToColor(Back));
    control.Picture().SetGraphic(std::move(gif));
    QSignalSpy painted(&control, &TPictureControl::PicturePainted);
    ASSERT_EQ(control.PictureRect(), QRect(18, 14, 4, 2));

    // The first paint starts the animation: its first frame on what lies behind the picture.
    const QImage first = control.grab().toImage();
    ASSERT_NE(shown->CompositeBitmap(), nullptr);
    shown->PauseAllPainters();
    EXPECT_EQ(painted.count(), 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(At(first, x, y), x == 18 && y == 14 ? 0xFFFF0000 : Back) << x << "," << y;

    // Later paints draw the composite; a part of the control shows the same pixels.
    const QRect part(17, 13, 3, 3);
    const QImage again = control.grab(part).toImage();
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            ASSERT_EQ(At(again, x, y), At(first, part.left() + x, part.top() + y))
                << part.left() + x << "," << part.top() + y;
    EXPECT_EQ(painted.count(), 2);
}

} // namespace
