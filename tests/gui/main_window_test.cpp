// The main window driven offscreen: what each picture kind enables, the information text and
// comments, every failure box (answered unattended and read back from the message log), frame
// stepping, speed, zoom and hints.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "support/drop_file_panel.h"
#include "support/message_boxes.h"
#include "tests/gui/pixel_frames_gif.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/preferences_access.h"
#include "widgets/tag_action.h"

namespace {

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        MsgLog().SetUnattended(true);
        MsgLog().SetLogFileName(dir_.filePath(QStringLiteral("boxes.log")));
        SetDesignPreference(TPreference::AutoPlay, false);
        SetDesignPreference(TPreference::SizeToImage, false);
        SetDesignPreference(TPreference::AutoCenter, false);
        window_ = std::make_unique<TformPelo>();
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

    QString Write(const QString& Name, const QByteArray& Bytes) {
        const QString path = dir_.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    QString WriteImage(const QString& Name, const char* Format,
                       QImage::Format Pixels = QImage::Format_RGB32) {
        QImage image(40, 30, Pixels);
        image.fill(Qt::darkCyan);
        const QString path = dir_.filePath(Name);
        EXPECT_TRUE(image.save(path, Format)) << Name.toStdString();
        return path;
    }
    QString Log() {
        QFile file(MsgLog().LogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    void ClearLog() { QFile::remove(MsgLog().LogFileName()); }

    // Close, Copy, Start, Pause, Stop, frame control, speed.
    std::array<bool, 7> Enabled() const {
        return {window_->actionCloseFile->isEnabled(),     window_->actionCopyImage->isEnabled(),
                window_->actionStart->isEnabled(),         window_->actionPause->isEnabled(),
                window_->actionStop->isEnabled(),          window_->actionFrameControl->isEnabled(),
                window_->actionAnimationSpeed->isEnabled()};
    }

    QTemporaryDir dir_;
    std::unique_ptr<TformPelo> window_;
};

using E = std::array<bool, 7>;

TEST_F(MainWindowTest, EachKindEnablesItsActions) {
    const QString animated =
        Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}}));
    const QString still = Write(QStringLiteral("still.gif"), MakeGif(2, 1, {{0, 0, 1}}));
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
    EXPECT_EQ(Enabled(), (E{false, false, false, false, false, false, false}));
    for (const auto& c : cases) {
        window_->OpenPicture(c.Path);
        EXPECT_EQ(window_->Kind(), c.Kind) << c.Path.toStdString() << "\n" << Log().toStdString();
        EXPECT_EQ(Enabled(), c.Actions) << c.Path.toStdString();
        EXPECT_EQ(window_->FileName(), c.Path);
        EXPECT_EQ(window_->windowTitle().endsWith(QStringLiteral(" - Pelo")), true);
    }
    window_->actionCloseFile->trigger();
    EXPECT_EQ(window_->Kind(), pkEmpty);
    EXPECT_EQ(Enabled(), (E{false, false, false, false, false, false, false}));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Pelo"));
    EXPECT_TRUE(Log().isEmpty()) << Log().toStdString();
}

