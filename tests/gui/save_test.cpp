// Saving what the window shows: the frame on screen as PNG or GIF, every composed frame as
// `pelo-gif frames` writes them, the animation losslessly optimised; a failed save leaves no file
// and says why; the speed keys and the browser timing preference.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "gif/frame_player.h"
#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/stream.h"
#include "support/message_boxes.h"
#include "tests/gui/pixel_frames_gif.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/picture_saves.h"
#include "viewer/preferences_access.h"
#include "widgets/tag_action.h"

namespace {

// A 2 x 1 screen whose frames paint the left, right, left, right pixel in red, green, blue and
// black; the second frame is restored to the background, the third to the previous picture.
QByteArray FourFrames() {
    // The fields after the colour index are comment, disposal and delay in hundredths. The delays
    // 30, 4, 0 and 7 are the ones the speed test halves.
    return MakeGif(
        2, 1,
        {{0, 0, 1, {}, 1, 30}, {1, 0, 2, {}, 2, 4}, {0, 0, 3, {}, 3, 0}, {1, 0, 0, {}, 1, 7}});
}

// A file that cannot be opened reads as empty, which the tests take as nothing saved.
QByteArray ReadAll(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every picture and wait one pass of the GIF Bytes shows, as `pelo-gif frames` plays it.
struct TPass {
    // Pictures and Waits run in parallel, one entry per picture shown.
    std::vector<QImage> Pictures;
    std::vector<int64_t> Waits;
};
// Each picture is converted to RGB32 so that passes compare with == whatever format the player
// hands over. Speed is the percentage the pass is played at.
TPass Played(const QByteArray& Bytes, int Speed = 100) {
    TGIFImage image;
    TConstMemoryStream stream(Bytes.constData(), Bytes.size());
    image.LoadFromStream(stream);
    TPass pass;
    PlayOnePass(image, clWhite, Speed, 0, [&](const QImage& Picture, int, int64_t Wait) {
        pass.Pictures.push_back(Picture.convertToFormat(QImage::Format_RGB32));
        pass.Waits.push_back(Wait);
        return true;
    });
    return pass;
}

int LoopCountOf(const QByteArray& Bytes) {
    // The loop extension's count follows "NETSCAPE2.0" and the sub-block's id.
    const qsizetype at = Bytes.indexOf("NETSCAPE2.0");
    if (at < 0)
        return -1;
    // The count starts 13 bytes after the name: 11 for the name, then the sub-block size and id
    // bytes. It is little-endian, with each byte widened unsigned before the shift. A file without
    // the extension gives -1, so two such files still compare equal.
    return static_cast<uint8_t>(Bytes[at + 13]) | static_cast<uint8_t>(Bytes[at + 14]) << 8;
}

// A tmpfs of a few pages mounted for one test, unmounted whatever the test does.
class TSmallFileSystem {
public:
    // Mounting needs privileges. When it fails, FMounted stays false and the test makes the save
    // fail another way. size=8k makes the disk far smaller than the picture saved to it.
    explicit TSmallFileSystem(const QString& Folder) : FFolder(QFile::encodeName(Folder)) {
        FMounted = ::mount("tmpfs", FFolder.constData(), "tmpfs", 0, "size=8k") == 0;
    }
    ~TSmallFileSystem() {
        // Only a successful mount is undone. MNT_DETACH detaches the mount even if something still
        // holds it.
        if (FMounted)
            ::umount2(FFolder.constData(), MNT_DETACH);
    }
    // Copying is deleted so the unmount happens once, from a single owner.
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;
    bool Mounted() const { return FMounted; }

private:
    QByteArray FFolder;
    bool FMounted = false;
};

class SaveTest : public testing::Test {
protected:
    // Message boxes are written to boxes.log instead of shown, and Log() reads them back.
    // Autoplay, sizing and centring are turned off before the window is built, so the first frame
    // stays on screen at a known place.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        MsgLog().SetUnattended(true);
        MsgLog().SetLogFileName(Dir.filePath(QStringLiteral("boxes.log")));
        SetDesignPreference(TPreference::AutoPlay, false);
        SetDesignPreference(TPreference::SizeToImage, false);
        SetDesignPreference(TPreference::AutoCenter, false);
        Window = std::make_unique<TformPelo>(Texts);
        Window->show();
        Window->SetBackColor(clWhite);
        // The dialog hooks answer with Chosen, which each test sets before it triggers a save or
        // an export. Exports use the folder hook.
        Window->ChooseSaveFileHook = [this](const QString&, const QString&, const QString&) {
            return Chosen;
        };
        Window->ChooseFolderHook = [this](const QString&, const QString&) { return Chosen; };
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window goes first. Then autoplay and centring are set back on and message boxes are
        // shown again.
        Window.reset();
        SetDesignPreference(TPreference::AutoPlay, true);
        SetDesignPreference(TPreference::AutoCenter, true);
        MsgLog().SetUnattended(false);
    }
    QString Write(const QString& Name, const QByteArray& Bytes) {
        const QString path = Dir.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    void Open(const QString& Path) {
        Window->OpenPicture(Path);
        QApplication::processEvents();
    }
    QString Log() { return QString::fromUtf8(ReadAll(MsgLog().LogFileName())); }
    // Only the picture rectangle is grabbed, in RGB32, so it compares directly with pictures
    // decoded from saved files.
    QImage OnScreen() {
        TPictureControl* control = Window->PicturePreview();
        return control->grab(control->PictureRect())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir Dir;
    TTextStore Texts;
    std::unique_ptr<TformPelo> Window;
    QString Chosen; // what the save dialogs answer
};

TEST_F(SaveTest, SaveFrameWritesThePictureOnScreen) {
    Open(Write(QStringLiteral("four.gif"), FourFrames()));
    // The first frame as a still picture, then frames stepped to: restored areas included.
    for (const int frame : {-1, 1, 2, 3}) {
        // frame -1 takes no step and stands for the first frame as opened. Its files are named
        // shown0.
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (frame >= 0)
            Window->GoToFrame(frame);
        QApplication::processEvents();
        const QImage screen = OnScreen();
        // The upper-case .GIF suffix must still produce a GIF that the player reads back. Its
        // first picture must match the screen.
        for (const char* suffix : {".png", ".GIF"}) {
            Chosen = Dir.filePath(QStringLiteral("shown%1%2").arg(frame + 1).arg(suffix));
            Window->actionSaveFrame->trigger();
            const QByteArray saved = ReadAll(Chosen);
            ASSERT_FALSE(saved.isEmpty()) << suffix;
            const QImage picture = std::string(suffix) == ".png" ? QImage::fromData(saved, "PNG")
                                                                 : Played(saved).Pictures.at(0);
            EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), screen) << suffix;
        }
    }
}

TEST_F(SaveTest, AStillGifKeepsUpTo256ColoursExactlyAndReducesMore) {
    // Pixel i gets red (i mod 16) x 16 and green (i mod colours) / 16. With 256 that makes 256
    // distinct colours, each used 16 times. With 4096, every one of the 64 x 64 pixels differs.
    for (const int colours : {256, 4096}) {
        SCOPED_TRACE(std::to_string(colours) + " colours");
        QImage picture(64, 64, QImage::Format_RGB32);
        for (int i = 0; i < 64 * 64; ++i)
            picture.setPixel(i % 64, i / 64,
                             qRgb((i % colours) * 16 % 256, (i % colours) / 16 % 256, 0x40));
        const QImage shown = Played(StillGifBytes(picture)).Pictures.at(0);
        if (colours <= 256) {
            EXPECT_EQ(shown, picture);
            continue;
        }
        // Reduced: close to the picture, and in at most 256 colours.
        QSet<QRgb> used;
        int largest = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                used.insert(shown.pixel(x, y));
                // The error is measured on red alone, as the largest over all pixels.
                largest = std::max(largest,
                                   std::abs(qRed(shown.pixel(x, y)) - qRed(picture.pixel(x, y))));
            }
        EXPECT_LE(used.size(), 256);
        EXPECT_LT(largest, 64);
    }
}

