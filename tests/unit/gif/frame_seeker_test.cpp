// Stepping: the picture the seeker gives for frame k equals the one plain playback from the
// first frame shows at frame k, whatever the order of the steps and wherever the kept states lie.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

#include "gif/frame_seeker.h"
#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/stream.h"
#include "platform/virtual_painter_clock.h"
#include "tests/support/gif_builder.h"

namespace {

// The flags the viewer plays with.
constexpr TGIFDrawFlags ViewerFlags =
    dfThreaded | dfAnimate | dfTransparent | dfLoop | dfLoopForever | dfClearOnLoop;
// Behind every picture in this file: playback's composite is filled with it, the seeker gets it,
// and corpus pixels that are fully transparent are expected to show it.
constexpr TColor BackColor = 0x00C0A080;

// One frame of a built animation: its disposal code, its rectangle on the screen and its
// transparent index.
struct FrameSpec {
    int Disposal;
    int Left, Top, Width, Height;
    int Transparent; // -1: none
};

// A 12 x 8 screen, 8 global colours; frame i paints a pattern of its own, with holes of its
// transparent index when it has one.
std::vector<uint8_t> BuildAnimation(const std::vector<FrameSpec>& Frames) {
    GifBuilder gif;
    gif.Signature().Screen(12, 8, 3);
    int n = 0;
    for (const FrameSpec& f : Frames) {
        // Packed byte of the graphic control block: disposal in bits 2 and up, transparency flag
        // in bit 0, so disposal 3 with index 1 gives (3 << 2) | 1 = 13; with no transparency the
        // index byte is still written, as 0.
        gif.GraphicControl(static_cast<uint8_t>((f.Disposal << 2) | (f.Transparent >= 0 ? 1 : 0)),
                           4, static_cast<uint8_t>(std::max(f.Transparent, 0)));
        std::vector<uint8_t> pixels;
        // Index (x * 3 + y * 5 + n) % 8, offset by the frame number so neighbouring frames differ;
        // e.g. frame 2 at (1, 1) gives 10 % 8 = 2. Pixels that hit the transparent index become
        // the holes.
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x)
                pixels.push_back(static_cast<uint8_t>((x * 3 + y * 5 + n) % 8));
        gif.Image(static_cast<uint16_t>(f.Left), static_cast<uint16_t>(f.Top),
                  static_cast<uint16_t>(f.Width), static_cast<uint16_t>(f.Height), pixels);
        ++n;
    }
    return gif.Trailer().Bytes();
}

// Partial frames with every disposal code, also 3 after 2, after 3 and after reserved codes, and
// codes at and right after every multiple of 3 (the kept states of the short interval below).
const std::vector<FrameSpec> MixedFrames = {
    {0, 0, 0, 7, 5, -1}, {1, 3, 2, 6, 4, 2},  {2, 1, 1, 5, 5, 3},  {3, 4, 0, 8, 6, 1},
    {3, 0, 3, 6, 5, -1}, {2, 2, 2, 9, 4, 0},  {3, 5, 1, 4, 7, 5},  {1, 0, 0, 12, 8, 6},
    {0, 6, 4, 6, 4, 4},  {3, 1, 0, 3, 3, 2},  {2, 0, 5, 12, 3, 7}, {2, 3, 3, 4, 4, -1},
    {3, 7, 2, 5, 6, 0},  {5, 2, 1, 6, 6, 1},  {3, 0, 0, 9, 4, 3},  {1, 4, 4, 8, 4, 2},
    {3, 1, 1, 10, 6, 6}, {6, 0, 2, 5, 5, -1}, {2, 5, 0, 7, 8, 4},  {3, 2, 3, 6, 5, 5},
    {0, 0, 0, 4, 4, 1},  {1, 8, 4, 4, 4, -1}, {3, 3, 0, 6, 8, 2},  {3, 0, 4, 12, 4, 7},
    {2, 1, 2, 10, 5, 0},
};

// Codes 0 and 1 only: a painter without buffers draws straight onto its target.
const std::vector<FrameSpec> KeepFrames = {
    {0, 0, 0, 7, 5, -1}, {1, 3, 2, 6, 4, 2}, {1, 1, 1, 5, 5, 3}, {0, 4, 0, 8, 6, 1},
    {1, 0, 3, 6, 5, 5},  {0, 2, 2, 9, 4, 0}, {1, 5, 1, 4, 7, 5}, {1, 0, 0, 12, 8, 6},
};

