// The shown picture without a window: opening on a worker thread and handing over on the main
// thread, the playback state machine and the flags the opened GIF is drawn with.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "platform/progress.h"
#include "tests/gui/pixel_frames_gif.h"
#include "viewer/picture_document.h"
#include "viewer/viewer_draw_flags.h"

namespace {

using TState = TPlaybackState;
using TChange = std::pair<TState, TState>;

// Fixture shared by the tests below: a temporary directory for the files they write, one document
// built with the viewer's draw flags, and a log of every playback-state change the document
// reports, which a test clears and compares.
class PictureDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Connected in SetUp, before any test opens a file, so even the first Empty-to-Still
        // change is logged; each change is stored as (old, new) in the order the document emits
        // them.
        QObject::connect(&document_, &TPictureDocument::PlaybackStateChanged,
                         [this](TState Old, TState New) { changes_.emplace_back(Old, New); });
    }

    // Returns the path even when the file could not be opened: the failure is only an EXPECT, so
    // the test goes on and the later Open reports what went wrong.
    QString Write(const QString& Name, const QByteArray& Bytes) {
        const QString path = dir_.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }

    // Opens Path and waits for the hand-over.
    void Open(const QString& Path) {
        // The spy exists before Open is called, so an end reported at any moment after the call is
        // counted.
        QSignalSpy ended(&document_, &TPictureDocument::LoadEnded);
        document_.Open(Path);
        // Every path goes through the asynchronous load, even one that cannot be read: Loading is
        // set at once and a failure arrives with LoadEnded, as the missing-file step relies on.
        EXPECT_TRUE(document_.Loading());
        // An ASSERT here returns from this helper only; the calling test carries on with whatever
        // state the document is in.
        ASSERT_TRUE(ended.wait(10000)) << Path.toStdString();
        EXPECT_FALSE(document_.Loading());
    }

    // The stepped picture's left and right pixels, without alpha.
    std::pair<QRgb, QRgb> SteppedPixels() const {
        const TBitmap* shown = document_.SteppedPicture();
        // No stepped picture gives a pair of zeros, which is what the default {} expectation of
        // every step that is not stepped compares against.
        if (shown == nullptr)
            return {};
        // Alpha is masked off so only colour is compared; (0, 0) and (1, 0) are the two pixels of
        // the 2 x 1 animations.
        return {shown->Image().pixel(0, 0) & 0xFFFFFF, shown->Image().pixel(1, 0) & 0xFFFFFF};
    }

    QTemporaryDir dir_;
    TPictureDocument document_{ViewerDrawFlags()};
    std::vector<TChange> changes_;
};

