// The main window driven offscreen: what each picture kind enables, the information text and
// comments, every failure box (answered unattended and read back from the message log), frame
// stepping, speed, zoom and hints.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "platform/progress.h"
#include "platform/stream.h"
#include "support/drop_file_panel.h"
#include "support/message_boxes.h"
#include "tests/gui/pixel_frames_gif.h"
#include "tests/support/fifo.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/picture_document.h"
#include "viewer/preferences_access.h"
#include "widgets/tag_action.h"

namespace {

// Each test starts with auto play, size-to-image and auto centre turned off before the window is
// built. TearDown puts them back to true, false, true after the window is gone, so later tests in
// the same process start from those values.
class MainWindowTest : public testing::Test {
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
        QApplication::processEvents();
    }
    void TearDown() override {
        window_.reset();
        SetDesignPreference(TPreference::AutoPlay, true);
        SetDesignPreference(TPreference::SizeToImage, false);
        SetDesignPreference(TPreference::AutoCenter, true);
        MsgLog().SetUnattended(false);
    }

    // WriteOnly truncates an existing file, so writing under a name already used replaces its
    // content; the reload test relies on this. A failed open is recorded without stopping the
    // test, and the path is still returned.
    QString Write(const QString& Name, const QByteArray& Bytes) {
        const QString path = dir_.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    // Always 40 x 30 and filled with one colour, the size that the "(40 x 30)" information lines
    // and the actual-size zoom check expect. The file goes through Qt's own writer for Format.
    QString WriteImage(const QString& Name, const char* Format,
                       QImage::Format Pixels = QImage::Format_RGB32) {
        QImage image(40, 30, Pixels);
        image.fill(Qt::darkCyan);
        const QString path = dir_.filePath(Name);
        EXPECT_TRUE(image.save(path, Format)) << Name.toStdString();
        return path;
    }
    // Returns empty when the log file does not exist. Because ClearLog deletes the file, an empty
    // result means no box has been logged since the last clear.
    QString Log() {
        QFile file(MsgLog().LogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    void ClearLog() { QFile::remove(MsgLog().LogFileName()); }

    // Close, Copy, Start, Pause, Stop, frame control, speed.
    std::array<bool, 7> Enabled() const {
        // The order matches every E array in the tests below.
        return {window_->actionCloseFile->isEnabled(),     window_->actionCopyImage->isEnabled(),
                window_->actionStart->isEnabled(),         window_->actionPause->isEnabled(),
                window_->actionStop->isEnabled(),          window_->actionFrameControl->isEnabled(),
                window_->actionAnimationSpeed->isEnabled()};
    }

    QTemporaryDir dir_;
    TTextStore texts_;
    std::unique_ptr<TformPelo> window_;
};

using E = std::array<bool, 7>;

TEST_F(MainWindowTest, EachKindEnablesItsActions) {
    const QString animated =
        Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}}));
    const QString still = Write(QStringLiteral("still.gif"), MakeGif(2, 1, {{0, 0, 1}}));
    // The cases are opened one after another without closing, so each one also checks that the
    // enabled set is replaced and not added to; for example, the still gif after the animated one
    // must turn Start through speed off again.
    const struct {
        QString Path;
        TPictureKind Kind;
        E Actions;
    } cases[] = {
        {animated, pkAnimatedGif, E{true, true, true, true, true, true, true}},
        {still, pkGif, E{true, true, false, false, false, false, false}},
        {WriteImage(QStringLiteral("p.jpg"), "JPG"), pkJpeg,
         E{true, true, false, false, false, false, false}},
        {WriteImage(QStringLiteral("p.bmp"), "BMP"), pkBitmap,
         E{true, true, false, false, false, false, false}},
        {WriteImage(QStringLiteral("p.ico"), "ICO", QImage::Format_ARGB32), pkIcon,
         E{true, false, false, false, false, false, false}},
    };
    // With nothing loaded, every action is off.
    EXPECT_EQ(Enabled(), (E{false, false, false, false, false, false, false}));
    for (const auto& c : cases) {
        window_->OpenPicture(c.Path);
        // The log is printed on failure so that the box of a failed load shows what went wrong.
        EXPECT_EQ(window_->Kind(), c.Kind) << c.Path.toStdString() << "\n" << Log().toStdString();
        EXPECT_EQ(Enabled(), c.Actions) << c.Path.toStdString();
        EXPECT_EQ(window_->FileName(), c.Path);
        EXPECT_EQ(window_->windowTitle().endsWith(QStringLiteral(" - Pelo")), true);
    }
    // Closing puts the title back to the bare name, without the " - Pelo" suffix that each open
    // added.
    window_->actionCloseFile->trigger();
    EXPECT_EQ(window_->Kind(), pkEmpty);
    EXPECT_EQ(Enabled(), (E{false, false, false, false, false, false, false}));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Pelo"));
    // No box was raised during the whole sequence.
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
}