// Flags and fill colour are set on the image after its frames are loaded; the same image then
// drives both playback and the seeker.
void Load(TGIFImage& Image, const std::vector<uint8_t>& Bytes, TGIFDrawFlags Flags) {
    TConstMemoryStream stream(Bytes);
    Image.LoadFromStream(stream);
    Image.SetDrawFlags(Flags);
    Image.SetFillColor(BackColor);
}

// What playing from the first frame shows after each frame: a synchronous painter made by the
// image, composing into the image's composite bitmap under virtual time.
std::vector<QImage> PlayedComposites(TGIFImage& Image, TGIFDrawFlags Flags, int Count) {
    // Virtual time lets the frame delays pass without the test waiting on them.
    TVirtualPainterClock clock;
    Image.SetPainterClock(&clock);
    TBitmap& composite = Image.EnsureCompositeBitmap();
    composite.Canvas().Brush().Color = BackColor;
    // Playback starts from the same background colour the seeker is given, so the two pictures can
    // be compared pixel for pixel.
    composite.Canvas().FillRect({0, 0, composite.Width(), composite.Height()});
    std::vector<QImage> shown;
    Image.OnAfterFrame = [&](TObject* Sender) {
        // A copy is taken, because the painter keeps drawing into the same composite on later
        // frames.
        shown.push_back(composite.Image().copy());
        // Stopping after Count frames ends playback even though the viewer flags loop forever.
        if (static_cast<int>(shown.size()) >= Count)
            static_cast<TGIFPainter*>(Sender)->Stop();
    };
    // Without dfThreaded the painter runs in this call and returns once the handler has stopped
    // it.
    Image.CreatePainter(nullptr, composite.Canvas(), Flags & ~dfThreaded,
                        {0, 0, composite.Width(), composite.Height()});
    // The handler captures locals by reference, so it is cleared before they go out of scope; the
    // composite is dropped so the seeker starts without playback's picture.
    Image.OnAfterFrame = nullptr;
    Image.SetPainterClock(nullptr);
    Image.DropComposite();
    return shown;
}

// Empty when equal, else where they first differ.
std::string Difference(const QImage& Expected, const QImage& Actual) {
    // Both sides are converted to one format so that only colours are compared, not storage
    // formats. The first differing pixel is found in row order and reported in hex.
    const QImage a = Expected.convertToFormat(QImage::Format_RGB32);
    const QImage b = Actual.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": expected " +
                       QString::number(a.pixel(x, y), 16).toStdString() + ", got " +
                       QString::number(b.pixel(x, y), 16).toStdString();
    return {};
}

// Negative values are relative moves. Any other value is an absolute frame number.
enum Step { First = -1, Prior = -2, Next = -3, Last = -4 }; // others: go to that frame

// Gives the frame a step must land on. Prior at frame 0 and Next at the last frame stay put. An
// absolute step is clamped, so 19 with 8 frames lands on 7.
int Target(int Step, int Current, int Count) {
    switch (Step) {
    case First:
        return 0;
    case Prior:
        return Current > 0 ? Current - 1 : Current;
    case Next:
        return Current < Count - 1 ? Current + 1 : Current;
    case Last:
        return Count - 1;
    default:
        return std::clamp(Step, 0, Count - 1); // as the seeker takes it
    }
}

// Applies Steps to a seeker and checks every picture against playback.
void CheckSteps(TGIFFrameSeeker& Seeker, const std::vector<QImage>& Played,
                const std::vector<int>& Steps) {
    // Starts at 0, so a leading Prior or Next is taken relative to the first frame.
    int current = 0;
    for (size_t s = 0; s < Steps.size(); ++s) {
        const int target = Target(Steps[s], current, Seeker.FrameCount());
        const TBitmap* shown = Seeker.Composite(target);
        ASSERT_NE(shown, nullptr);
        // The seeker must report the frame it landed on as well as show the right picture.
        EXPECT_EQ(Seeker.CurrentIndex(), target);
        EXPECT_EQ(Difference(Played[static_cast<size_t>(target)], shown->Image()), "")
            << "step " << s << " to frame " << target;
        current = target;
    }
}

// First, then Count - 1 Nexts: visits every frame once, in order.
std::vector<int> WalkForward(int Count) {
    std::vector<int> steps = {First};
    for (int i = 1; i < Count; ++i)
        steps.push_back(Next);
    return steps;
}

// Last, then Count - 1 Priors: every earlier frame has to be rebuilt rather than reached by
// playing on.
std::vector<int> WalkBackward(int Count) {
    std::vector<int> steps = {Last};
    for (int i = 1; i < Count; ++i)
        steps.push_back(Prior);
    return steps;
}

