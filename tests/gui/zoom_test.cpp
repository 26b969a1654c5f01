// Zoom by steps, best fit, panning, full screen and the picture's menu in the main window, and the
// picture control's drawing at a zoom: square pixels enlarged, averaged ones shrunk, and a partial
// paint that looks as the whole paint does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "platform/bitmap.h"
#include "support/message_boxes.h"
#include "tests/gui/pixel_frames_gif.h"
#include "tests/gui/window_fixture.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/preferences_access.h"
#include "widgets/tag_action.h"

namespace {

class ZoomTest : public TWindowFixture {
protected:
    // The size is set before the window is first shown, so every test starts from the same
    // viewport. The best-fit test later returns to this 521 x 338 as one of its sizes.
    void BeforeShow() override { window_->resize(521, 338); }

    // Each pixel gets red x mod 256, green y mod 256 and blue 0x80. The file is saved as a BMP
    // named by its size in the test's folder and opened in the window. Events are then processed
    // so the layout and zoom have settled before the test reads them.
    void OpenBitmap(int Width, int Height) {
        QImage image(Width, Height, QImage::Format_RGB32);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 0x80));
        const QString path =
            dir_.filePath(QStringLiteral("picture-%1x%2.bmp").arg(Width).arg(Height));
        ASSERT_TRUE(image.save(path, "BMP"));
        window_->OpenPicture(path);
        ASSERT_EQ(window_->Kind(), pkBitmap);
        QApplication::processEvents();
    }
    // Keys go to the picture preview, which is where the window takes its frame, zoom and scroll
    // keys.
    void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(window_->PicturePreview(), static_cast<Qt::Key>(Key), Modifiers);
        QApplication::processEvents();
    }
    // Reads the hint of the toolbar's zoom button; the tests check how it ends or what it holds.
    QString ZoomHint() const {
        return window_->ToolButtonHint(window_->findChild<QToolButton*>("toolButtonZoom"));
    }
    QWidget* Viewport() const { return window_->PictureScrollBox()->viewport(); }
};

TEST_F(ZoomTest, KeysStepTheZoomAndTheHintShowsIt) {
    OpenBitmap(40, 30);
    const QWidget* picture = window_->PicturePreview();
    struct Step {
        int Key;
        double Zoom;
        QSize Size;
        const char* Current;
    };
    // For 40 x 30, 1.25 gives 50 x 37.5 and 0.75 gives 30 x 22.5, shown as 38 and 23, so half
    // pixels round up. Plus and Equal both step up. The zoom goes 1.0, 1.25, 1.5, 1.25, 1.0, 0.75,
    // and then "1" returns to 1.0.
    const Step steps[] = {
        {Qt::Key_Plus, 1.25, {50, 38}, "125%"},  {Qt::Key_Equal, 1.5, {60, 45}, "150%"},
        {Qt::Key_Minus, 1.25, {50, 38}, "125%"}, {Qt::Key_Minus, 1.0, {40, 30}, "100%"},
        {Qt::Key_Minus, 0.75, {30, 23}, "75%"},  {Qt::Key_1, 1.0, {40, 30}, "100%"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Current);
        Key(step.Key);
        EXPECT_DOUBLE_EQ(window_->ShownZoom(), step.Zoom);
        EXPECT_EQ(picture->size(), step.Size);
        EXPECT_TRUE(ZoomHint().endsWith(QStringLiteral("Current: %1").arg(step.Current)))
            << ZoomHint().toStdString();
    }
    // "1" is the actual-size mode of the zoom menu, which shows checked again.
    EXPECT_FALSE(window_->FreeZoom());
    EXPECT_EQ(window_->ZoomMode(), zmActualSize);
    EXPECT_TRUE(window_->ZoomItems[zmActualSize]->isChecked());
    // A step away from actual size leaves the zoom free, so no zoom-menu item stays checked.
    Key(Qt::Key_Plus);
    for (QAction* item : window_->ZoomItems)
        EXPECT_FALSE(item->isChecked()) << item->text().toStdString();

    // The ends hold.
    for (int i = 0; i < 30; ++i)
        Key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(window_->ShownZoom(), 32.0);
    EXPECT_EQ(picture->size(), QSize(40 * 32, 30 * 32));
    for (int i = 0; i < 30; ++i)
        Key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(window_->ShownZoom(), 0.10);
    EXPECT_EQ(picture->size(), QSize(4, 3));

    // From a fitted width the next step up is the first one above the fitted zoom.
    window_->SetZoomMode(zmFitWidth);
    // Fitting a 40-pixel-wide picture to this window's width gives a zoom above 1. The bound of
    // 1.6 times shows that the next step is the nearest one above, not a jump further on.
    const double fitted = window_->ShownZoom();
    ASSERT_GT(fitted, 1.0);
    Key(Qt::Key_Plus);
    EXPECT_GT(window_->ShownZoom(), fitted);
    EXPECT_LT(window_->ShownZoom(), fitted * 1.6);
}