TEST_F(MainWindowTest, PlaybackStatesFollowStartPauseStop) {
    // Three frames make the counter read index plus one over the count, here "1:3".
    window_->OpenPicture(
        Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}, {0, 0, 3}})));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:3"));
    // Ctrl+P starts the animation from the first load on, also without auto play.
    EXPECT_EQ(window_->actionStart->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    // Still after a load without auto play: Pause only beeps and disables Pause and Stop.
    window_->actionPause->trigger();
    EXPECT_EQ(Enabled(), (E{true, true, true, false, false, true, true}));

    // Starting swaps the start/stop button to Pause and moves Ctrl+P with it. Only one of the two
    // actions holds the key at a time, since Qt treats two actions with the same shortcut in one
    // context as ambiguous.
    window_->actionStart->trigger();
    EXPECT_TRUE(window_->Playing());
    EXPECT_EQ(window_->ToolButtonStartStop()->defaultAction(), window_->actionPause);
    EXPECT_EQ(window_->actionPause->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_TRUE(window_->actionStart->shortcut().isEmpty());
    EXPECT_EQ(Enabled(), (E{true, true, false, true, true, true, true}));

    window_->actionPause->trigger();
    EXPECT_FALSE(window_->Playing());
    EXPECT_EQ(window_->ToolButtonStartStop()->defaultAction(), window_->actionStart);
    EXPECT_EQ(window_->actionStart->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    // Paused, Stop still brings the first frame back.
    EXPECT_EQ(Enabled(), (E{true, true, true, false, true, true, true}));

    // Stop from playing goes back to frame 1 and leaves the same set as a fresh load: Pause and
    // Stop off, Start on.
    window_->actionStart->trigger();
    window_->actionStop->trigger();
    EXPECT_FALSE(window_->Playing());
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:3"));
    EXPECT_EQ(Enabled(), (E{true, true, true, false, false, true, true}));
}

TEST_F(MainWindowTest, EveryToolButtonFitsTheDesignSizeAndOnlyMenusDropDown) {
    window_->OpenPicture(
        Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}, {0, 0, 3}})));
    // The buttons that change their action keep only the one they show: more would add a
    // drop-down arrow with a menu of the old ones.
    for (int i = 0; i < 2; ++i) {
        // Two rounds of swapping Start/Pause and Show/Hide comments, so a button that kept its old
        // actions would by now hold more than one.
        window_->actionStart->trigger();
        window_->actionPause->trigger();
        window_->SetCommentsVisible(true);
        window_->SetCommentsVisible(false);
    }
    auto* toolBar = window_->findChild<QToolBar*>(QStringLiteral("toolBarMain"));
    ASSERT_NE(toolBar, nullptr);
    const QList<QToolButton*> buttons = toolBar->findChildren<QToolButton*>(
        QRegularExpression(QStringLiteral("^toolButton")), Qt::FindDirectChildrenOnly);
    // Eleven buttons whose names start with "toolButton" sit directly on the toolbar; other
    // children such as the extension button are not counted.
    ASSERT_EQ(buttons.size(), 11);
    for (QToolButton* button : buttons) {
        const QString name = button->objectName();
        // Only these three may carry a menu; every other button must hold exactly its one shown
        // action.
        const bool menu = name == QStringLiteral("toolButtonControl") ||
                          name == QStringLiteral("toolButtonZoom") ||
                          name == QStringLiteral("toolButtonSpeed");
        EXPECT_EQ(button->menu() != nullptr, menu) << button->objectName().toStdString();
        if (!menu) {
            EXPECT_EQ(button->actions().size(), 1) << name.toStdString();
        }
    }

    // For each position, the window is resized to 521 x 338 and every button must be visible
    // inside the window's rectangle, with Qt's toolbar extension button absent or hidden.
    for (const TToolBarPosition position : {tbpLeft, tbpTop, tbpRight}) {
        window_->SetToolBarPosition(position);
        window_->resize(521, 338);
        // The wait lets the layout settle after the position change and the resize before geometry
        // is read.
        QTest::qWait(50);
        const auto* overflow =
            toolBar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(overflow == nullptr || !overflow->isVisible()) << position;
        for (QToolButton* button : buttons) {
            EXPECT_TRUE(button->isVisible()) << position << button->objectName().toStdString();
            EXPECT_TRUE(window_->rect().contains(
                QRect(button->mapTo(window_.get(), QPoint(0, 0)), button->size())))
                << position << button->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, FrameStepsShowWhatPlaybackShows) {
    // Frames keep what they paint: after frame 0 red at the left; after 1 green at the right;
    // after 2 blue at the left, over the red.
    window_->SetBackColor(clWhite);
    window_->OpenPicture(
        Write(QStringLiteral("steps.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}, {0, 0, 3}})));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    // Reads the first two overlay pixels with alpha masked off. A null image gives a pair of
    // zeros, which matches none of the expected pairs here.
    const auto pixels = [&] {
        const QImage shown = window_->PicturePreview()->Overlay();
        EXPECT_FALSE(shown.isNull());
        return shown.isNull()
                   ? std::pair<QRgb, QRgb>{}
                   : std::pair{shown.pixel(0, 0) & 0xFFFFFF, shown.pixel(1, 0) & 0xFFFFFF};
    };
    // Tags run 1 to 4 for first, prior, next and last, while FrameItems is indexed from 0.
    const auto item = [&](int Tag) { return window_->FrameItems[Tag - 1]; };

    // Last shows index 2 as "3:3": blue painted over red at the left, and frame 1's green still at
    // the right.
    window_->menuControl(item(4)); // last
    EXPECT_EQ(window_->ShownFrameIndex(), 2);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("3:3"));
    EXPECT_EQ(pixels(), (std::pair<QRgb, QRgb>{0x0000FF, 0x00FF00}));
    // The popup refreshes which items are enabled; on the last frame, next is off and first is on.
    window_->popupMenuControlPopup();
    EXPECT_FALSE(item(3)->isEnabled());
    EXPECT_TRUE(item(1)->isEnabled());

    // Prior from frame 2 gives frame 1: frame 0's red at the left and frame 1's green at the
    // right.
    window_->menuControl(item(2)); // prior
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("2:3"));
    EXPECT_EQ(pixels(), (std::pair<QRgb, QRgb>{0xFF0000, 0x00FF00}));

    window_->menuControl(item(1)); // first: the right pixel is still the background
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:3"));
    EXPECT_EQ(pixels(), (std::pair<QRgb, QRgb>{0xFF0000, 0xFFFFFF}));
    // On the first frame, first and prior are both off and next is on.
    window_->popupMenuControlPopup();
    EXPECT_FALSE(item(1)->isEnabled());
    EXPECT_FALSE(item(2)->isEnabled());
    EXPECT_TRUE(item(3)->isEnabled());

    // The keys reach the same items while the picture area has the focus.
    window_->PicturePreview()->setFocus();
    QTest::keyClick(window_->PicturePreview(), Qt::Key_End);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("3:3"));
    // Ctrl+Left from the last frame gives prior, "2:3"; stepping by keys never starts playback.
    QTest::keyClick(window_->PicturePreview(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("2:3"));
    EXPECT_FALSE(window_->Playing());
}

TEST_F(MainWindowTest, PlayingAfterAStepGoesOnFromTheSteppedPicture) {
    // After frame 0 red at the left; 1 green at the right; 2 blue at the left; 3 red at the right;
    // 4 green at the left.
    window_->SetBackColor(clWhite);
    window_->OpenPicture(
        Write(QStringLiteral("resume.gif"),
              MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}, {0, 0, 3}, {1, 0, 1}, {0, 0, 2}})));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    window_->actionStart->trigger();
    // Playback runs until frame 3 is shown, within 5 s at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 3; }, 5000));
    window_->actionPause->trigger();

    // Frame 3 is on the painter's own target (red at the right); the step shows frame 0 as
    // playback does.
    window_->menuControl(window_->FrameItems[0]);
    ASSERT_EQ(window_->ShownFrameIndex(), 0);
    // Resuming from the stepped frame 0 must show frame 1 next, not carry on after frame 3.
    window_->actionStart->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 1; }, 5000))
        << window_->ShownFrameIndex() << " " << window_->Playing();
    window_->actionPause->trigger();

    // Frame 1 laid on frame 0's picture, as plain playback composes it.
    const TBitmap* composite = window_->Gif()->CompositeBitmap();
    ASSERT_NE(composite, nullptr);
    // Laid on frame 3's picture instead, the left pixel would be frame 2's blue; red there proves
    // that frame 0's picture was the base.
    EXPECT_EQ(composite->Image().pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(composite->Image().pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(MainWindowTest, PlayingOnAfterAStepDisposesTheSteppedFrameAsPlaybackDoes) {
    // Frame 1 (green at the right) is restored to the background; frame 2 (blue at the left)
    // restores the picture before it. Playback shows blue and white after frame 2, whatever
    // frame the painter showed last itself. Frames 2 and 4 are shown for 1.2 s.
    window_->SetBackColor(clWhite);
    // Each spec gives x, y, colour, comment, disposal and delay. Frame 1 has disposal 2 and frame
    // 2 has disposal 3, per the comment above. The two delays of 100 give the 1.2 s stated for
    // frames 2 and 4.
    const QString path = Write(QStringLiteral("dispose.gif"), MakeGif(2, 1,
                                                                      {{0, 0, 1},
                                                                       {1, 0, 2, {}, 2},
                                                                       {0, 0, 3, {}, 3, 100},
                                                                       {1, 0, 1},
                                                                       {0, 0, 2, {}, 1, 100}}));
    // Polls the composite until its left pixel is Colour, then returns both pixels as last seen. A
    // timeout is recorded as a failure but still returns what was read, so the following
    // comparison prints it.
    const auto waitForLeft = [&](QRgb Colour, int TimeoutMs = 5000) {
        QImage shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const TBitmap* composite = window_->Gif()->CompositeBitmap();
                shown = composite != nullptr ? composite->Image() : QImage();
                return !shown.isNull() && (shown.pixel(0, 0) & 0xFFFFFF) == Colour;
            },
            TimeoutMs));
        return shown.isNull()
                   ? std::pair<QRgb, QRgb>{}
                   : std::pair{shown.pixel(0, 0) & 0xFFFFFF, shown.pixel(1, 0) & 0xFFFFFF};
    };
    constexpr QRgb blue = 0x0000FF;  // only frame 2 leaves it at the left
    constexpr QRgb green = 0x00FF00; // only frame 4 leaves it at the left
    const std::pair<QRgb, QRgb> expected{blue, 0xFFFFFF};
    // Frame 2 comes after the 1.2 s of the frame before it; the next pass would show it only
    // after 2.4 s more.
    constexpr int frame2Within = 2000;

    // From rest: the painter last showed frame 4 (disposal 1), the step shows frame 1.
    window_->OpenPicture(path);
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    // Playing until frame 4's green is at the left puts the painter past frame 1 before the pause
    // and the step back.
    window_->actionStart->trigger();
    waitForLeft(green);
    window_->actionPause->trigger();
    window_->GoToFrame(1);
    window_->actionStart->trigger();
    // Within 2 s, frame 1's green must have been cleared to the white background by its disposal
    // before frame 2 draws blue; without that, the right pixel would stay green.
    EXPECT_EQ(waitForLeft(blue, frame2Within), expected) << "resumed after a step";

    // While playing: a step to frame 2 lays it on the picture playback shows after frame 1.
    waitForLeft(green);
    // The step comes while playing, once the next pass has reached frame 4 again.
    window_->GoToFrame(2);
    EXPECT_EQ(waitForLeft(blue, frame2Within), expected) << "stepped while playing";
}