// The steps run in order and each starts from the state the previous one left, so inserting or
// removing a step changes what every later one must expect.
TEST_F(PictureDocumentTest, PlaybackMovesThroughItsStatesAndSaysWhatChanged) {
    // Frames keep what they paint: after frame 0 red at the left; after 1 green at the right;
    // after 2 blue at the left, over the red. Nothing draws the picture here, so no painter
    // runs: the states are the document's own.
    const QString animation =
        Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}, {0, 0, 3}}));
    const QString still = Write(QStringLiteral("still.gif"), MakeGif(2, 1, {{0, 0, 1}}));
    const QString garbage = Write(QStringLiteral("garbage.gif"), QByteArray(300, 'x'));
    const QString missing = dir_.filePath(QStringLiteral("missing.gif"));
    // White is what the stepped picture shows where no frame has painted yet, while no fill colour
    // has been set.
    constexpr QRgb red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
    using S = TState;

    const struct {
        const char* Name;
        std::function<void()> Act;
        TState State;
        std::vector<TChange> Changes;
        int SteppedFrame;
        // Expected SteppedPixels; {} where no frame is stepped.
        std::pair<QRgb, QRgb> Shown; // the stepped picture
    } steps[] = {
        {"open still", [&] { Open(still); }, S::Still, {{S::Empty, S::Still}}, -1, {}},
        {"play a still picture", [&] { document_.Play(); }, S::Still, {}, -1, {}},
        {"step a still picture", [&] { document_.GoToFrame(1); }, S::Still, {}, -1, {}},
        {"open animation",
         [&] { Open(animation); },
         S::Still,
         {{S::Still, S::Empty}, {S::Empty, S::Still}},
         -1,
         {}},
        {"pause at rest", [&] { document_.Pause(); }, S::Still, {}, -1, {}},
        {"stop at rest", [&] { document_.Stop(); }, S::Still, {}, -1, {}},
        {"play", [&] { document_.Play(); }, S::Playing, {{S::Still, S::Playing}}, -1, {}},
        {"play again", [&] { document_.Play(); }, S::Playing, {}, -1, {}},
        {"pause", [&] { document_.Pause(); }, S::Paused, {{S::Playing, S::Paused}}, -1, {}},
        {"step to the last frame",
         [&] { document_.GoToFrame(2); },
         S::Stepped,
         {{S::Paused, S::Stepped}},
         2,
         {blue, green}},
        {"step to the first frame",
         [&] { document_.GoToFrame(0); },
         S::Stepped,
         {{S::Stepped, S::Stepped}},
         0,
         {red, white}},
        {"step beyond the last frame",
         [&] { document_.GoToFrame(7); },
         S::Stepped,
         {{S::Stepped, S::Stepped}},
         2,
         {blue, green}},
        {"play from the stepped frame",
         [&] { document_.Play(); },
         S::Playing,
         {{S::Stepped, S::Playing}},
         -1,
         {}},
        {"stop while playing",
         [&] { document_.Stop(); },
         S::Still,
         {{S::Playing, S::Still}},
         -1,
         {}},
        {"step from the first frame",
         [&] { document_.GoToFrame(1); },
         S::Stepped,
         {{S::Still, S::Stepped}},
         1,
         {red, green}},
        {"stop a stepped frame",
         [&] { document_.Stop(); },
         S::Still,
         {{S::Stepped, S::Still}},
         -1,
         {}},
        {"failed open", [&] { Open(garbage); }, S::Empty, {{S::Still, S::Empty}}, -1, {}},
        {"open after a failure",
         [&] { Open(animation); },
         S::Still,
         {{S::Empty, S::Still}},
         -1,
         {}},
        {"close", [&] { document_.Close(); }, S::Empty, {{S::Still, S::Empty}}, -1, {}},
        {"close again", [&] { document_.Close(); }, S::Empty, {}, -1, {}},
        {"open a missing file", [&] { Open(missing); }, S::Empty, {}, -1, {}},
    };
    // For example, "step beyond the last frame" asks for frame 7 and must land on frame 2, showing
    // blue over red at the left and green at the right.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        // Cleared before each action so the expected changes list only what that one step emitted,
        // such as Still-to-Empty then Empty-to-Still when a new file replaces an open one.
        changes_.clear();
        step.Act();
        EXPECT_EQ(document_.PlaybackState(), step.State);
        EXPECT_EQ(changes_, step.Changes);
        EXPECT_EQ(document_.SteppedFrame(), step.SteppedFrame);
        // The shown frame index is checked only while a frame is stepped, the one case where the
        // document pins it.
        if (step.SteppedFrame >= 0) {
            EXPECT_EQ(document_.ShownFrameIndex(), step.SteppedFrame);
        }
        EXPECT_EQ(SteppedPixels(), step.Shown);
        // Stop brings the first frame back as a still picture: only away from it has it work.
        const bool away =
            step.State == S::Playing || step.State == S::Paused || step.State == S::Stepped;
        // Playing, Paused and Stepped count as away; Still and Empty never do.
        EXPECT_EQ(document_.AwayFromStart(), away);
        // The animation is drawn animated exactly while it is away from its first frame.
        if (document_.Kind() == pkAnimatedGif) {
            EXPECT_EQ((document_.Gif()->DrawFlags() & dfAnimate) != 0, away);
        }
    }
}

TEST_F(PictureDocumentTest, WhatAnOpenSaysAboutThePictureOrWhyItFailed) {
    // Two 120 x 80 frames, each with a comment; the second comment's bytes are UTF-8, so it must
    // come back as the accented text.
    const QByteArray bytes = MakeGif(120, 80, {{0, 0, 1, "first"}, {1, 0, 2, "caf\xc3\xa9"}});
    const QString animation = Write(QStringLiteral("comments.gif"), bytes);
    // A directory with a GIF name makes the open fail with a system error rather than a format
    // error.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.gif"));
    // A fixed naming function makes the kind part of InformationText predictable: "kind N".
    document_.SetKindNames([](TPictureKind Kind) { return QStringLiteral("kind %1").arg(Kind); });

    Open(animation);
    EXPECT_EQ(document_.Failure(), TLoadFailure::None);
    EXPECT_EQ(document_.FileName(), animation);
    EXPECT_EQ(document_.Kind(), pkAnimatedGif);
    EXPECT_EQ(document_.PictureWidth(), 120);
    EXPECT_EQ(document_.PictureHeight(), 80);
    EXPECT_EQ(document_.Depth(), 2);
    // Comments come back each ending in a newline, with an empty line between them.
    EXPECT_EQ(document_.CommentsText(), QStringLiteral("first\n\ncaf\u00e9\n"));
    // Only the start of the text is compared: lines are joined by CRLF, and the third line carries
    // the file's size in bytes.
    EXPECT_TRUE(document_.InformationText().startsWith(
        QStringLiteral("kind %1 (120 x 80) px\r\n2 bits\r\n%2 Bytes\r\n")
            .arg(pkAnimatedGif)
            .arg(bytes.size())))
        << document_.InformationText().toStdString();
    EXPECT_EQ(document_.Picture().Graphic(), document_.Gif());

    const struct {
        QString Path;
        TLoadFailure Failure;
        QString MessagePart;
    } failures[] = {
        {Write(QStringLiteral("garbage.gif"), QByteArray(300, 'x')), TLoadFailure::InvalidFormat,
         QString()},
        {Write(QStringLiteral("garbage.png"), QByteArray(300, 'x')), TLoadFailure::InvalidFormat,
         QString()},
        {dir_.filePath(QStringLiteral("missing.gif")), TLoadFailure::Error,
         QStringLiteral("No such file or directory")},
        {dir_.filePath(QStringLiteral("folder.gif")), TLoadFailure::Error,
         QStringLiteral("Is a directory")},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.Path.toStdString());
        // The good animation is opened first so each failure must also clear what a successful
        // open left behind.
        Open(animation);
        Open(c.Path);
        EXPECT_EQ(document_.Failure(), c.Failure);
        // With an empty MessagePart, contains is always true, so for format failures only the
        // failure kind is checked.
        EXPECT_TRUE(document_.FailureMessage().contains(c.MessagePart))
            << document_.FailureMessage().toStdString();
        EXPECT_EQ(document_.Kind(), pkEmpty);
        EXPECT_TRUE(document_.FileName().isEmpty());
        EXPECT_TRUE(document_.CommentsText().isEmpty());
        EXPECT_TRUE(document_.InformationText().isEmpty());
        EXPECT_EQ(document_.Picture().Graphic(), nullptr);
        EXPECT_EQ(document_.Gif(), nullptr);
    }
}