TEST_F(ZoomTest, BestFitShowsTheWholePictureAndNeverEnlargesIt) {
    OpenBitmap(40, 30);
    // Key 0 selects best fit. The 40 x 30 picture stays at 100% because best fit only shrinks.
    Key(Qt::Key_0);
    EXPECT_TRUE(window_->BestFit());
    EXPECT_DOUBLE_EQ(window_->ShownZoom(), 1.0);
    EXPECT_EQ(window_->PicturePreview()->size(), QSize(40, 30));

    OpenBitmap(2000, 1500);
    ASSERT_TRUE(window_->BestFit());
    // One wide shape and one tall shape beside the fixture's own size. The picture must fit inside
    // the viewport and touch it on at least one axis, with one pixel allowed for rounding.
    for (const QSize windowSize : {QSize(521, 338), QSize(700, 300), QSize(400, 600)}) {
        SCOPED_TRACE(windowSize.width());
        window_->resize(windowSize);
        QApplication::processEvents();
        const QRect shown = window_->PicturePreview()->geometry();
        EXPECT_LT(window_->ShownZoom(), 1.0);
        EXPECT_TRUE(Viewport()->rect().contains(shown))
            << shown.width() << "x" << shown.height() << " in " << Viewport()->width() << "x"
            << Viewport()->height();
        // It fills the viewport in one direction at least.
        EXPECT_TRUE(shown.width() >= Viewport()->width() - 1 ||
                    shown.height() >= Viewport()->height() - 1);
        // A maximum of 0 means the scroll bar has nothing to scroll.
        EXPECT_EQ(window_->PictureScrollBox()->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(window_->PictureScrollBox()->verticalScrollBar()->maximum(), 0);
    }
    EXPECT_TRUE(ZoomHint().contains(QStringLiteral("Best fit")));
}

TEST_F(ZoomTest, ALargePicturePansWithTheKeysTheWheelsAndTheMouse) {
    // At actual size, 2000 x 1500 is larger than the viewport, so both scroll bars have range.
    OpenBitmap(2000, 1500);
    window_->SetZoomMode(zmActualSize);
    QScrollBar* horizontal = window_->PictureScrollBox()->horizontalScrollBar();
    QScrollBar* vertical = window_->PictureScrollBox()->verticalScrollBar();
    ASSERT_GT(horizontal->maximum(), 0);
    ASSERT_GT(vertical->maximum(), 0);

    // Each arrow key moves the vertical bar by one single step: two down and one up leave one
    // step.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(vertical->value(), 2 * vertical->singleStep());
    Key(Qt::Key_Up);
    EXPECT_EQ(vertical->value(), vertical->singleStep());

    QWidget* picture = window_->PicturePreview();
    // Builds one vertical wheel notch at the picture's centre and sends it straight to the
    // picture. A delta of -120 with Shift scrolls sideways, so the horizontal value grows and the
    // vertical one stays where the arrow keys left it.
    const auto wheel = [&](int Delta, Qt::KeyboardModifiers Modifiers) {
        const QPointF at = picture->rect().center();
        QWheelEvent event(at, picture->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton,
                          Modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture, &event);
    };
    const int before = horizontal->value();
    wheel(-120, Qt::ShiftModifier);
    EXPECT_GT(horizontal->value(), before);
    EXPECT_EQ(vertical->value(), vertical->singleStep());

    // Dragging moves the picture with the pointer.
    horizontal->setValue(500);
    vertical->setValue(400);
    const QPoint from = picture->mapFrom(Viewport(), Viewport()->rect().center());
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, from);
    // The move carries the left button in its button state, so the picture treats it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(-30, 20)),
                     QPointF(picture->mapToGlobal(from + QPoint(-30, 20))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, from + QPoint(-30, 20));
    // The picture follows the pointer. Moving 30 left shows more of the right side, so 500 + 30 =
    // 530. Moving 20 down shows more of the top, so 400 - 20 = 380.
    EXPECT_EQ(horizontal->value(), 530);
    EXPECT_EQ(vertical->value(), 380);
}