TEST_F(MainWindowTest, CommentsPanelShowsTheFirstCommentsAndSaysWhatItLeavesOut) {
    // The panel lays out every line it holds: of a file with thousands of comments, or with one
    // comment of hundreds of kilobytes, it shows the first ones up to a bound (1000 comments,
    // 256 Ki characters) and says in a last line what it left out.
    auto numbered = [](int Count) {
        // Every frame carries its index as its comment text: "0", "1", and so on.
        std::vector<TFrameSpec> frames;
        for (int i = 0; i < Count; ++i)
            frames.emplace_back(0, 0, 1, QByteArray::number(i));
        return MakeGif(1, 1, frames);
    };
    // Each comment is followed by a blank line. The 1000-comment case chops the final line break,
    // so the panel's text ends on a single one.
    auto numberedText = [](int Count) {
        QString text;
        for (int i = 0; i < Count; ++i)
            text += QString::number(i) + QStringLiteral("\n\n");
        return text;
    };
    // One comment of 300000 bytes in sub-blocks of 255, and a short one after it, before a
    // still frame. The panel joins sub-blocks with line breaks.
    QByteArray longComment = QByteArray::fromHex("21fe");
    QString longText;
    // 300000 bytes give 1176 full sub-blocks of 255 (299880 bytes) and one of 120. The expected
    // text thus has 300000 x characters and 1176 line breaks, 301176 characters in all.
    for (int left = 300000; left > 0; left -= 255) {
        const int size = std::min(left, 255);
        longComment += char(size);
        longComment += QByteArray(size, 'x');
        if (!longText.isEmpty())
            longText += QLatin1Char('\n');
        longText += QString(size, QLatin1Char('x'));
    }
    // A zero-length sub-block ends the comment.
    longComment += char(0);
    longComment += QByteArray::fromHex("21fe056166746572") + char(0); // "after"
    QByteArray withLongComment = MakeGif(1, 1, {{0, 0, 1}});
    // Offset 25 is 6 + 7 + 12: the header and global table, after which the comments come before
    // the frame.
    withLongComment.insert(6 + 7 + 12, longComment); // after the header and global table
    // With 301176 characters against this bound, 301176 - 262144 = 39032 characters are reported
    // as not shown.
    constexpr int maxCharacters = 256 * 1024;

    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Expected;
    } cases[] = {
        {"1000 comments", numbered(1000), numberedText(1000).chopped(1)},
        {"1003 comments", numbered(1003),
         numberedText(1000) + QStringLiteral("(3 more comments not shown)")},
        {"1001 comments", numbered(1001),
         numberedText(1000) + QStringLiteral("(1 more comment not shown)")},
        {"a comment of 300000 bytes", withLongComment,
         longText.left(maxCharacters) +
             QStringLiteral("\n(%1 more characters of this comment not shown)\n\n")
                 .arg(longText.size() - maxCharacters) +
             QStringLiteral("(1 more comment not shown)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        window_->OpenPicture(Write(QStringLiteral("comments.gif"), c.Bytes));
        ASSERT_NE(window_->Kind(), pkEmpty) << Log().toStdString();
        const QString shown = window_->CommentsText();
        // Sizes are compared first, so a mismatch prints two lengths rather than a string of 300
        // KB; the text check prints only the last 80 characters.
        EXPECT_EQ(shown.size(), c.Expected.size());
        EXPECT_TRUE(shown == c.Expected) << shown.right(80).toStdString();
        // Closing between cases makes each open start from the empty state.
        window_->actionCloseFile->trigger();
    }
}

TEST_F(MainWindowTest, InformationTextAndCommentsInFrameOrder) {
    // The comment of blanks only is expected to be left out of the panel; the multi-byte one must
    // come out as café.
    QByteArray bytes = MakeGif(
        120, 80,
        {{0, 0, 1, "first"}, {1, 0, 2, "   "}, {0, 0, 3, "caf\xc3\xa9"}, {0, 0, 1, "third"}});
    const QString path = Write(QStringLiteral("comments.gif"), bytes);
    window_->OpenPicture(path);
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    EXPECT_EQ(window_->CommentsText(), QStringLiteral("first\n\ncaf\u00e9\n\nthird\n"));
    const QStringList lines = window_->InformationTextShown().split(QStringLiteral("\r\n"));
    // Four CRLF-separated lines; the fourth is not checked here.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Animated Gif (120 x 80) px"));
    EXPECT_EQ(lines[1], QStringLiteral("2 bits"));
    EXPECT_EQ(lines[2], QStringLiteral("%1 Bytes").arg(bytes.size()));
    // The picture area's tooltip is the same text as the information shown.
    EXPECT_EQ(window_->PicturePreview()->toolTip(), window_->InformationTextShown());

    // A greyscale JPEG reports 8 bits and an RGB888 bitmap 24, so the depth follows the file's
    // pixels rather than a fixed value per kind.
    window_->OpenPicture(WriteImage(QStringLiteral("gray.jpg"), "JPG", QImage::Format_Grayscale8));
    EXPECT_TRUE(window_->InformationTextShown().startsWith(
        QStringLiteral("Jpeg (40 x 30) px\r\n8 bits\r\n")))
        << window_->InformationTextShown().toStdString();
    EXPECT_TRUE(window_->CommentsText().isEmpty());
    window_->OpenPicture(WriteImage(QStringLiteral("p.bmp"), "BMP", QImage::Format_RGB888));
    EXPECT_TRUE(window_->InformationTextShown().startsWith(
        QStringLiteral("Bitmap (40 x 30) px\r\n24 bits\r\n")))
        << window_->InformationTextShown().toStdString();
}

TEST_F(MainWindowTest, BitmapDepthShownForEachPixelFormat) {
    // Written by the bitmap's own encoder, so each file reads back in the format it was saved in;
    // 15-bit pixels fill 16-bit words but show their colour's depth.
    const struct {
        TPixelFormat Format;
        const char* Depth;
    } cases[] = {{pf1bit, "1 bits"},   {pf4bit, "4 bits"},   {pf8bit, "8 bits"},
                 {pf15bit, "15 bits"}, {pf16bit, "16 bits"}, {pf24bit, "24 bits"},
                 {pf32bit, "32 bits"}};
    for (const auto& c : cases) {
        // Each bitmap is saved by TBitmap's own encoder rather than Qt's writer, so every listed
        // pixel format reaches the file.
        TBitmap bitmap(40, 30, c.Format);
        TMemoryStream stream;
        bitmap.SaveToStream(stream);
        const std::vector<uint8_t>& bytes = stream.Bytes();
        // The file name carries the format's enum value, so each case writes its own file.
        const QString path = Write(QStringLiteral("depth%1.bmp").arg(static_cast<int>(c.Format)),
                                   QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())));
        window_->OpenPicture(path);
        ASSERT_EQ(window_->Kind(), pkBitmap) << c.Depth << "\n" << Log().toStdString();
        const QStringList lines = window_->InformationTextShown().split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("Bitmap (40 x 30) px"));
        EXPECT_EQ(lines[1], QString::fromLatin1(c.Depth));
    }
}