TEST(FrameSeeker, StepsShowWhatPlaybackShows) {
    struct Case {
        const char* Name;
        const std::vector<FrameSpec>* Frames;
        TGIFDrawFlags Flags;
    };
    const Case cases[] = {
        {"viewer flags", &MixedFrames, ViewerFlags},
        {"opaque restore", &MixedFrames, ViewerFlags & ~dfTransparent},
        {"no clear on loop", &MixedFrames, ViewerFlags & ~dfClearOnLoop},
        {"no buffers", &KeepFrames, ViewerFlags & ~dfClearOnLoop},
    };
    for (const Case& c : cases) {
        const int count = static_cast<int>(c.Frames->size());
        // The fourth sequence mixes absolute jumps in both directions with neighbours of 12;
        // out-of-range values such as 19 clamp when KeepFrames has only 8 frames.
        const std::vector<std::vector<int>> sequences = {
            {First, Next, Next, Prior, Last, Prior, First, Next},
            WalkForward(count),
            WalkBackward(count),
            {7, 3, 19, 0, count - 1, 12, 13, 11, 10, 4, Last, First},
            {Last, First, Last, Prior, Prior, Next, 2, 1, 0, 9, 8, 6},
        };
        // Three intervals, so the kept states lie at different frames for the same steps.
        for (const int interval : {0, 1, 3}) {
            for (size_t q = 0; q < sequences.size(); ++q) {
                SCOPED_TRACE(std::string(c.Name) + ", interval " + std::to_string(interval) +
                             ", sequence " + std::to_string(q));
                // A fresh image for each combination, so no composite or seeker state carries over
                // from an earlier run.
                TGIFImage image;
                Load(image, BuildAnimation(*c.Frames), c.Flags);
                const std::vector<QImage> played = PlayedComposites(image, c.Flags, count);
                ASSERT_EQ(static_cast<int>(played.size()), count);
                // The seeker is made after playback has dropped its composite.
                TGIFFrameSeeker seeker(image, c.Flags, BackColor, interval);
                ASSERT_EQ(seeker.FrameCount(), count);
                CheckSteps(seeker, played, sequences[q]);
            }
        }
    }
}

// Prepare must add held states (HeldBytes grows) without changing any picture; the backward walk
// leans hardest on those states.
TEST(FrameSeeker, PreparedStatesGiveTheSamePictures) {
    TGIFImage image;
    Load(image, BuildAnimation(MixedFrames), ViewerFlags);
    const int count = static_cast<int>(MixedFrames.size());
    const std::vector<QImage> played = PlayedComposites(image, ViewerFlags, count);
    TGIFFrameSeeker seeker(image, ViewerFlags, BackColor, 4);
    const int64_t before = seeker.HeldBytes();
    EXPECT_TRUE(seeker.Prepare(10000));
    EXPECT_GT(seeker.HeldBytes(), before);
    CheckSteps(seeker, played, WalkBackward(count));
}

// A jump forward and then back covers both directions of stepping.
TEST(FrameSeeker, StepsRaiseNoPainterEventAndLeaveNoPainter) {
    // The window listens to the image's events; a step must not look like playback to it.
    TGIFImage image;
    Load(image, BuildAnimation(MixedFrames), ViewerFlags);
    int events = 0;
    image.OnAnimationStart = [&](TObject*) { ++events; };
    image.OnBeforeFrame = [&](TObject*) { ++events; };
    image.OnAfterFrame = [&](TObject*) { ++events; };
    image.OnAnimationEnd = [&](TObject*) { ++events; };
    TGIFFrameSeeker seeker(image, ViewerFlags, BackColor);
    seeker.Composite(20);
    seeker.Composite(3);
    EXPECT_EQ(events, 0);
    // No painter may be left in the image's list or as its view painter after stepping.
    EXPECT_EQ(image.PainterList().Count(), 0);
    EXPECT_EQ(image.ViewPainter(), nullptr);
}

