// TGIFImage::Optimize: what each option changes on small images, the progress it reports, and
// WriteData optimising when OptimizeOnWrite is on. Beside threads: optimize_painters_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gif/application_extension.h"
#include "gif/color/reduce_colors.h"
#include "gif/comment_extension.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/image_optimizer.h"
#include "platform/bitmap.h"
#include "platform/main_thread.h"
#include "platform/stream.h"
#include "tests/corpus/corpus_files.h"
#include "tests/support/gif_builder.h"
#include "tests/unit/gif/optimize_images.h"

namespace {

// One table row: Options go to RunOptimizeSteps, the screen size and global table bits go to
// BuildGif, and Expected is compared whole against Describe, so its first entry is the global
// table and each later entry is one frame in order.
struct OptimizeCase {
    const char* Name;
    TGIFOptimizeOptions Options;
    int ScreenWidth, ScreenHeight, GlobalBits;
    std::vector<FrameSpec> Frames;
    std::vector<std::string> Expected;
};

// The vector is built once, as a function-local static, so trailingComment is read only on the
// first call. It is a frame spec with only a comment in front and ExtensionsOnly set, which gives
// a trailing extension with no image after it.
const std::vector<OptimizeCase>& OptimizeCases() {
    FrameSpec trailingComment;
    trailingComment.Before = {"comment"};
    trailingComment.ExtensionsOnly = true;

    // Worked example for the first case: the pixels {2,2,0,1} and {2,0,2,2} use colour 2 five
    // times, colour 0 twice, colour 1 once and colour 3 never. The table sorted by use is [2 0 1].
    // Indices map 2→0, 0→1 and 1→2, so the first frame becomes [0 0 1 2] and its transparent index
    // 1 becomes t=2.
    static const std::vector<OptimizeCase> cases = {
        {"TablesSortTheGlobalTableByUseAndDropUnusedColours",
         ooTables,
         4,
         1,
         2,
         {With(Pixels({2, 2, 0, 1}), 1), Pixels({2, 0, 2, 2})},
         {"global [2 0 1]", "0,0 4x1 [0 0 1 2] t=2 d=0 w=5 {control}",
          "0,0 4x1 [0 1 0 0] t=- d=0 w=5 {control}"}},
        {"TablesSortALocalTableAndLeaveTheUnusedGlobalTable",
         ooTables,
         4,
         1,
         1,
         {Local(Pixels({3, 1, 3, 3}), 2)},
         {"global [0 1]", "0,0 4x1 [0 1 0 0] local [3 1] t=- d=0 w=5 {control}"}},
        {"CleanupSwitchesOffATransparentIndexNoPixelHolds",
         ooCleanup,
         2,
         1,
         2,
         {With(Pixels({0, 1}), 3), With(Pixels({2, 1}), 1)},
         {"global [0 1 2 3]", "0,0 2x1 [0 1] t=- d=0 w=5 {control}",
          "0,0 2x1 [2 1] t=1 d=0 w=5 {control}"}},
        {"CleanupKeepsAFrameAnOpaqueSuccessorCovers",
         ooCleanup,
         4,
         1,
         2,
         {With(At(Pixels({2, 2}), 1, 0), -1, 2), Pixels({1, 1, 1, 1}),
          With(At(Pixels({2, 2}), 1, 0), -1, 2), With(Pixels({1, 1, 1, 1}), -1, 3),
          At(Pixels({2, 2}), 1, 0), With(Pixels({1, 1, 1, 1}), -1, 2),
          With(Pixels({0, 3, 3, 3}), 0, 0), With(At(Pixels({2, 2}), 1, 0), -1, 2),
          With(Pixels({3, 3, 3, 3}), -1, 3)},
         {"global [0 1 2 3]", "1,0 2x1 [2 2] t=- d=0 w=5 {control}",
          "0,0 4x1 [1 1 1 1] t=- d=0 w=5 {control}",
          // The next frame restores what the disposal left, lies inside without covering, or
          // is transparent: the disposal stays.
          "1,0 2x1 [2 2] t=- d=2 w=5 {control}", "0,0 4x1 [1 1 1 1] t=- d=3 w=5 {control}",
          "1,0 2x1 [2 2] t=- d=0 w=5 {control}", "0,0 4x1 [1 1 1 1] t=- d=2 w=5 {control}",
          "0,0 4x1 [0 3 3 3] t=0 d=0 w=5 {control}", "1,0 2x1 [2 2] t=- d=2 w=5 {control}",
          "0,0 4x1 [3 3 3 3] t=- d=3 w=5 {control}"}},
        {"CleanupDropsExtensionsAndBlocksThatChangeNothing",
         ooCleanup,
         2,
         1,
         1,
         {After(Pixels({0, 1}, 0), {"loop", "comment", "app"}),
          After(Pixels({1, 0}), {"comment", "loop"}), trailingComment},
         {"global [0 1]", "0,0 2x1 [0 1] {loop}", "0,0 2x1 [1 0] t=- d=0 w=5 {control}"}},
        {"CleanupOfASingleFrameDropsItsLoopAndItsControlBlock",
         ooCleanup,
         2,
         1,
         1,
         {After(With(Pixels({0, 1}, 9), -1, 1), {"loop"})},
         {"global [0 1]", "0,0 2x1 [0 1] {}"}},
        {"MergeAppendsBlackForTheFirstTransparentPixels",
         ooMerge,
         3,
         1,
         2,
         {Pixels({1, 2, 3}), Pixels({1, 0, 3}, -1)},
         {"global [0 1 2 3 K]", "0,0 3x1 [1 2 3] t=- d=0 w=5 {control}",
          "0,0 3x1 [4 0 4] t=4 d=0 w=0 {control}"}},
        {"MergeComparesColoursAcrossTablesAndSkipsFramesThatRestoreThePrevious",
         ooMerge,
         3,
         1,
         2,
         {Pixels({1, 2, 3}), With(Pixels({1, 2, 0}), -1, 3), Local(Pixels({0, 2, 3}), 2)},
         {"global [0 1 2 3 K]", "0,0 3x1 [1 2 3] t=- d=0 w=5 {control}",
          "0,0 3x1 [4 4 0] t=4 d=3 w=5 {control}",
          "0,0 3x1 [0 4 4] local [0 1 2 3 K] t=4 d=0 w=5 {control}"}},
        {"MergeLeavesFramesAfterOneThatRestoresTheBackground",
         ooMerge,
         3,
         1,
         2,
         {With(Pixels({1, 2, 3}), -1, 2), Pixels({1, 2, 3})},
         {"global [0 1 2 3]", "0,0 3x1 [1 2 3] t=- d=2 w=5 {control}",
          "0,0 3x1 [1 2 3] t=- d=0 w=5 {control}"}},
        {"MergeBorrowsTheTransparentIndexOfAFrameOnTheGlobalTable",
         ooMerge,
         3,
         2,
         2,
         {Pixels({1, 2, 3}), Pixels({1, 0, 3}), With(At(Pixels({2, 1, 2}), 0, 1), 2)},
         {"global [0 1 2 3]", "0,0 3x1 [1 2 3] t=- d=0 w=5 {control}",
          "0,0 3x1 [2 0 2] t=2 d=0 w=5 {control}", "0,1 3x1 [2 1 2] t=2 d=0 w=5 {control}"}},
        {"CropShrinksTransparentFramesAndRemovesInvisibleOnes",
         ooCrop,
         4,
         2,
         2,
         {At(Pixels({1, 1, 1, 1, 1, 1, 1, 1}), 0, 0, 2),
          With(At(Pixels({0, 0, 0, 0, 0, 1, 2, 0}), 0, 0, 2), 0),
          With(At(Pixels({0, 0, 0, 0, 0, 0, 0, 0}, 7), 0, 0, 2), 0),
          With(At(Pixels({3, 3, 3, 3, 3, 3, 3, 3}, 2), 0, 0, 2), 0)},
         {"global [0 1 2 3]", "0,0 4x2 [1 1 1 1 1 1 1 1] t=- d=0 w=5 {control}",
          "1,1 2x1 [1 2] t=0 d=0 w=12 {control}",
          "0,0 4x2 [3 3 3 3 3 3 3 3] t=0 d=0 w=2 {control}"}},
        {"CropGivesTheTimeOfAnInvisibleFrameToTheKeptFrameBefore",
         ooCrop,
         2,
         1,
         1,
         // The last frame shows nothing but clears its area: it stays, uncropped.
         {Pixels({1, 1}), With(Pixels({0, 0}, 7), 0), With(Pixels({0, 0}, 7), 0, 2)},
         {"global [0 1]", "0,0 2x1 [1 1] t=- d=0 w=12 {control}",
          "0,0 2x1 [0 0] t=0 d=2 w=7 {control}"}},
    };
    // A reference to the static stays valid for the whole run, so ValuesIn can read from it while
    // the suite is instantiated.
    return cases;
}

// googletest finds this overload in the same namespace, so a failing case prints its name instead
// of a byte dump of the struct.
void PrintTo(const OptimizeCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// An empty fixture that exists only so TEST_P can read each OptimizeCase through GetParam.
class OptimizeOption : public testing::TestWithParam<OptimizeCase> {};

TEST_P(OptimizeOption, ChangesTheImageAsTheStepSays) {
    const OptimizeCase& c = GetParam();
    TGIFImage image;
    // Each case starts from a freshly built file, so no case sees what another case changed.
    Load(image, BuildGif(c.ScreenWidth, c.ScreenHeight, c.GlobalBits, c.Frames));
    // Only the steps of c.Options run, with no colour reduction. Each expectation therefore shows
    // what one option does on its own.
    RunOptimizeSteps(image, c.Options, redNone);
    EXPECT_EQ(Describe(image), c.Expected);
}

// The name generator returns Name unchanged, so every Name must be unique and made only of
// letters, digits and underscores, or googletest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Cases, OptimizeOption, testing::ValuesIn(OptimizeCases()),
                         [](const testing::TestParamInfo<OptimizeCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// Holds what OnProgress reports apart from the sender and the rectangle, which are checked on
// their own. The defaulted operator== lets EXPECT_EQ compare whole vectors of reports.
struct ProgressReport {
    TProgressStage Stage;
    int Percent;
    bool Redraw;
    std::string Msg;
    bool operator==(const ProgressReport&) const = default;
};

// Casting the stage to int prints the enum as a number, so a mismatch shows which stage differs.
void PrintTo(const ProgressReport& R, std::ostream* Out) {
    *Out << "{" << int(R.Stage) << ", " << R.Percent << ", " << R.Redraw << ", " << R.Msg << "}";
}

// The expected percentages are k*100/12 rounded down, for the k-th step of twelve. For example, 3
// gives 25, 5 gives 41 and 10 gives 83. The divisor stays 12 whatever options are chosen, so
// ooMerge alone reports only 8.
TEST(Optimize, ReportsOneStepPerFrameVisitedOutOfSixPerFrame) {
    // Two frames: 12 steps in all; each step's loop visits every frame, except the second
    // disposal pass and merge, which visit all but one.
    struct Case {
        TGIFOptimizeOptions Options;
        std::vector<int> Running;
    };
    // ooAll gives ten running reports, not twelve, because the second disposal pass and merge each
    // skip one of the two frames.
    const Case cases[] = {
        {ooTables, {8, 16}},
        {ooMerge, {8}},
        {ooCleanup, {8, 16, 25, 33, 41}},
        {ooAll, {8, 16, 25, 33, 41, 50, 58, 66, 75, 83}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Options));
        TGIFImage image;
        Load(image, TwoFrames());
        std::vector<ProgressReport> reports;
        // Starts true and stays true only if every report comes from the image itself with an
        // empty rectangle.
        bool fromImage = true;
        image.OnProgress = [&](TObject* Sender, TProgressStage Stage, uint8_t Percent, bool Redraw,
                               const TRect& R, const std::string& Msg) {
            fromImage = fromImage && Sender == &image && R == TRect{};
            reports.push_back({Stage, Percent, Redraw, Msg});
        };
        image.Optimize(c.Options, redNone, ditherNearest, 8);
        // The message is the same in all reports and Redraw is always false. The reports open at 0
        // with psStarting and close at 100 with psEnding.
        std::vector<ProgressReport> expected{{psStarting, 0, false, "Optimizing..."}};
        for (const int percent : c.Running)
            expected.push_back({psRunning, percent, false, "Optimizing..."});
        expected.push_back({psEnding, 100, false, "Optimizing..."});
        EXPECT_EQ(reports, expected);
        EXPECT_TRUE(fromImage);
    }
}

// Only ooReduceColors with redGivenPalette and without ooCleanup must throw. The same method
// without ooReduceColors, or octree reduction, goes through.
TEST(Optimize, AGivenPaletteFailsAfterTheStepsUnlessCleanupIsAsked) {
    struct Case {
        TGIFOptimizeOptions Options;
        uint8_t Method;
        bool Fails;
    };
    const Case cases[] = {
        {ooReduceColors, redGivenPalette, true},
        {ooReduceColors | ooTables, redGivenPalette, true},
        {ooReduceColors | ooCleanup, redGivenPalette, false},
        {ooReduceColors, redOctree, false},
        {ooTables, redGivenPalette, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Options));
        TGIFImage image;
        // Two global bits give a four-entry table. The one frame uses only colour 2.
        Load(image, BuildGif(2, 1, 2, {Pixels({2, 2})}));
        // -1 marks that no psEnding report came. A failing run must still end with a psEnding
        // report, at 0 rather than 100.
        int endPercent = -1;
        image.OnProgress = [&](TObject*, TProgressStage Stage, uint8_t Percent, bool, const TRect&,
                               const std::string&) {
            if (Stage == psEnding)
                endPercent = Percent;
        };
        bool failed = false;
        try {
            image.Optimize(c.Options, c.Method, ditherNearest, 8);
        } catch (const GIFException& error) {
            failed = true;
            EXPECT_EQ(error.Message(), "Invalid reduction method");
        }
        EXPECT_EQ(failed, c.Fails);
        // The ending report comes whether or not Optimize throws. Its percent alone shows which
        // way the run ended.
        EXPECT_EQ(endPercent, c.Fails ? 0 : 100);
        // The steps before the check are done either way. Sorting keeps the colour the pixels
        // use and the screen's background colour (index 0).
        const bool sorted = (c.Options & ooTables) != 0;
        // With ooTables the table shrinks to the two entries kept (colour 2 and index 0). Without
        // ooTables all four entries stay, even when the call throws.
        EXPECT_EQ(image.FileHeader().GlobalTable().EntryCount(), sorted ? 2 : 4);
    }
}

// An image with no frames returns before any step or report.
TEST(Optimize, AnEmptyImageIsLeftAloneWithoutProgress) {
    TGIFImage image;
    int reports = 0;
    image.OnProgress = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                           const std::string&) { ++reports; };
    // Not even the reduction method is checked.
    EXPECT_NO_THROW(image.Optimize(ooAll, redGivenPalette, ditherNearest, 8));
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(image.Empty());
    // Width stays 0: Optimize gives the empty image no screen size.
    EXPECT_EQ(image.Width(), 0);
}