TEST_F(MainWindowTest, EveryFailureGivesItsBoxAndLeavesTheWindowEmpty) {
    const QByteArray gif = MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}});
    QFile jpeg(WriteImage(QStringLiteral("whole.jpg"), "JPG"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray jpegBytes = jpeg.readAll();
    // A folder named like a gif, to fail the open as a directory.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.gif"));
    const QString unknown = QStringLiteral("Unknown image format");
    const struct {
        QString Path;
        QString FirstLine; // empty: the system's own message
    } cases[] = {
        {dir_.filePath(QStringLiteral("missing.gif")), QString()},
        {dir_.filePath(QStringLiteral("folder.gif")), QString()},
        {Write(QStringLiteral("garbage.png"), QByteArray(300, 'x')), unknown},
        {Write(QStringLiteral("empty.gif"), QByteArray()), unknown},
        {Write(QStringLiteral("truncated.gif"), gif.left(gif.size() - 12)), unknown},
        {Write(QStringLiteral("garbage.gif"), QByteArray(300, 'x')), unknown},
        {Write(QStringLiteral("truncated.jpg"), jpegBytes.left(40)), unknown},
        {Write(QStringLiteral("garbage.jpg"), QByteArray(300, 'x')), unknown},
        {Write(QStringLiteral("garbage.bmp"), QByteArray(300, 'x')), unknown},
        {Write(QStringLiteral("garbage.ico"), QByteArray(300, 'x')), unknown},
        {Write(QStringLiteral("garbage.emf"), QByteArray(300, 'x')), unknown},
        {Write(QStringLiteral("garbage.wmf"), QByteArray(300, 'x')), unknown},
    };
    // Every case covers both the system-error failures (missing file, directory) and decoding
    // failures for each extension.
    for (const auto& c : cases) {
        // Something shown first: a failure must leave the empty state, not the old picture.
        window_->OpenPicture(Write(QStringLiteral("good.gif"), gif));
        // Clearing after the good open leaves only the failing open's box in the log.
        ClearLog();
        window_->OpenPicture(c.Path);
        const QString log = Log();
        EXPECT_EQ(window_->Kind(), pkEmpty) << c.Path.toStdString();
        EXPECT_TRUE(window_->FileName().isEmpty());
        EXPECT_TRUE(window_->CommentsText().isEmpty());
        EXPECT_FALSE(window_->actionCloseFile->isEnabled());
        // Every box names the path it failed on.
        EXPECT_TRUE(log.contains(c.Path)) << c.Path.toStdString() << ": " << log.toStdString();
        if (!c.FirstLine.isEmpty())
            EXPECT_TRUE(log.contains(c.FirstLine + QStringLiteral("\r\n")))
                << c.Path.toStdString() << ": " << log.toStdString();
        else
            EXPECT_FALSE(log.contains(unknown))
                << c.Path.toStdString() << ": " << log.toStdString();
    }
    // Root can read a file of mode 0, so the locked case only runs for other users.
    if (geteuid() != 0) {
        const QString locked = Write(QStringLiteral("locked.gif"), gif);
        ::chmod(QFile::encodeName(locked).constData(), 0);
        ClearLog();
        window_->OpenPicture(locked);
        EXPECT_EQ(window_->Kind(), pkEmpty);
        EXPECT_TRUE(Log().contains(locked));
    }
}

// The name the program was started with: opened as it stands ("*" and "?" included), or the
// failed open's box and a line on standard error saying why, never an empty window in silence.
TEST_F(MainWindowTest, StartUpNameOpensOrSaysWhyNot) {
    const QByteArray gif = MakeGif(2, 1, {{0, 0, 1}});
    QDir(dir_.path()).mkdir(QStringLiteral("folder"));
    // A FIFO named like a gif, to check that the start-up name is refused as not regular without
    // being opened for reading.
    TTestFifo fifo(QFile::encodeName(dir_.filePath(QStringLiteral("pipe.gif"))).toStdString());
    ASSERT_TRUE(fifo.Made());
    const struct {
        QString Argument;
        QString Reason; // empty: the picture opens
    } cases[] = {
        {dir_.filePath(QStringLiteral("missing.gif")), QStringLiteral("No such file or directory")},
        {dir_.filePath(QStringLiteral("missing")), QStringLiteral("No such file or directory")},
        {dir_.filePath(QStringLiteral("folder")), QStringLiteral("Is a directory")},
        {QString::fromStdString(fifo.Path()), QStringLiteral("Not a regular file")},
        {Write(QStringLiteral("star*.gif"), gif), QString()},
        {Write(QStringLiteral("what?.gif"), gif), QString()},
        {Write(QStringLiteral("[ab].gif"), gif), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument.toStdString());
        window_.reset();
        ClearLog();
        // A released releaser is reported below as a wait on the FIFO; 3 s bounds each case.
        TTestFifo::TReleaser releaser(fifo, std::chrono::seconds(3));
        // Standard error is captured across construction and the first event processing, where the
        // start-up name is handled.
        testing::internal::CaptureStderr();
        // The window is rebuilt for each case because the name is only given at construction; the
        // old one is destroyed first.
        window_ = std::make_unique<TformPelo>(texts_, QStringList{c.Argument});
        window_->show();
        QApplication::processEvents();
        const QString standardError =
            QString::fromStdString(testing::internal::GetCapturedStderr());
        const QString log = Log();
        EXPECT_FALSE(releaser.Released()) << "waited on the FIFO";
        // Success means the literal name opened as a Gif with no box, so "*", "?" and "[ab]" are
        // not treated as patterns.
        if (c.Reason.isEmpty()) {
            EXPECT_EQ(window_->Kind(), pkGif);
            EXPECT_EQ(window_->FileName(), c.Argument);
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
            continue;
        }
        EXPECT_EQ(window_->Kind(), pkEmpty);
        // A failure gives both a box naming the argument and the reason, and a line on standard
        // error of the form "argument: reason".
        EXPECT_TRUE(log.contains(c.Reason) && log.contains(c.Argument)) << log.toStdString();
        EXPECT_TRUE(standardError.contains(c.Argument + QStringLiteral(": ")) &&
                    standardError.contains(c.Reason))
            << standardError.toStdString();
    }
}

TEST_F(MainWindowTest, SpeedZoomColourAndHints) {
    window_->SetSpeedIndex(3);
    // DefaultPlaybackSpeed is a global set by SetSpeedIndex: index 3 gives 200 and index 2 gives
    // 100, which is left set for later tests.
    EXPECT_EQ(DefaultPlaybackSpeed, 200);
    EXPECT_TRUE(window_->SpeedItems[3]->isChecked());
    window_->SetBackColor(RGBToColor(0xFF, 0x80, 0x01));
    // Hint lines are joined with CRLF, and a shifted variant is named as "(+Shift)".
    EXPECT_EQ(window_->actionOpenFile->toolTip(),
              QStringLiteral("Open (Ctrl+O)\r\nwith Preview (+Shift)"));
    EXPECT_EQ(window_->actionPause->toolTip(), QStringLiteral("Pause\r\nStop (+Shift)"));
    window_->SetZoomMode(zmFitWidth);
    window_->SetSpeedIndex(2);
    EXPECT_EQ(DefaultPlaybackSpeed, 100);

    window_->OpenPicture(WriteImage(QStringLiteral("wide.bmp"), "BMP"));
    ASSERT_EQ(window_->Kind(), pkBitmap);
    const QWidget* picture = window_->PicturePreview();
    // Fit-to-width keeps the 40 x 30 aspect: a width of 400, for example, gives qRound(400 * 30.0
    // / 40.0) = 300.
    EXPECT_EQ(picture->height(), qRound(picture->width() * 30.0 / 40.0));
    EXPECT_GT(picture->width(), 40);
    window_->SetZoomMode(zmActualSize);
    EXPECT_EQ(picture->size(), QSize(40, 30));

    // Entries are description and pattern pairs separated by "|": the union of every known pattern
    // first, then one entry per kind, and "All files (*)" last.
    EXPECT_EQ(
        window_->OpenFilter(),
        QStringLiteral(
            "All known images (*.gif; *.jpg; *.jpeg; *.bmp; *.ico; *.emf; *.wmf; *.png; *.webp; "
            "*.tif; *.tiff; *.tga; *.svg; *.svgz; *.pbm; *.pgm; *.ppm; *.pnm; *.xpm; *.xbm; "
            "*.icns; *.wbmp)|*.gif; *.jpg; *.jpeg; *.bmp; *.ico; *.emf; *.wmf; *.png; *.webp; "
            "*.tif; *.tiff; *.tga; *.svg; *.svgz; *.pbm; *.pgm; *.ppm; *.pnm; *.xpm; *.xbm; "
            "*.icns; *.wbmp|"
            "Animated Gif (*.gif)|*.gif|Gif (*.gif)|*.gif|Jpeg (*.jpg; *.jpeg)|*.jpg; *.jpeg|"
            "Bitmap (*.bmp)|*.bmp|Icon (*.ico)|*.ico|Enhanced metafile (*.emf)|*.emf|"
            "Metafile (*.wmf)|*.wmf|Png (*.png)|*.png|WebP (*.webp)|*.webp|"
            "Tiff (*.tif; *.tiff)|*.tif; *.tiff|Targa (*.tga)|*.tga|"
            "Svg drawing (*.svg; *.svgz)|*.svg; *.svgz|"
            "Netpbm (*.pbm; *.pgm; *.ppm; *.pnm)|*.pbm; *.pgm; *.ppm; *.pnm|"
            "X pixmap (*.xpm)|*.xpm|X bitmap (*.xbm)|*.xbm|Apple icon (*.icns)|*.icns|"
            "Wireless bitmap (*.wbmp)|*.wbmp|All files (*)|*"));

    window_->SetCommentsVisible(false);
    // Hidden comments make the button show the Show action, which takes Alt+C while Hide gives it
    // up, by the same one-holder rule as Start and Pause.
    EXPECT_EQ(window_->ToolButtonComments()->defaultAction(), window_->actionShowComments);
    EXPECT_EQ(window_->actionShowComments->shortcut(), QKeySequence(QStringLiteral("Alt+C")));
    EXPECT_TRUE(window_->actionHideComments->shortcut().isEmpty());
}

TEST_F(MainWindowTest, DropOpensTheFirstFile) {
    const QString first = Write(QStringLiteral("first.gif"), MakeGif(2, 1, {{0, 0, 1}}));
    const QString second =
        Write(QStringLiteral("second.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}}));
    TWMDropFiles drop;
    drop.Drop.Files = {first, second};
    // Two files are dropped and only the first opens; Result 0 is the value the drop handler
    // leaves.
    window_->kx_PanelDropFileDropFiles(drop);
    EXPECT_EQ(window_->FileName(), first);
    EXPECT_EQ(window_->Kind(), pkGif);
    EXPECT_EQ(drop.Result, 0);
}

// The window answers while a picture loads; what is asked for meanwhile waits for the load.
TEST_F(MainWindowTest, WhatIsAskedForWhileAPictureLoadsFollowsTheLoad) {
    const QString first = Write(QStringLiteral("first.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}}));
    const QString second = Write(QStringLiteral("second.gif"), MakeGif(3, 1, {{0, 0, 1}}));
    const struct {
        const char* Name;
        std::function<void()> Ask;
        QString FileName; // shown in the end
        bool Closed;
    } cases[] = {
        {"another picture", [&] { window_->OpenPicture(second); }, second, false},
        {"a drop",
         [&] {
             TWMDropFiles drop;
             drop.Drop.Files = {second};
             window_->kx_PanelDropFileDropFiles(drop);
         },
         second, false},
        {"closing the picture", [&] { window_->OpenPicture(QString()); }, QString(), false},
        {"closing the window", [&] { window_->close(); }, first, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool asked = false;
        QString shownWhenAsked = QStringLiteral("-");
        // On the first psStarting of the load, the handler records the shown name and makes the
        // case's request, so the request arrives while the first picture is still being decoded.
        const QMetaObject::Connection hook = QObject::connect(
            &window_->Document(), &TPictureDocument::LoadProgress, [&](int Stage, int) {
                if (Stage != psStarting || asked)
                    return;
                asked = true;
                shownWhenAsked = window_->FileName();
                c.Ask();
            });
        window_->OpenPicture(first);
        // Disconnected before the next case, since the handler holds references to this
        // iteration's locals.
        QObject::disconnect(hook);
        ASSERT_TRUE(asked);
        // Asked from the window's event loop while the worker decoded the first picture.
        EXPECT_TRUE(shownWhenAsked.isEmpty());
        // The request made during the load wins once the load is over: the second picture, no
        // picture, or the first one kept when the window is closed instead.
        EXPECT_EQ(window_->FileName(), c.FileName);
        EXPECT_FALSE(window_->Document().Loading());
        // The close request only takes effect once events are processed, before visibility is
        // read.
        QApplication::processEvents();
        EXPECT_EQ(window_->isVisible(), !c.Closed);
        EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
    }
}

// The action of a command whose dialog is open shows checked, also when the actions are set
// again meanwhile (here by a change of speed).
TEST_F(MainWindowTest, ACommandShowsCheckedWhileItsDialogIsOpen) {
    bool openChecked = false;
    bool colourChecked = false;
    // The hooks stand in for the file and colour dialogs; each one changes the speed from inside,
    // so the actions are set again while the dialog is "open".
    window_->ChooseFileHook = [&](bool) {
        window_->SetSpeedIndex(1);
        openChecked = window_->actionOpenFile->isChecked();
        return QString();
    };
    window_->ChooseColorHook = [&](QColor) -> std::optional<QColor> {
        window_->SetSpeedIndex(3);
        colourChecked = window_->actionBackColor->isChecked();
        return std::nullopt;
    };
    window_->actionOpenFilePreviewExecute(window_->actionOpenFile);
    window_->actionBackColorExecute();
    EXPECT_TRUE(openChecked);
    EXPECT_TRUE(colourChecked);
    // Once the dialogs return, neither action stays checked.
    EXPECT_FALSE(window_->actionOpenFile->isChecked());
    EXPECT_FALSE(window_->actionBackColor->isChecked());
}

TEST_F(MainWindowTest, TheWindowDrawsWithItsOwnFlagsAndLeavesTheLibraryDefaults) {
    const TGIFDrawFlags before = DefaultDrawFlags;
    // Building a window must leave the library's global draw flags as they were.
    TformPelo another(texts_);
    EXPECT_EQ(DefaultDrawFlags, before);
    window_->OpenPicture(Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}})));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    // The first frame stands still until played; passes repeat without end.
    EXPECT_EQ(window_->Gif()->DrawFlags(),
              static_cast<TGIFDrawFlags>((before & ~dfAnimate) | dfLoopForever | dfClearOnLoop));
    window_->actionStart->trigger();
    // Starting adds dfAnimate to the picture's own flags, still without touching the global
    // default.
    EXPECT_TRUE(window_->Gif()->DrawFlags() & dfAnimate);
    EXPECT_EQ(DefaultDrawFlags, before);
}

} // namespace

namespace {

TEST_F(MainWindowTest, CaptionFollowsTheWindowWidth) {
    QDir(dir_.path())
        .mkpath(QStringLiteral("a-long-folder-name/another-long-folder-name/third-folder"));
    const QString path = Write(
        QStringLiteral("a-long-folder-name/another-long-folder-name/third-folder/picture.gif"),
        MakeGif(2, 1, {{0, 0, 1}}));
    // At 1400 wide the whole path fits in the title.
    window_->resize(1400, 400);
    window_->OpenPicture(path);
    ASSERT_EQ(window_->Kind(), pkGif);
    EXPECT_EQ(window_->windowTitle(), path + QStringLiteral(" - Pelo"));
    // A narrower window shortens the folders at once and keeps the file name.
    window_->resize(420, 400);
    QApplication::processEvents();
    const QString narrow = window_->windowTitle();
    EXPECT_TRUE(narrow.endsWith(QStringLiteral("/picture.gif - Pelo"))) << narrow.toStdString();
    EXPECT_TRUE(narrow.contains(QStringLiteral("..."))) << narrow.toStdString();
    // The shortened title is shorter even than the path alone.
    EXPECT_LT(narrow.size(), path.size());
}

} // namespace

namespace {

// Playback at rest: five frames of 480 ms, each adding one red pixel at its index, so that the
// picture after frame k has pixels 0..k red and the rest white.
class RestingPlaybackTest : public MainWindowTest {
protected:
    static constexpr int Frames = 5;
    static constexpr int FrameDelay = 40;
    // A delay of 40 times 12 gives 480 ms per frame, the same factor that turns the delay of 100
    // in the dispose test into its 1.2 s; a pass of five frames takes 2.4 s.
    static constexpr int FrameMs = FrameDelay * 12;

    // Frame i draws colour 1 at x = i with disposal 1, so each pixel stays for the frames after
    // it.
    QString GrowingGif(const QString& Name) {
        std::vector<TFrameSpec> frames;
        for (int i = 0; i < Frames; ++i)
            frames.emplace_back(i, 0, 1, QByteArray(), 1, FrameDelay);
        return Write(Name, MakeGif(Frames, 1, frames));
    }
    // Counts red pixels from the left of row 0; after frame k there are k + 1, so callers subtract
    // one, and a white first pixel gives -1.
    static int RedPixels(const QImage& Picture) {
        int count = 0;
        while (count < Picture.width() && (Picture.pixel(count, 0) & 0xFFFFFF) == 0xFF0000)
            ++count;
        return count;
    }
    // The frame whose picture the window puts on screen, told by the picture itself.
    int FrameOnScreen() {
        // Grabs what the widget actually paints, cropped to the picture rectangle, so the screen
        // is measured and not the model.
        const QImage shown = window_->PicturePreview()->grab().toImage();
        const QRect area = window_->PicturePreview()->PictureRect();
        return RedPixels(shown.copy(area)) - 1;
    }
    // The frame the playing view painter last painted, told by its composite.
    int FrameOnComposite() const {
        const TBitmap* composite = window_->Gif()->CompositeBitmap();
        // -1 when no composite exists yet.
        return composite != nullptr ? RedPixels(composite->Image()) - 1 : -1;
    }
    // Opens Path, plays and pauses while frame Frame is on screen, a while after it was
    // painted, as a user's pause mostly comes.
    void PauseOn(const QString& Path, int Frame) {
        window_->OpenPicture(Path);
        ASSERT_EQ(window_->Kind(), pkAnimatedGif);
        window_->actionStart->trigger();
        // The composite must reach Frame within 10 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return FrameOnComposite() == Frame; }, 10000));
        // A third of a frame, 160 ms, puts the pause mid-frame.
        QTest::qWait(FrameMs / 3);
        window_->actionPause->trigger();
        ASSERT_FALSE(window_->Playing());
        QApplication::processEvents();
        // After the pause the screen must still show the frame paused on.
        ASSERT_EQ(FrameOnScreen(), Frame);
    }
};

TEST_F(RestingPlaybackTest, AStepFromAPauseGoesOneFrameFromTheFrameOnScreen) {
    const QString path = GrowingGif(QStringLiteral("grow.gif"));
    const struct {
        int PausedOn;
        Qt::Key Key;
        int Expected;
    } cases[] = {
        {0, Qt::Key_Right, 1}, {1, Qt::Key_Left, 0}, {2, Qt::Key_Right, 3}, {2, Qt::Key_End, 4},
        {4, Qt::Key_Home, 0},  {4, Qt::Key_Left, 3}, {4, Qt::Key_Right, 4},
    };
    // The Right key on the last frame stays at 4: steps do not wrap.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "paused on " << c.PausedOn << ", key " << c.Key);
        PauseOn(path, c.PausedOn);
        EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("%1:5").arg(c.PausedOn + 1));
        EXPECT_EQ(window_->ShownFrameIndex(), c.PausedOn);
        window_->PicturePreview()->setFocus();
        // Only Left and Right need Ctrl; Home and End work unmodified.
        const Qt::KeyboardModifiers modifiers =
            c.Key == Qt::Key_Left || c.Key == Qt::Key_Right ? Qt::ControlModifier : Qt::NoModifier;
        QTest::keyClick(window_->PicturePreview(), c.Key, modifiers);
        QApplication::processEvents();
        EXPECT_EQ(FrameOnScreen(), c.Expected);
        EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("%1:5").arg(c.Expected + 1));
        EXPECT_FALSE(window_->Playing());
        // Closing between cases makes each PauseOn start from a fresh load.
        window_->actionCloseFile->trigger();
    }
}