TEST_F(MainWindowTest, PlaybackStatesFollowStartPauseStop) {
    window_->OpenPicture(
        Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}, {0, 0, 3}})));
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:3"));
    // Still after a load without auto play: Pause only beeps and disables Pause and Stop.
    window_->actionPause->trigger();
    EXPECT_EQ(Enabled(), (E{true, true, true, false, false, true, true}));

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
    EXPECT_EQ(Enabled(), (E{true, true, true, false, false, true, true}));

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
        window_->actionStart->trigger();
        window_->actionPause->trigger();
        window_->SetCommentsVisible(true);
        window_->SetCommentsVisible(false);
    }
    auto* toolBar = window_->findChild<QToolBar*>(QStringLiteral("toolBarMain"));
    ASSERT_NE(toolBar, nullptr);
    const QList<QToolButton*> buttons = toolBar->findChildren<QToolButton*>(
        QRegularExpression(QStringLiteral("^toolButton")), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), 11);
    for (QToolButton* button : buttons) {
        const QString name = button->objectName();
        const bool menu = name == QStringLiteral("toolButtonControl") ||
                          name == QStringLiteral("toolButtonZoom") ||
                          name == QStringLiteral("toolButtonSpeed");
        EXPECT_EQ(button->menu() != nullptr, menu) << button->objectName().toStdString();
        if (!menu) {
            EXPECT_EQ(button->actions().size(), 1) << name.toStdString();
        }
    }

    for (const TToolBarPosition position : {tbpLeft, tbpTop, tbpRight}) {
        window_->SetToolBarPosition(position);
        window_->resize(521, 338);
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
    const auto pixels = [&] {
        const QImage shown = window_->PicturePreview()->Overlay();
        EXPECT_FALSE(shown.isNull());
        return shown.isNull()
                   ? std::pair<QRgb, QRgb>{}
                   : std::pair{shown.pixel(0, 0) & 0xFFFFFF, shown.pixel(1, 0) & 0xFFFFFF};
    };
    const auto item = [&](int Tag) { return window_->FrameItems[Tag - 1]; };

    window_->menuControl(item(4)); // last
    EXPECT_EQ(window_->ShownFrameIndex(), 2);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("3:3"));
    EXPECT_EQ(pixels(), (std::pair<QRgb, QRgb>{0x0000FF, 0x00FF00}));
    window_->popupMenuControlPopup();
    EXPECT_FALSE(item(3)->isEnabled());
    EXPECT_TRUE(item(1)->isEnabled());

    window_->menuControl(item(2)); // prior
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("2:3"));
    EXPECT_EQ(pixels(), (std::pair<QRgb, QRgb>{0xFF0000, 0x00FF00}));

    window_->menuControl(item(1)); // first: the right pixel is still the background
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("1:3"));
    EXPECT_EQ(pixels(), (std::pair<QRgb, QRgb>{0xFF0000, 0xFFFFFF}));
    window_->popupMenuControlPopup();
    EXPECT_FALSE(item(1)->isEnabled());
    EXPECT_FALSE(item(2)->isEnabled());
    EXPECT_TRUE(item(3)->isEnabled());

    // The keys reach the same items while the picture area has the focus.
    window_->PicturePreview()->setFocus();
    QTest::keyClick(window_->PicturePreview(), Qt::Key_End);
    EXPECT_EQ(window_->StatusPanelText(1), QStringLiteral("3:3"));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 3; }, 5000));
    window_->actionPause->trigger();

    // Frame 2 is on the painter's own target (blue at the left); the step shows frame 0 as
    // playback does.
    window_->menuControl(window_->FrameItems[0]);
    ASSERT_EQ(window_->ShownFrameIndex(), 0);
    window_->actionStart->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ShownFrameIndex() == 2; }, 5000))
        << window_->ShownFrameIndex() << " " << window_->Playing();
    window_->actionPause->trigger();

    // Frame 1 laid on frame 0's picture, as plain playback composes it.
    const TBitmap* composite = window_->Gif()->CompositeBitmap();
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Image().pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(composite->Image().pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(MainWindowTest, PlayingOnAfterAStepDisposesTheSteppedFrameAsPlaybackDoes) {
    // Frame 1 (green at the right) is restored to the background; frame 2 (blue at the left)
    // restores the picture before it. Playback shows blue and white after frame 2, whatever
    // frame the painter showed last itself. Frames 2 and 4 are shown for 1.2 s.
    window_->SetBackColor(clWhite);
    const QString path = Write(QStringLiteral("dispose.gif"), MakeGif(2, 1,
                                                                      {{0, 0, 1},
                                                                       {1, 0, 2, {}, 2},
                                                                       {0, 0, 3, {}, 3, 100},
                                                                       {1, 0, 1},
                                                                       {0, 0, 2, {}, 1, 100}}));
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
    constexpr QRgb Blue = 0x0000FF;  // only frame 2 leaves it at the left
    constexpr QRgb Green = 0x00FF00; // only frame 4 leaves it at the left
    const std::pair<QRgb, QRgb> expected{Blue, 0xFFFFFF};
    // Frame 2 comes after the 1.2 s of the frame before it; the next pass would show it only
    // after 2.4 s more.
    constexpr int Frame2Within = 2000;

    // From rest: the painter last showed frame 4 (disposal 1), the step shows frame 1.
    window_->OpenPicture(path);
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    window_->actionStart->trigger();
    waitForLeft(Green);
    window_->actionPause->trigger();
    window_->GoToFrame(1);
    window_->actionStart->trigger();
    EXPECT_EQ(waitForLeft(Blue, Frame2Within), expected) << "resumed after a step";

    // While playing: a step to frame 2 lays it on the picture playback shows after frame 1.
    waitForLeft(Green);
    window_->GoToFrame(2);
    EXPECT_EQ(waitForLeft(Blue, Frame2Within), expected) << "stepped while playing";
}

TEST_F(MainWindowTest, CommentsPanelShowsTheFirstCommentsAndSaysWhatItLeavesOut) {
    // The panel lays out every line it holds: of a file with thousands of comments, or with one
    // comment of hundreds of kilobytes, it shows the first ones up to a bound (1000 comments,
    // 256 Ki characters) and says in a last line what it left out.
    auto numbered = [](int Count) {
        std::vector<TFrameSpec> frames;
        for (int i = 0; i < Count; ++i)
            frames.emplace_back(0, 0, 1, QByteArray::number(i));
        return MakeGif(1, 1, frames);
    };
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
    for (int left = 300000; left > 0; left -= 255) {
        const int size = std::min(left, 255);
        longComment += char(size);
        longComment += QByteArray(size, 'x');
        if (!longText.isEmpty())
            longText += QLatin1Char('\n');
        longText += QString(size, QLatin1Char('x'));
    }
    longComment += char(0);
    longComment += QByteArray::fromHex("21fe056166746572") + char(0); // "after"
    QByteArray withLongComment = MakeGif(1, 1, {{0, 0, 1}});
    withLongComment.insert(6 + 7 + 12, longComment); // after the header and global table
    constexpr int MaxCharacters = 256 * 1024;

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
         longText.left(MaxCharacters) +
             QStringLiteral("\n(%1 more characters of this comment not shown)\n\n")
                 .arg(longText.size() - MaxCharacters) +
             QStringLiteral("(1 more comment not shown)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        window_->OpenPicture(Write(QStringLiteral("comments.gif"), c.Bytes));
        ASSERT_NE(window_->Kind(), pkEmpty) << Log().toStdString();
        const QString shown = window_->CommentsText();
        EXPECT_EQ(shown.size(), c.Expected.size());
        EXPECT_TRUE(shown == c.Expected) << shown.right(80).toStdString();
        window_->actionCloseFile->trigger();
    }
}

TEST_F(MainWindowTest, InformationTextAndCommentsInFrameOrder) {
    QByteArray bytes = MakeGif(
        120, 80,
        {{0, 0, 1, "first"}, {1, 0, 2, "   "}, {0, 0, 3, "caf\xc3\xa9"}, {0, 0, 1, "third"}});
    const QString path = Write(QStringLiteral("comments.gif"), bytes);
    window_->OpenPicture(path);
    ASSERT_EQ(window_->Kind(), pkAnimatedGif);
    EXPECT_EQ(window_->CommentsText(), QStringLiteral("first\n\ncaf\u00e9\n\nthird\n"));
    const QStringList lines = window_->InformationTextShown().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Animated Gif (120 x 80) px"));
    EXPECT_EQ(lines[1], QStringLiteral("2 bits"));
    EXPECT_EQ(lines[2], QStringLiteral("%1 Bytes").arg(bytes.size()));
    EXPECT_EQ(window_->PicturePreview()->toolTip(), window_->InformationTextShown());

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

TEST_F(MainWindowTest, EveryFailureGivesItsBoxAndLeavesTheWindowEmpty) {
    const QByteArray gif = MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}});
    QFile jpeg(WriteImage(QStringLiteral("whole.jpg"), "JPG"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray jpegBytes = jpeg.readAll();
    QDir(dir_.path()).mkdir(QStringLiteral("folder.gif"));
    const QString unknown = QStringLiteral("Unknown image format");
    const struct {
        QString Path;
        QString FirstLine; // empty: the system's own message
    } cases[] = {
        {dir_.filePath(QStringLiteral("missing.gif")), QString()},
        {dir_.filePath(QStringLiteral("folder.gif")), QString()},
        {Write(QStringLiteral("picture.png"), gif), unknown},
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
    for (const auto& c : cases) {
        // Something shown first: a failure must leave the empty state, not the old picture.
        window_->OpenPicture(Write(QStringLiteral("good.gif"), gif));
        ClearLog();
        window_->OpenPicture(c.Path);
        const QString log = Log();
        EXPECT_EQ(window_->Kind(), pkEmpty) << c.Path.toStdString();
        EXPECT_TRUE(window_->FileName().isEmpty());
        EXPECT_TRUE(window_->CommentsText().isEmpty());
        EXPECT_FALSE(window_->actionCloseFile->isEnabled());
        EXPECT_TRUE(log.contains(c.Path)) << c.Path.toStdString() << ": " << log.toStdString();
        if (!c.FirstLine.isEmpty())
            EXPECT_TRUE(log.contains(c.FirstLine + QStringLiteral("\r\n")))
                << c.Path.toStdString() << ": " << log.toStdString();
        else
            EXPECT_FALSE(log.contains(unknown))
                << c.Path.toStdString() << ": " << log.toStdString();
    }
    if (geteuid() != 0) {
        const QString locked = Write(QStringLiteral("locked.gif"), gif);
        ::chmod(QFile::encodeName(locked).constData(), 0);
        ClearLog();
        window_->OpenPicture(locked);
        EXPECT_EQ(window_->Kind(), pkEmpty);
        EXPECT_TRUE(Log().contains(locked));
    }
}

TEST_F(MainWindowTest, SpeedZoomColourAndHints) {
    window_->SetSpeedIndex(3);
    EXPECT_EQ(DefaultPlaybackSpeed, 200);
    EXPECT_TRUE(window_->SpeedItems[3]->isChecked());
    window_->SetBackColor(RGBToColor(0xFF, 0x80, 0x01));
    EXPECT_EQ(window_->actionOpenFile->toolTip(),
              QStringLiteral("Open (Ctrl+O)\r\nwith Preview (+Shift)"));
    EXPECT_EQ(window_->actionPause->toolTip(), QStringLiteral("Pause\r\nStop (+Shift)"));
    window_->SetZoomMode(zmFitWidth);
    window_->SetSpeedIndex(2);
    EXPECT_EQ(DefaultPlaybackSpeed, 100);

    window_->OpenPicture(WriteImage(QStringLiteral("wide.bmp"), "BMP"));
    ASSERT_EQ(window_->Kind(), pkBitmap);
    const QWidget* picture = window_->PicturePreview();
    EXPECT_EQ(picture->height(), qRound(picture->width() * 30.0 / 40.0));
    EXPECT_GT(picture->width(), 40);
    window_->SetZoomMode(zmActualSize);
    EXPECT_EQ(picture->size(), QSize(40, 30));

    EXPECT_EQ(
        window_->OpenFilter(),
        QStringLiteral(
            "All known images (*.gif; *.jpg; *.bmp; *.ico; *.emf; *.wmf)|*.gif; *.jpg; *.bmp; "
            "*.ico; *.emf; *.wmf|"
            "Animated Gif (*.gif)|*.gif|Gif (*.gif)|*.gif|Jpeg (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|"
            "Icon (*.ico)|*.ico|Enhanced metafile (*.emf)|*.emf|Metafile (*.wmf)|*.wmf"));

    window_->SetCommentsVisible(false);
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
    window_->kx_PanelDropFileDropFiles(drop);
    EXPECT_EQ(window_->FileName(), first);
    EXPECT_EQ(window_->Kind(), pkGif);
    EXPECT_EQ(drop.Result, 0);
}

} // namespace

namespace {

TEST_F(MainWindowTest, CaptionFollowsTheWindowWidth) {
    QDir(dir_.path())
        .mkpath(QStringLiteral("a-long-folder-name/another-long-folder-name/third-folder"));
    const QString path = Write(
        QStringLiteral("a-long-folder-name/another-long-folder-name/third-folder/picture.gif"),
        MakeGif(2, 1, {{0, 0, 1}}));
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
    EXPECT_LT(narrow.size(), path.size());
}

} // namespace