// What an animation shows: the screen after each frame, with the time it stays, as a viewer
// composes it (disposal codes 4 to 7 keep the frame, like 0 and 1); frames that show the same
// picture in a row count as one. Also the screen's size and background colour and the loop count.
struct Shown {
    // Loops starts at -2 to mean that no loop extension has been seen. The scan for one stops as
    // soon as it is set. Background stays 0 when the background index is outside the global table.
    int Width = 0, Height = 0;
    TColor Background = 0;
    int Loops = -2;
    // Each entry is a whole screen and the time it stays. Consecutive identical screens are
    // already merged into one entry.
    std::vector<std::pair<std::vector<uint32_t>, int>> Pictures;
    bool operator==(const Shown&) const = default;
};

// Only the summary is printed (size, background, loops, picture count and delays), so a failure
// lists delays and counts rather than every pixel.
void PrintTo(const Shown& S, std::ostream* Out) {
    *Out << S.Width << "x" << S.Height << " background " << S.Background << " loops " << S.Loops
         << ", " << S.Pictures.size() << " pictures, delays";
    for (const auto& picture : S.Pictures)
        *Out << " " << picture.second;
}

Shown ShownBy(TGIFImage& Image) {
    // Outside every colour: where nothing was painted or the background was restored.
    constexpr uint32_t kEmpty = 0x1000000;
    Shown shown;
    shown.Width = Image.Width();
    shown.Height = Image.Height();
    const TGIFColorMap& global = Image.FileHeader().GlobalTable();
    const int backgroundIndex = Image.FileHeader().ScreenRecord().BackgroundIndex;
    if (backgroundIndex < global.EntryCount()) {
        const uint8_t* entry = global.EntryData() + backgroundIndex * 3;
        shown.Background = RGBToColor(entry[0], entry[1], entry[2]);
    }
    std::vector<uint32_t> screen(static_cast<size_t>(shown.Width) * shown.Height, kEmpty);
    for (int i = 0; i < Image.FrameList().ItemCount(); ++i) {
        const TGIFSubImage& frame = Image.FrameList().Frame(i);
        // The loop count comes from the first loop extension on any frame up to and including the
        // first empty frame. Frames after that are never looked at.
        for (int e = 0; e < frame.FrameExtensions().ItemCount() && shown.Loops == -2; ++e)
            if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(&frame.FrameExtensions().Extension(e)))
                shown.Loops = loop->LoopCount();
        // An empty frame ends composition, so whatever follows it is not part of the pictures
        // compared.
        if (frame.IsEmptyFrame())
            break; // playback ends a pass here
        const TGIFGraphicControlExtension* control = frame.ControlBlock();
        const int disposal = control ? control->DisposalMode() : 0;
        // The value is -1 when the frame has no control block or no transparency. A uint8_t index
        // is never -1, so no pixel is skipped then.
        const int transparent =
            frame.HasTransparency() && control ? control->TransparentEntry() : -1;
        const TGIFColorMap& table = frame.ActiveTable();
        // The screen is copied before painting, so disposal 3 can put back exactly what lay under
        // this frame.
        const std::vector<uint32_t> before = screen;
        // The area is clipped to the screen. For example, a 3-wide frame at Left 1 on a 2-wide
        // screen gives x from 1 to 2, and only its first pixel is read, through x - Left.
        const int left = std::max(frame.Left(), 0), top = std::max(frame.Top(), 0);
        const int right = std::min(frame.Left() + frame.Width(), shown.Width);
        const int bottom = std::min(frame.Top() + frame.Height(), shown.Height);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint8_t index =
                    frame.PixelData()[static_cast<int64_t>(y - frame.Top()) * frame.Width() +
                                      (x - frame.Left())];
                if (index == transparent)
                    continue;
                // An index past the table's entries paints black rather than being skipped.
                uint32_t color = 0; // black beyond the table, as the frame's palette has it
                if (index < table.EntryCount()) {
                    const uint8_t* entry = table.EntryData() + index * 3;
                    color = RGBToColor(entry[0], entry[1], entry[2]);
                }
                screen[static_cast<size_t>(y) * shown.Width + x] = color;
            }
        // A missing control block or a delay of 0 counts as 10. Any delay is then raised to at
        // least 3, so 1 becomes 3.
        int delay = control && control->FrameDelay() > 0 ? control->FrameDelay() : 10;
        delay = std::max(delay, 3);
        // Merging identical screens lets an optimised image that drops an invisible frame compare
        // equal. For example, delays of 5 and 7 on the same screen become one picture of 12.
        if (!shown.Pictures.empty() && shown.Pictures.back().first == screen)
            shown.Pictures.back().second += delay;
        else
            shown.Pictures.emplace_back(screen, delay);
        // Disposal 2 clears only the clipped area. std::max keeps the fill length at zero for a
        // frame lying wholly left of the screen, where right is below left. Other codes, 4 to 7
        // included, keep the frame.
        if (disposal == 2) {
            for (int y = top; y < bottom; ++y)
                std::fill_n(screen.begin() + static_cast<std::ptrdiff_t>(y) * shown.Width + left,
                            std::max(right - left, 0), kEmpty);
        } else if (disposal == 3) {
            screen = before;
        }
    }
    return shown;
}