TEST_F(RestingPlaybackTest, TheFrameMenuFollowsTheFrameOnScreen) {
    PauseOn(GrowingGif(QStringLiteral("grow.gif")), Frames - 1);
    window_->popupMenuControlPopup();
    // First, prior, next, last.
    const std::array<bool, 4> enabled = {
        window_->FrameItems[0]->isEnabled(), window_->FrameItems[1]->isEnabled(),
        window_->FrameItems[2]->isEnabled(), window_->FrameItems[3]->isEnabled()};
    // Paused on the last frame, first and prior are on, next and last off.
    EXPECT_EQ(enabled, (std::array<bool, 4>{true, true, false, false}));
}

TEST_F(RestingPlaybackTest, StopAtRestShowsTheFirstFrame) {
    const QString path = GrowingGif(QStringLiteral("grow.gif"));
    const struct {
        const char* Rest;
        std::function<void()> Reach;
    } cases[] = {
        {"paused", [&] { PauseOn(path, 2); }},
        {"ended",
         [&] {
             // With Loop off, playback ends by itself after one pass on the last frame; Loop is
             // turned back on straight after.
             SetDesignPreference(TPreference::Loop, false);
             window_->OpenPicture(path);
             window_->actionStart->trigger();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->Playing(); }, 5000));
             SetDesignPreference(TPreference::Loop, true);
             QApplication::processEvents();
             EXPECT_EQ(FrameOnScreen(), Frames - 1);
         }},
        {"stepped",
         [&] {
             window_->OpenPicture(path);
             // Item index 3 is last.
             window_->menuControl(window_->FrameItems[3]);
             EXPECT_EQ(FrameOnScreen(), Frames - 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rest);
        c.Reach();
        EXPECT_FALSE(window_->Playing());
        EXPECT_TRUE(window_->actionStop->isEnabled());
        window_->actionStop->trigger();
        QApplication::processEvents();
        EXPECT_EQ(FrameOnScreen(), 0);
        EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:5"));
        // Stop also clears the picture's animate flag.
        EXPECT_FALSE(window_->Gif()->DrawFlags() & dfAnimate);
        // Stopped, there is nothing more to stop; Start plays from the first frame.
        EXPECT_FALSE(window_->actionStop->isEnabled());
        EXPECT_TRUE(window_->actionStart->isEnabled());
        window_->actionCloseFile->trigger();
    }
}