TEST_F(PictureDocumentTest, TheLoadReportsOnTheMainThreadInOrderAndDrawsWithTheGivenFlags) {
    // Snapshot of the library default, compared after the load to show the document did not change
    // it.
    const TGIFDrawFlags before = DefaultDrawFlags;
    std::vector<std::pair<int, bool>> heard; // progress stage (-1: the end), on the main thread
    // Records each progress stage and whether its handler ran on the main thread, although the
    // load itself runs on a worker.
    QObject::connect(&document_, &TPictureDocument::LoadProgress, [&](int Stage, int) {
        heard.emplace_back(Stage, QThread::currentThread() == qApp->thread());
    });
    QObject::connect(&document_, &TPictureDocument::LoadEnded,
                     [&] { heard.emplace_back(-1, QThread::currentThread() == qApp->thread()); });
    Open(Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}})));
    ASSERT_GE(heard.size(), 2u);
    // The first report is the starting stage and the last is the end, logged as -1.
    EXPECT_EQ(heard.front(), (std::pair<int, bool>{psStarting, true}));
    EXPECT_EQ(heard.back(), (std::pair<int, bool>{-1, true}));
    for (const auto& [stage, mainThread] : heard)
        EXPECT_TRUE(mainThread) << stage;

    // The document draws with the flags it was given and leaves the library's defaults alone.
    EXPECT_EQ(DefaultDrawFlags, before);
    EXPECT_EQ(document_.Gif()->DrawFlags(), ViewerDrawFlags());
    // The viewer flags leave animation off, so a freshly opened GIF rests on its first frame until
    // played.
    EXPECT_FALSE(ViewerDrawFlags() & dfAnimate);
    EXPECT_TRUE(ViewerDrawFlags() & dfLoopForever);
}

TEST_F(PictureDocumentTest, AnOpenStartedWhileLoadingReplacesTheRunningLoad) {
    const QString first = Write(QStringLiteral("first.gif"), MakeGif(2, 1, {{0, 0, 1}}));
    const QString second =
        Write(QStringLiteral("second.gif"), MakeGif(3, 1, {{0, 0, 1}, {1, 0, 2}}));
    QSignalSpy ended(&document_, &TPictureDocument::LoadEnded);
    document_.Open(first);
    // The second Open starts while the first load may still be running.
    document_.Open(second);
    ASSERT_TRUE(ended.wait(10000));
    // The first load's end, posted or not when it was abandoned, is never heard.
    QTest::qWait(100);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(document_.FileName(), second);
    EXPECT_EQ(document_.Kind(), pkAnimatedGif);
    // A single Empty-to-Still change: the abandoned load never handed a picture over.
    EXPECT_EQ(changes_, (std::vector<TChange>{{TState::Empty, TState::Still}}));
}

TEST_F(PictureDocumentTest, ARestedFrameIsComposedAgainOnANewBackground) {
    Open(Write(QStringLiteral("anim.gif"), MakeGif(2, 1, {{0, 0, 1}, {1, 0, 2}})));
    // Stepping to frame 0 from rest still enters Stepped, unlike Stop, which returns to Still.
    document_.GoToFrame(0);
    ASSERT_EQ(document_.PlaybackState(), TState::Stepped);
    EXPECT_EQ(SteppedPixels(), (std::pair<QRgb, QRgb>{0xFF0000, 0xFFFFFF}));
    // A new fill colour composes the stepped frame again: the right pixel, which frame 0 never
    // paints, turns from white to 0x102030 while the state stays Stepped.
    document_.SetFillColor(RGBToColor(0x10, 0x20, 0x30));
    EXPECT_EQ(document_.PlaybackState(), TState::Stepped);
    EXPECT_EQ(SteppedPixels(), (std::pair<QRgb, QRgb>{0xFF0000, 0x102030}));
}

} // namespace