// The image's bytes as SaveToStream writes them. These are used only for their size.
std::vector<uint8_t> Written(TGIFImage& Image) {
    TMemoryStream stream;
    Image.SaveToStream(stream);
    return stream.Bytes();
}

// Optimising (all options, as pelo-gif recode --optimize does) never changes what an image
// shows and never makes its file larger: small images that once went wrong, and the corpus.
void ExpectOptimizeKeepsWhatIsShown(const std::vector<uint8_t>& File) {
    TGIFImage image;
    Load(image, File);
    // What is shown and the file size are both measured on the same image before Optimize, so each
    // comparison is between one image's before and after.
    const Shown before = ShownBy(image);
    const size_t size = Written(image).size();
    image.Optimize(ooAll, redNone, ditherNearest, 8);
    EXPECT_EQ(ShownBy(image), before);
    // EXPECT_LE accepts an equal size. Only growth fails.
    EXPECT_LE(Written(image).size(), size);
}

TEST(Optimize, NeverChangesWhatSmallImagesShow) {
    // The loop extension is placed after the second frame instead of the first, in the way After
    // attaches extensions to a frame spec.
    FrameSpec loopAfterFirst = After(Pixels({1, 0}), {"loop"});
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
    } cases[] = {
        // A frame restoring what lay before it, then a smaller opaque frame inside it.
        {"restore previous under a smaller frame",
         BuildGif(4, 1, 2, {With(Pixels({1, 1, 1, 1}), -1, 3), At(Pixels({2, 2}), 1, 0)})},
        // The transparent index another frame uses is a colour this frame shows.
        {"borrowed transparent index in use",
         BuildGif(3, 2, 2,
                  {Pixels({1, 2, 3}), Pixels({1, 0, 2}), With(At(Pixels({2, 1, 2}), 0, 1), 2)})},
        {"invisible frame that clears its area",
         BuildGif(2, 1, 2, {Pixels({1, 1}), With(Pixels({0, 0}), 0, 2), With(Pixels({0, 3}), 0)})},
        {"invisible frame after one restored to the background",
         BuildGif(2, 1, 2, {With(Pixels({1, 1}), -1, 2), With(Pixels({0, 0}), 0), Pixels({3, 3})})},
        {"loop extension on the second frame", BuildGif(2, 1, 1, {Pixels({0, 1}), loopAfterFirst})},
        {"frame beyond the screen",
         BuildGif(2, 1, 2, {Pixels({1, 1}), With(At(Pixels({0, 2, 0}), 1, 0), 0)})},
        // More transparent pixels that compress worse than the colours they replace.
        {"merge that would grow the file",
         BuildGif(6, 1, 2, {Pixels({1, 2, 1, 2, 1, 2}), Pixels({1, 3, 3, 2, 1, 3})})},
    };
    // Each file is checked on its own image, and the trace names the case that fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectOptimizeKeepsWhatIsShown(c.File);
    }
}