TEST(FrameSeeker, AFrameAfterAnEmptyFrameIsNotReached) {
    // Playback ends a pass before an empty frame; stepping stops there too.
    GifBuilder gif;
    gif.Signature().Screen(4, 2, 2);
    // Frame 0 fills the 4 x 2 screen with index 1; frame 1 covers only its left half with index 2.
    gif.GraphicControl(0, 4, 0).Image(0, 0, 4, 2, std::vector<uint8_t>(8, 1));
    gif.GraphicControl(0, 4, 0).Image(0, 0, 2, 2, std::vector<uint8_t>(4, 2));
    gif.GraphicControl(0, 4, 0).Image(0, 0, 4, 2, std::vector<uint8_t>(8, 3));
    gif.GraphicControl(0, 4, 0).Image(0, 0, 4, 2, std::vector<uint8_t>(8, 3));
    TGIFImage image;
    Load(image, gif.Trailer().Bytes(), ViewerFlags);
    // Freeing frame 2's indices makes it empty, so only frames 0 and 1 count.
    image.FrameList().Frame(2).FreePixels();
    TGIFFrameSeeker seeker(image, ViewerFlags, BackColor);
    EXPECT_EQ(seeker.FrameCount(), 2);
    // 3 clamps to the last reachable frame, 1: its left half shows index 2, and the right half
    // still shows frame 0's index 1.
    const TBitmap* last = seeker.Composite(3);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(seeker.CurrentIndex(), 1);
    EXPECT_EQ(last->PixelColor(0, 0), TestColor(2));
    EXPECT_EQ(last->PixelColor(3, 0), TestColor(1));
}

// With no frames there is no picture, and Prepare has nothing to do but still succeeds.
TEST(FrameSeeker, AnImageWithoutFramesHasNothingToShow) {
    TGIFImage image;
    TGIFFrameSeeker seeker(image, ViewerFlags, BackColor);
    EXPECT_EQ(seeker.FrameCount(), 0);
    EXPECT_EQ(seeker.Composite(0), nullptr);
    EXPECT_TRUE(seeker.Prepare(10));
}

// The public suite's animations: stepping in both directions against playback, and playback's
// pictures against the suite's reference frames where the suite has them. The references show
// what lies behind the picture as transparent; here the window's colour lies behind it.
TEST(FrameSeeker, CorpusAnimations) {
    const QDir gifs(QStringLiteral(PELO_CORPUS_DIR "/gif-test-suite/gifs"));
    // The test is skipped rather than failed when the corpus is not present.
    if (!gifs.exists())
        GTEST_SKIP() << "no corpus at " << PELO_CORPUS_DIR;
    int animations = 0;
    int references = 0;
    for (const QString& name : gifs.entryList({"animated_*.gif"}, QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        QFile file(gifs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        TGIFImage image;
        Load(image, std::vector<uint8_t>(data.begin(), data.end()), ViewerFlags);
        // The frame count comes from a seeker, since it can be smaller than the number of frames
        // in the file; playback is cut to the same count.
        TGIFFrameSeeker probe(image, ViewerFlags, BackColor);
        const int count = probe.FrameCount();
        ASSERT_GT(count, 1);
        const std::vector<QImage> played = PlayedComposites(image, ViewerFlags, count);
        ASSERT_EQ(static_cast<int>(played.size()), count);
        for (const int interval : {1, 2}) {
            // Each seeker runs two sequences in turn, so the second starts from the state the
            // first left.
            TGIFFrameSeeker seeker(image, ViewerFlags, BackColor, interval);
            CheckSteps(seeker, played, WalkBackward(count));
            CheckSteps(seeker, played, {Last, First, Next, Last, Prior, First});
        }
        ++animations;

        const QString stem = QFileInfo(name).completeBaseName();
        for (int k = 0; k < count; ++k) {
            const QImage reference(
                gifs.filePath(QStringLiteral("frames/%1-%2.png").arg(stem).arg(k)));
            // Frames without a reference image are skipped.
            if (reference.isNull())
                continue;
            ++references;
            const QImage expected = reference.convertToFormat(QImage::Format_ARGB32);
            const QImage actual =
                played[static_cast<size_t>(k)].convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(expected.size(), actual.size());
            int wrong = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) {
                    // A fully transparent reference pixel must show the window colour. Any other
                    // reference pixel counts by its colour alone, and so does each played pixel,
                    // because alpha is forced opaque on both sides.
                    const QRgb want = qAlpha(expected.pixel(x, y)) == 0
                                          ? (0xFF000000 | ColorToQRgb(BackColor))
                                          : (expected.pixel(x, y) | 0xFF000000);
                    if ((actual.pixel(x, y) | 0xFF000000) != want)
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "frame " << k << " differs from its reference";
        }
    }
    // These checks fail the test if the corpus held no animation or no reference at all.
    EXPECT_GT(animations, 0);
    EXPECT_GT(references, 0);
}

} // namespace

int main(int argc, char** argv) {
    // Test flags are removed from argc and argv before the Qt application is given them.
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