TEST_F(MainWindowTest, OpeningTheSamePathAgainReadsTheChangedFile) {
    window_->SetBackColor(clWhite);
    // Reads the painted widget at the picture rectangle's top-left plus X, white background
    // included.
    const auto shownPixel = [&](int X) {
        QApplication::processEvents();
        const QImage shown = window_->PicturePreview()->grab().toImage();
        return shown.pixel(window_->PicturePreview()->PictureRect().topLeft() + QPoint(X, 0)) &
               0xFFFFFF;
    };
    // A still picture: red, then blue under the same name.
    const QString still = Write(QStringLiteral("still.gif"), MakeGif(1, 1, {{0, 0, 1}}));
    window_->OpenPicture(still);
    EXPECT_EQ(shownPixel(0), 0xFF0000u);
    Write(QStringLiteral("still.gif"), MakeGif(1, 1, {{0, 0, 3}}));
    // The second open of the same path must read the file again, not reuse the red picture.
    window_->OpenPicture(still);
    EXPECT_EQ(shownPixel(0), 0x0000FFu);

    // An animation stepped through (its seeker holds the old frames), then shorter and green.
    const QString path = dir_.filePath(QStringLiteral("anim.gif"));
    Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 1}, {0, 0, 3}}));
    window_->OpenPicture(path);
    // Stepping to the last of three frames, "3:3", so the next open replaces a picture with more
    // frames held.
    window_->menuControl(window_->FrameItems[3]);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("3:3"));
    Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 2}, {1, 0, 2}}));
    window_->OpenPicture(path);
    // The rewritten file has two frames: the counter, the frame list and the last frame's green
    // pixels must all come from it.
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:2"));
    EXPECT_EQ(window_->Gif()->FrameList().ItemCount(), 2);
    window_->menuControl(window_->FrameItems[3]);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("2:2"));
    EXPECT_EQ(shownPixel(0), 0x00FF00u);
    EXPECT_EQ(shownPixel(1), 0x00FF00u);
}