// Chosen names the export folder. The command-line tool writes a reference folder beside it. The
// tool's standard output must equal the exported frames.json byte for byte, and the PNGs must
// match by name and pixels.
TEST_F(SaveTest, ExportedFramesAreWhatPeloGifFramesWrites) {
    std::vector<QString> files{Write(QStringLiteral("four.gif"), FourFrames())};
    for (QDirIterator it(QStringLiteral(PELO_CORPUS_DIR), {QStringLiteral("animated_*.gif")},
                         QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files.push_back(it.next());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        Open(file);
        Chosen = Dir.filePath(QStringLiteral("export-") + QFileInfo(file).completeBaseName());
        Window->actionExportFrames->trigger();
        const QString reference = Chosen + QStringLiteral("-reference");
        QProcess tool;
        tool.start(QStringLiteral(PELO_GIF_TOOL), {QStringLiteral("frames"), file, reference});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(ReadAll(QDir(Chosen).filePath(QStringLiteral("frames.json"))),
                  tool.readAllStandardOutput());
        const QStringList expected = QDir(reference).entryList({QStringLiteral("*.png")});
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(QDir(Chosen).entryList({QStringLiteral("*.png")}), expected);
        for (const QString& name : expected)
            EXPECT_EQ(QImage(QDir(Chosen).filePath(name)).convertToFormat(QImage::Format_RGB32),
                      QImage(QDir(reference).filePath(name)).convertToFormat(QImage::Format_RGB32))
                << name.toStdString();
    }
}

TEST_F(SaveTest, ACancelledExportRemovesWhatItWrote) {
    const QString folder = Dir.filePath(QStringLiteral("cancelled"));
    const TExportResult result =
        ExportFrames(FourFrames(), folder, clWhite, false, [](int Written) { return Written < 2; });
    EXPECT_TRUE(result.Cancelled);
    EXPECT_FALSE(result.Error);
    EXPECT_EQ(result.Written, 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(SaveTest, AnOptimisedGifComposesAlikeAndIsNeverLarger) {
    // Full-screen frames that change one pixel each: the optimiser has work to do.
    QByteArray redundant = MakeGif(2, 1, {{0, 0, 1, {}, 1, 4}, {1, 0, 2, {}, 1, 4}});
    std::vector<QString> files{Write(QStringLiteral("four.gif"), FourFrames()),
                               Write(QStringLiteral("two.gif"), redundant)};
    for (QDirIterator it(QStringLiteral(PELO_CORPUS_DIR), {QStringLiteral("*.gif")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files.push_back(it.next());
    // The hook checks that the size forecast for unchanged edits is not above the original. It
    // answers with default edits, so timing and loop count are compared unchanged below.
    Window->ChooseGifSaveHook = [](const TformPelo::TGifSaveQuestion& Question) {
        EXPECT_GT(Question.SizeBefore, 0);
        EXPECT_LE(Question.SizeAfter({}), Question.SizeBefore);
        return std::optional<TGifSaveEdits>(TGifSaveEdits{});
    };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        Open(file);
        Chosen = Dir.filePath(QStringLiteral("optimised-") + QFileInfo(file).fileName());
        Window->actionSaveGif->trigger();
        const QByteArray original = ReadAll(file);
        const QByteArray saved = ReadAll(Chosen);
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_LE(saved.size(), original.size());
        const TPass before = Played(original);
        const TPass after = Played(saved);
        // Waits and pictures are compared as whole lists, so a dropped or merged frame fails as
        // well.
        EXPECT_EQ(after.Waits, before.Waits);
        EXPECT_EQ(after.Pictures, before.Pictures);
        EXPECT_EQ(LoopCountOf(saved), LoopCountOf(original));
    }
}

TEST_F(SaveTest, SaveGifWritesTheSpeedAndLoopCountAskedFor) {
    const QString file = Write(QStringLiteral("four.gif"), FourFrames());
    Open(file);
    // Index 3 is 200 %, as the bracket-key test also shows, and the save question must carry that
    // speed.
    Window->SetSpeedIndex(3); // 200 %
    Window->ChooseGifSaveHook = [](const TformPelo::TGifSaveQuestion& Question) {
        EXPECT_EQ(Question.SpeedPercent, 200);
        TGifSaveEdits edits;
        edits.SpeedPercent = Question.SpeedPercent;
        edits.SetsLoop = true;
        edits.LoopCount = 3;
        return std::optional<TGifSaveEdits>(edits);
    };
    Chosen = Dir.filePath(QStringLiteral("fast.gif"));
    Window->actionSaveGif->trigger();
    const QByteArray saved = ReadAll(Chosen);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(LoopCountOf(saved), 3);
    // The original played at 200 % gives the pictures the saved file must show at normal speed.
    const TPass stored = Played(FourFrames(), 200);
    const TPass written = Played(saved);
    // With one unit of 12, the later waits 180, 36 and 120 are 15, 3 and 10 units. Each wait
    // follows the delay of the frame before it, so the last frame's 4 falls outside one pass.
    EXPECT_EQ(written.Pictures, stored.Pictures);
    // Delays 30, 4, 0, 7 hundredths halved and rounded: 15, 2 (played as 3), 0 (stays "none
    // given", played as 10), 4; the first frame waits one unit.
    EXPECT_EQ(written.Waits, (std::vector<int64_t>{12, 180, 36, 120}));
}

TEST_F(SaveTest, AFailedSaveSaysWhyAndLeavesNoFile) {
    // A picture whose PNG is larger than the small disk it is saved to.
    QImage noise(200, 200, QImage::Format_RGB32);
    // A linear congruential sequence fills each pixel with seed >> 8. This noise compresses
    // poorly: 200 x 200 pixels of three bytes come to 120,000 bytes raw, against an 8 KB disk.
    uint32_t seed = 12345;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            seed = seed * 1103515245 + 12345;
            noise.setPixel(x, y, seed >> 8);
        }
    // Saved as BMP so the window opens it as a still bitmap, which is checked next.
    ASSERT_TRUE(noise.save(Dir.filePath(QStringLiteral("noise.bmp"))));
    Open(Dir.filePath(QStringLiteral("noise.bmp")));
    ASSERT_EQ(Window->Kind(), pkBitmap);

    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("small")));
    const QString folder = Dir.filePath(QStringLiteral("small"));
    // disk lives to the end of the test, so the checks below still see the mounted folder.
    const TSmallFileSystem disk(folder);
    QString target = QDir(folder).filePath(QStringLiteral("frame.png"));
    if (!disk.Mounted()) {
        // Without a tmpfs: a folder that vanished before the save.
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
    Chosen = target;
    Window->actionSaveFrame->trigger();
    // The message names the target and then a reason. With the disk mounted, the reason is the
    // system text for ENOSPC, and the folder must hold no entry at all, partial or temporary.
    EXPECT_TRUE(Log().contains(QStringLiteral("Cannot save ") + target + QStringLiteral(": ")))
        << Log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    if (disk.Mounted()) {
        EXPECT_TRUE(Log().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

TEST_F(SaveTest, TheShownPictureIsReplacedOnlyWhenConfirmed) {
    const QString file = Write(QStringLiteral("four.gif"), FourFrames());
    Open(file);
    Window->GoToFrame(2);
    // Chosen is the open file itself, so saving the frame would overwrite it, and its bytes must
    // come out unchanged.
    Chosen = file;
    // Unattended, the question is answered by its default button, No.
    Window->actionSaveFrame->trigger();
    EXPECT_TRUE(Log().contains(file + QStringLiteral(" is the picture being shown. Replace it?")));
    EXPECT_EQ(ReadAll(file), FourFrames());
}

TEST_F(SaveTest, BracketKeysStepThroughTheFiveSpeeds) {
    Open(Write(QStringLiteral("four.gif"), FourFrames()));
    // The five speeds, index 0 to 4, are 25, 50, 100, 200 and 300 %, starting from index 2. The
    // keys stop at either end instead of wrapping.
    auto* speed = Window->findChild<QToolButton*>(QStringLiteral("toolButtonSpeed"));
    ASSERT_NE(speed, nullptr);
    struct TStep {
        Qt::Key Key;
        int Index;
        const char* Hint;
        int Percent;
    };
    // From 100 %: up to the fastest and no further, down to the slowest and no further.
    const TStep steps[] = {
        {Qt::Key_BracketRight, 3, "200%", 200}, {Qt::Key_BracketRight, 4, "300%", 300},
        {Qt::Key_BracketRight, 4, "300%", 300}, {Qt::Key_BracketLeft, 3, "200%", 200},
        {Qt::Key_BracketLeft, 2, "100%", 100},  {Qt::Key_BracketLeft, 1, "50%", 50},
        {Qt::Key_BracketLeft, 0, "25%", 25},    {Qt::Key_BracketLeft, 0, "25%", 25}};
    for (const TStep& step : steps) {
        // Each step is checked three ways: the index, the end of the speed button's hint, and the
        // GIF's playback speed.
        QTest::keyClick(Window->PicturePreview(), step.Key);
        EXPECT_EQ(Window->SpeedIndex(), step.Index);
        EXPECT_TRUE(Window->ToolButtonHint(speed).endsWith(QLatin1String(step.Hint)))
            << Window->ToolButtonHint(speed).toStdString();
        EXPECT_EQ(Window->Gif()->PlaybackSpeed(), step.Percent);
    }
}

TEST_F(SaveTest, BrowserTimingReachesTheShownAndEveryLaterGif) {
    const QString file = Write(QStringLiteral("four.gif"), FourFrames());
    Open(file);
    EXPECT_FALSE(Window->Gif()->BrowserTiming());
    // Playback is started so the view painter checked below exists, and processEvents lets it
    // begin.
    Window->actionStart->trigger();
    QApplication::processEvents();
    Window->SetBrowserTiming(true);
    EXPECT_TRUE(Window->Gif()->BrowserTiming());
    {
        // The view painter is read while the result of LockList is held, which is released at the
        // closing brace.
        auto list = Window->Gif()->PainterList().LockList();
        ASSERT_NE(Window->Gif()->ViewPainter(), nullptr);
        EXPECT_TRUE(Window->Gif()->ViewPainter()->BrowserTiming());
    }
    // A newly opened GIF takes the setting from the window, and turning it off reaches the shown
    // GIF again.
    Open(Write(QStringLiteral("again.gif"), FourFrames()));
    EXPECT_TRUE(Window->Gif()->BrowserTiming());
    Window->SetBrowserTiming(false);
    EXPECT_FALSE(Window->Gif()->BrowserTiming());
}

} // namespace