TEST_F(ZoomTest, CtrlWheelZoomsAboutThePointer) {
    // Larger than the window at every zoom, so that no edge stops the scrolling.
    OpenBitmap(1200, 900);
    QWidget* picture = window_->PicturePreview();
    // A point of the picture, in picture pixels, and where it is in the viewport.
    const QPoint pointer = Viewport()->rect().center() + QPoint(60, 30);
    // Maps a viewport point into the picture widget and divides by the zoom, giving the picture
    // pixel under that point.
    const auto pictureAt = [&](QPoint InViewport) {
        return QPointF(picture->mapFrom(Viewport(), InViewport)) / window_->ShownZoom();
    };
    const QPointF under = pictureAt(pointer);
    // Notches of +120 step 1.0 to 1.25 and then 1.5, and -120 returns to 1.25. After each notch
    // the picture pixel under the pointer must stay within one pixel of where it was, so the
    // scroll position follows the zoom.
    for (const auto& [delta, zoom] : {std::pair{120, 1.25}, {120, 1.5}, {-120, 1.25}}) {
        SCOPED_TRACE(zoom);
        // Recomputed every pass, because each zoom resizes the picture and moves it under the
        // fixed viewport point.
        const QPointF local = picture->mapFrom(Viewport(), pointer);
        QWheelEvent event(local, picture->mapToGlobal(local), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture, &event);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(window_->ShownZoom(), zoom);
        const QPointF now = pictureAt(pointer);
        EXPECT_NEAR(now.x(), under.x(), 1.0);
        EXPECT_NEAR(now.y(), under.y(), 1.0);
    }
}

TEST_F(ZoomTest, FullScreenHidesTheFrameWorkAndEscBringsItBack) {
    const QString path = dir_.filePath(QStringLiteral("steps.gif"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The End key later shows frame index 2, so the picture has three frames.
        file.write(MakeGif(4, 2, {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}}));
    }
    window_->OpenPicture(path);
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    // Fit height differs from the best fit that full screen uses, so the test can tell that the
    // old mode comes back after Esc.
    window_->SetZoomMode(zmFitHeight);
    QToolBar* toolBar = window_->findChild<QToolBar*>("toolBarMain");
    ASSERT_NE(toolBar, nullptr);
    const QRect normal = window_->geometry();

    Key(Qt::Key_F11);
    EXPECT_TRUE(window_->FullScreen());
    EXPECT_TRUE(window_->isFullScreen());
    EXPECT_FALSE(toolBar->isVisible());
    EXPECT_FALSE(window_->statusBar()->isVisible());
    // Full screen uses best fit. The 4 x 2 picture keeps its size there, since best fit does not
    // enlarge.
    EXPECT_TRUE(window_->BestFit());
    // A picture smaller than the screen stays at its size, in the middle.
    EXPECT_EQ(window_->PicturePreview()->size(), QSize(4, 2));
    // The scroll box takes the whole central widget, with no other parts of the window beside it.
    EXPECT_EQ(window_->PictureScrollBox()->size(), window_->centralWidget()->size());
    // Steps and zoom work there.
    Key(Qt::Key_End);
    EXPECT_EQ(window_->ShownFrameIndex(), 2);
    Key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(window_->ShownZoom(), 1.25);
    EXPECT_TRUE(window_->FullScreen());

    Key(Qt::Key_Escape);
    EXPECT_FALSE(window_->FullScreen());
    EXPECT_FALSE(window_->isFullScreen());
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_TRUE(window_->statusBar()->isVisible());
    EXPECT_TRUE(window_->CommentsVisible());
    // Leaving full screen restores the saved geometry and the fit-height mode, not best fit or the
    // free 1.25 zoom chosen in full screen.
    EXPECT_EQ(window_->geometry(), normal);
    // The zoom the window had before.
    EXPECT_FALSE(window_->FreeZoom());
    EXPECT_EQ(window_->ZoomMode(), zmFitHeight);

    // F11 toggles; Esc outside full screen leaves the window as it is.
    Key(Qt::Key_F11);
    EXPECT_TRUE(window_->FullScreen());
    Key(Qt::Key_F11);
    EXPECT_FALSE(window_->FullScreen());
    // Esc outside full screen changes nothing that the checks below can see.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(window_->isFullScreen());
    EXPECT_TRUE(toolBar->isVisible());
}