TEST_F(MainWindowTest, ATruncatedGifSaysSoInTheStatusLine) {
    std::vector<TFrameSpec> frames;
    // 60 frames on a picture 8 wide, x cycling 0 to 7 and colours 1 to 3, all the same size so
    // each frame takes the same bytes.
    for (int i = 0; i < 60; ++i)
        frames.emplace_back(i % 8, 0, 1 + i % 3);
    const QByteArray whole = MakeGif(8, 1, frames);
    // After the 25 bytes of header and table every frame takes the same room, its last five
    // bytes the pixel data: cut frame 29 after the size of its data sub-block.
    const int frameBytes = (whole.size() - 25 - 1) / 60;
    // The one byte beyond the frames is left out of the division. 25 + 30 * frameBytes ends frame
    // 29, the thirtieth; taking 3 bytes off cuts into its five last bytes, so 30 frames are
    // counted, the last one cut short.
    const QByteArray truncated = whole.left(25 + 30 * frameBytes - 3);
    const QString intact = Write(QStringLiteral("intact.gif"), whole);
    const struct {
        QString Name;
        bool Prefetched;
    } cases[] = {{QStringLiteral("cut.gif"), false}, {QStringLiteral("cut-ahead.gif"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const QString path = Write(c.Name, truncated);
        if (c.Prefetched) {
            // A prefetch refuses a file written within the clock's current tick.
            QTest::qWait(50);
            // The second case reads the same cut file through a prefetch and must give the same
            // warning.
            TPicture::PrefetchFile(path.toStdString());
        }
        window_->OpenPicture(path);
        ASSERT_EQ(window_->Kind(), pkAnimatedGif) << Log().toStdString();
        EXPECT_EQ(window_->Gif()->FrameList().ItemCount(), 30);
        // Status panel 0 carries the decoder's warning for the loaded picture.
        EXPECT_TRUE(
            window_->StatusPanelText(0).contains(QStringLiteral("Warning: Premature end of data")))
            << window_->StatusPanelText(0).toStdString();
        // The warning is the picture's: the next picture clears it.
        window_->OpenPicture(intact);
        EXPECT_FALSE(window_->StatusPanelText(0).contains(QStringLiteral("Premature")))
            << window_->StatusPanelText(0).toStdString();
    }
}

TEST_F(MainWindowTest, WithoutButtonHintsThePictureInformationGoesToTheStatusLine) {
    window_->OpenPicture(Write(QStringLiteral("info.gif"), MakeGif(40, 30, {{0, 0, 1}})));
    ASSERT_EQ(window_->Kind(), pkGif);
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    TPictureControl* picture = window_->PicturePreview();
    const QPoint inside = picture->rect().center();
    const struct {
        bool Hints;
        bool ToolTip;
        QString Status;
    } cases[] = {
        // Off first: a tooltip once shown stays a moment after it is hidden.
        {false, false, QString(window_->InformationTextShown()).replace("\r\n", " | ")},
        {true, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hints);
        window_->SetShowHints(c.Hints);
        QEnterEvent enter(inside, picture->mapTo(window_.get(), inside),
                          picture->mapToGlobal(inside));
        // An enter event followed by a ToolTip help event, sent directly, stand in for hovering
        // over the picture.
        QApplication::sendEvent(picture, &enter);
        QHelpEvent help(QEvent::ToolTip, inside, picture->mapToGlobal(inside));
        QApplication::sendEvent(picture, &help);
        EXPECT_EQ(QToolTip::isVisible(), c.ToolTip);
        if (!c.Status.isEmpty())
            EXPECT_EQ(window_->StatusPanelText(0), c.Status);
        else
            EXPECT_NE(window_->StatusPanelText(0), window_->InformationTextShown());
        // Leaving resets the hover, so the next case starts from outside.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(picture, &leave);
    }
}

} // namespace

namespace {

TEST_F(MainWindowTest, AWindowSizedToALargePictureKeepsItsFrameInTheWorkArea) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // 300 x 200 larger than the work area, so sizing to the picture must be bounded.
    QImage large(work.width() + 300, work.height() + 200, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    const QString path = dir_.filePath(QStringLiteral("large.bmp"));
    ASSERT_TRUE(large.save(path, "BMP"));
    const struct {
        bool AtStartUp;
        bool AutoCenter;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    SetDesignPreference(TPreference::SizeToImage, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "start-up " << c.AtStartUp << ", centred " << c.AutoCenter);
        SetDesignPreference(TPreference::AutoCenter, c.AutoCenter);
        if (c.AtStartUp) {
            // Fitted while being shown, before the frame is drawn around it.
            window_ = std::make_unique<TformPelo>(texts_, QStringList{path});
            window_->show();
        } else {
            window_->OpenPicture(path);
        }
        QApplication::processEvents();
        ASSERT_EQ(window_->Kind(), pkBitmap);
        const QRect frame = window_->frameGeometry();
        // The whole frame, title bar included, stays inside the work area.
        EXPECT_TRUE(work.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                          << frame.width() << "x" << frame.height();
        // Still as large as the work area allows, give or take an estimated frame.
        EXPECT_GT(frame.width(), work.width() * 9 / 10);
        // More than 90% of the work area each way, so the window was not shrunk far below it.
        EXPECT_GT(frame.height(), work.height() * 9 / 10);
        // Closing before the next case; the start-up cases replace the window anyway.
        window_->actionCloseFile->trigger();
    }
}

TEST_F(MainWindowTest, TheColourPickGivesTheMouseBackBeforeItsBox) {
    // A real box, closed by the test once it is up.
    MsgLog().SetUnattended(false);
    bool boxSeen = false;
    QWidget* grabberWhileBoxShown = nullptr;
    // Every 10 ms, any modal box that is up is noted along with the mouse grabber at that moment,
    // then closed, so sendEvent below can return.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr)
            return;
        boxSeen = true;
        grabberWhileBoxShown = QWidget::mouseGrabber();
        box->close();
    });
    poll.start();

    // Pick mode makes the window grab the mouse.
    window_->SetPickMode(true);
    ASSERT_EQ(QWidget::mouseGrabber(), window_.get());
    // Releasing the button over the colour button itself explains the pick in a box.
    auto* button = window_->findChild<QToolButton*>(QStringLiteral("toolButtonBackColor"));
    ASSERT_NE(button, nullptr);
    const QPoint centre = button->rect().center();
    // The button must really be under its centre on screen, or the release would not count as over
    // it.
    ASSERT_EQ(QApplication::widgetAt(button->mapToGlobal(centre)), button);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(centre),
                        QPointF(button->mapToGlobal(centre)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The release goes to the window as the grabber, with a global position over the colour
    // button.
    QApplication::sendEvent(window_.get(), &release);
    EXPECT_TRUE(boxSeen);
    // The grab was released before the box came up, and it is not taken back after.
    EXPECT_EQ(grabberWhileBoxShown, nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

} // namespace