TEST(Optimize, NeverChangesWhatCorpusImagesShow) {
    for (const std::string& file : CorpusFiles()) {
        // An empty name stands for a corpus that is absent. GTEST_SKIP then ends the whole test
        // there.
        if (file.empty())
            GTEST_SKIP() << "no corpus at " << PELO_CORPUS_DIR;
        SCOPED_TRACE(file);
        // Binary mode keeps the bytes exactly as stored. The iterator pair reads the file to its
        // end.
        std::ifstream in(CorpusPath(file), std::ios::binary);
        ExpectOptimizeKeepsWhatIsShown(
            {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
}

TEST(Optimize, WriteDataOptimisesOnlyWhenOptimizeOnWriteIsOn) {
    const std::vector<uint8_t> bytes =
        BuildGif(2, 1, 2, {After(Pixels({0, 1}, 0), {"comment"}), Pixels({2, 1})});
    // Builds the same file four ways: with or without optimisation, and either saving directly or
    // going through WriteData with OptimizeOnWrite set.
    auto written = [&](bool OptimizeFirst, bool ThroughWriteData) {
        TGIFImage image;
        Load(image, bytes);
        TMemoryStream stream;
        if (ThroughWriteData) {
            // std::exchange sets the global and keeps its old value. That value is put back right
            // after WriteData, so later tests see the setting they started with.
            const bool saved = std::exchange(OptimizeOnWrite, OptimizeFirst);
            image.WriteData(stream);
            OptimizeOnWrite = saved;
        } else {
            if (OptimizeFirst)
                image.Optimize(ooAll, redNone, ditherNearest, 8);
            image.SaveToStream(stream);
        }
        return stream.Bytes();
    };
    const std::vector<uint8_t> plain = written(false, false);
    const std::vector<uint8_t> optimised = written(true, false);
    // The optimised bytes must differ from the plain ones, or the two checks below could not tell
    // whether WriteData optimised.
    EXPECT_NE(plain, optimised);
    EXPECT_EQ(written(false, true), plain);
    // WriteData with OptimizeOnWrite on must give exactly the bytes of Optimize with all options
    // followed by SaveToStream.
    EXPECT_EQ(written(true, true), optimised);
}

} // namespace