TEST_F(ZoomTest, ThePictureMenuHoldsTheCommandsWithTheirKeys) {
    QMenu menu;
    // Shortcuts are collected as text from every item that is not a separator. The checks below
    // require these window actions themselves in the menu, not other actions that merely carry the
    // same keys.
    window_->FillPictureMenu(menu);
    const QList<QAction*> items = menu.actions();
    QStringList keys;
    for (QAction* item : items)
        if (!item->isSeparator())
            keys << item->shortcut().toString();
    for (const char* key :
         {"Ctrl+O", "Ctrl+C", "Ctrl+P", "Home",      "Ctrl+Left", "Ctrl+Right", "End",          "+",
          "-",      "1",      "0",      "F11",       "F3",        "Ctrl+S",     "Ctrl+Shift+S", "]",
          "[",      "Right",  "Left",   "Ctrl+Home", "Ctrl+End"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
    for (QAction* command : {static_cast<QAction*>(window_->actionOpenFile),
                             static_cast<QAction*>(window_->actionCopyImage),
                             static_cast<QAction*>(window_->actionConfig), window_->actionZoomIn})
        EXPECT_TRUE(items.contains(command)) << command->objectName().toStdString();
}

// --- The picture control at a zoom ---

QRgb At(const QImage& Image, int X, int Y) {
    // Alpha is forced to 255 so that comparisons ignore whatever alpha the grabbed image carries.
    return Image.pixel(X, Y) | 0xFF000000u;
}

std::unique_ptr<TBitmap> BitmapOf(const QImage& Image) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(Image.convertToFormat(QImage::Format_ARGB32), pf32bit, nullptr);
    return bitmap;
}

TEST(PictureControlZoomTest, EnlargedPixelsAreSquaresAndAPartialPaintMatchesTheWhole) {
    // Four pixels of four colours.
    QImage picture(2, 2, QImage::Format_RGB32);
    const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (int i = 0; i < 4; ++i)
        picture.setPixel(i % 2, i / 2, colours[i]);
    TPictureControl control;
    // With centring off, the control's size is the picture times the zoom: 2 x 2 at 8 gives 16 x
    // 16.
    control.SetCenter(false);
    control.Picture().SetGraphic(BitmapOf(picture));
    control.SetZoom(8.0);
    ASSERT_EQ(control.size(), QSize(16, 16));
    const QImage whole = control.grab().toImage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(At(whole, x, y), colours[(y / 8) * 2 + x / 8]) << x << "," << y;
    // The first part crosses the square borders at 8 on both axes, the second is a strip along the
    // top right, and the third is the bottom row. Each partial grab must match the same pixels of
    // the whole.
    for (const QRect part : {QRect(5, 5, 6, 6), QRect(8, 0, 8, 3), QRect(0, 15, 16, 1)}) {
        const QImage painted = control.grab(part).toImage();
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                ASSERT_EQ(At(painted, x, y), At(whole, part.left() + x, part.top() + y))
                    << part.left() + x << "," << part.top() + y;
    }
}

TEST(PictureControlZoomTest, ShrunkPixelsAreAveraged) {
    // Black and white columns: halved, nearest pixels would give black or white alone.
    QImage picture(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, x % 2 ? 0xFFFFFFFF : 0xFF000000);
    TPictureControl control;
    control.SetCenter(false);
    control.Picture().SetGraphic(BitmapOf(picture));
    // At 0.5, each shown pixel covers a 2 x 2 block made of one black and one white column, so
    // averaging gives mid grey. The band from 0x40 to 0xC0 allows for filtering that does not
    // weight the two equally.
    control.SetZoom(0.5);
    ASSERT_EQ(control.size(), QSize(4, 4));
    const QImage shown = control.grab().toImage();
    const int grey = qGray(At(shown, 1, 1));
    EXPECT_GT(grey, 0x40);
    EXPECT_LT(grey, 0xC0);
}

} // namespace
