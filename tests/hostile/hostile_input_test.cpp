// Files of hostile shapes load, or fail with their message (gif/gif_exception.h; the limits are
// listed in gif/LENIENCY.md), holding a bounded amount
// of memory: what the reader allocates through operator new is counted while it reads (the
// pixel budget counts the pixels), and the bitmaps drawing makes are measured. A load that does
// not end fails by the test's time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gif/comment_extension.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "platform/virtual_painter_clock.h"
#include "tests/hostile/allocation_counter.h"
#include "tests/support/hostile_gifs.h"
#include "tests/support/process_status.h"

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

// What a load ended with. Warnings are counted by message, not kept one by one, so that thousands
// of them do not weigh on the memory measured.
struct Outcome {
    std::string Error; // empty when the load succeeded
    std::map<std::string, int> Warnings;
    int64_t HeldBytes = 0;    // the most the load held at once through operator new
    int64_t EndPosition = -1; // where the reader left the stream
};

Outcome Load(TGIFImage& Image, const std::vector<uint8_t>& Bytes) {
    Outcome outcome;
    Image.OnModelWarning = [&outcome](TObject*, TGIFReportLevel, const std::string& Message) {
        ++outcome.Warnings[Message];
    };
    TConstMemoryStream stream(Bytes);
    {
        const TPeakAllocation peak;
        try {
            Image.LoadFromStream(stream);
        } catch (const GIFException& error) {
            outcome.Error = error.Message();
        }
        outcome.HeldBytes = peak.Bytes();
    }
    outcome.EndPosition = stream.Position();
    Image.OnModelWarning = nullptr;
    return outcome;
}

std::vector<uint8_t> FramePixels(const TGIFSubImage& Frame) {
    const uint8_t* pixels = Frame.PixelData();
    return pixels ? std::vector<uint8_t>(pixels, pixels + Frame.PixelDataSize())
                  : std::vector<uint8_t>{};
}

int64_t CommentBytes(const TGIFSubImage& Frame) {
    int64_t bytes = 0;
    for (int i = 0; i < Frame.FrameExtensions().ItemCount(); ++i)
        if (const auto* comment =
                dynamic_cast<const TGIFCommentExtension*>(&Frame.FrameExtensions().Extension(i)))
            for (const std::string& line : comment->CommentLines())
                bytes += static_cast<int64_t>(line.size());
    return bytes;
}

} // namespace

TEST(HostileInput, EachShapeLoadsWithinBoundedMemory) {
    constexpr int extensionFrames = 20000;
    constexpr size_t megabytes = 8 * MiB;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Frames;
        std::map<std::string, int> Warnings;
        // The most the load may hold: far below what the shape could make a careless reader take
        // (a screen-sized buffer, the whole stream, a copy per sub-block or per frame of data).
        int64_t MaxHeldBytes;
        std::function<void(const TGIFImage&, const Outcome&)> Check;
    };
    const std::vector<uint8_t> garbage = hostile::TrailingGarbage(megabytes);
    const Case cases[] = {
        {"65535 x 65535 screen, 1 x 1 frame",
         hostile::HugeScreen(),
         1,
         {},
         64 * KiB,
         [](const TGIFImage& image, const Outcome&) {
             EXPECT_EQ(image.Width(), 65535);
             EXPECT_EQ(image.Height(), 65535);
             EXPECT_EQ(image.AllocatedPixels(), 1);
             EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), std::vector<uint8_t>{3});
         }},
        {"frames far outside the screen",
         hostile::FramesFarOutside(),
         4,
         {},
         64 * KiB,
         [](const TGIFImage& image, const Outcome&) {
             // Kept where they are; the screen does not grow.
             EXPECT_EQ(image.Width(), 16);
             EXPECT_EQ(image.Height(), 16);
             const TGIFSubImage& corner = image.FrameList().Frame(3);
             EXPECT_EQ(corner.FrameBounds(), (TRect{65530, 65531, 65538, 65539}));
             EXPECT_EQ(FramePixels(corner), hostile::PatternIndices(64));
             EXPECT_EQ(image.AllocatedPixels(), 4 * 64);
         }},
        {"thousands of extension-only frames",
         hostile::ExtensionOnlyFrames(extensionFrames),
         extensionFrames,
         {{GIFMessages::InvalidExtensionIntroducer, extensionFrames}},
         // Objects per frame, not a buffer per frame.
         int64_t{extensionFrames} * 512,
         [](const TGIFImage& image, const Outcome&) {
             const TGIFSubImage& last = image.FrameList().Frame(extensionFrames - 1);
             EXPECT_TRUE(last.IsEmptyFrame());
             EXPECT_EQ(last.FrameExtensions().ItemCount(), 2);
             EXPECT_EQ(image.AllocatedPixels(), 0);
         }},
        {"comment of megabytes",
         hostile::HugeComment(megabytes),
         1,
         {},
         // The comment itself, in strings of 255 bytes and the list that holds them; not a copy
         // of it besides.
         static_cast<int64_t>(megabytes) * 2,
         [](const TGIFImage& image, const Outcome&) {
             const TGIFSubImage& frame = image.FrameList().Frame(0);
             EXPECT_EQ(CommentBytes(frame), static_cast<int64_t>(megabytes));
             EXPECT_EQ(FramePixels(frame), hostile::PatternIndices(16));
         }},
        {"megabytes of clear codes",
         hostile::EndlessClearCodes(megabytes),
         1,
         {{GIFMessages::BitBufferUnderrun, 2}},
         64 * KiB,
         [](const TGIFImage& image, const Outcome&) {
             // No pixel came of them. The first pixel holds the one code taken from the bit
             // buffer after the block terminator, as the first code after a clear code.
             const std::vector<uint8_t> pixels = FramePixels(image.FrameList().Frame(0));
             ASSERT_EQ(pixels.size(), 256u);
             EXPECT_EQ(std::count(pixels.begin() + 1, pixels.end(), 0), 255);
         }},
        {"frame ending in the middle of a code",
         hostile::CodeCutInHalf(),
         1,
         {},
         64 * KiB,
         [](const TGIFImage& image, const Outcome&) {
             // The five whole codes arrived; the rest keeps the fill value.
             std::vector<uint8_t> expected(64, 0);
             const std::vector<uint8_t> pattern = hostile::PatternIndices(64);
             std::copy_n(pattern.begin(), 5, expected.begin());
             EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), expected);
         }},
        {"valid GIF followed by megabytes of garbage",
         garbage,
         1,
         {},
         64 * KiB,
         [&garbage](const TGIFImage& image, const Outcome& outcome) {
             // The reader stops after the trailer and never reads the garbage.
             EXPECT_EQ(outcome.EndPosition, static_cast<int64_t>(garbage.size() - megabytes));
             EXPECT_EQ(FramePixels(image.FrameList().Frame(0)), hostile::PatternIndices(16));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        const Outcome outcome = Load(image, c.Bytes);
        EXPECT_EQ(outcome.Error, "");
        EXPECT_EQ(outcome.Warnings, c.Warnings);
        EXPECT_LE(outcome.HeldBytes, c.MaxHeldBytes);
        ASSERT_EQ(image.FrameList().ItemCount(), c.Frames);
        c.Check(image, outcome);
    }
}

TEST(HostileInput, ImageDataCutAtAnyByteKeepsTheCodesThatArrived) {
    // An 8 x 8 frame sent as 66 codes of 9 bits (clear, 64 pixels, end). The data is cut after
    // each byte, once where the file ends and once followed by the block terminator and trailer.
    const std::vector<uint8_t> pattern = hostile::PatternIndices(64);
    const std::vector<uint8_t> data = EncodeImageData(pattern);
    const std::span<const uint8_t> codes = std::span<const uint8_t>(data).subspan(2, data[1]);
    ASSERT_EQ(codes.size(), 75u);
    const std::set<std::string> documented = {GIFMessages::BitBufferUnderrun,
                                              GIFMessages::PrematureEnd};
    for (size_t cut = 1; cut <= codes.size(); ++cut) {
        for (const bool terminated : {false, true}) {
            SCOPED_TRACE(std::to_string(cut) + (terminated ? " bytes, terminated" : " bytes"));
            GifBuilder gif;
            gif.Signature().Screen(8, 8, 2).Descriptor(0, 0, 8, 8);
            gif.Raw({8, static_cast<uint8_t>(cut)}).Raw(codes.first(cut));
            if (terminated)
                gif.Raw({0}).Trailer();
            TGIFImage image;
            const Outcome outcome = Load(image, gif.Bytes());
            EXPECT_EQ(outcome.Error, "");
            for (const auto& [message, count] : outcome.Warnings)
                EXPECT_TRUE(documented.contains(message)) << message;
            ASSERT_EQ(image.FrameList().ItemCount(), 1);
            const std::vector<uint8_t> pixels = FramePixels(image.FrameList().Frame(0));
            ASSERT_EQ(pixels.size(), 64u);
            // Every pixel whose code ended before the cut is there (the clear code comes first; a
            // code that ends right at the end of the data is not read when no terminator follows).
            const auto codesBefore = static_cast<int>((cut * 8 - 1) / 9);
            const auto whole = static_cast<size_t>(std::clamp(codesBefore - 1, 0, 64));
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + static_cast<ptrdiff_t>(whole),
                                   pattern.begin()))
                << whole << " pixels expected";
        }
    }
}

namespace {

// Loads Bytes and plays them once into a bitmap through Draw, with a synchronous painter on
// virtual time: the composite bitmap is made, the painter paints every frame into it and ends.
void PlayThroughTheComposite(TGIFImage& Image, const std::vector<uint8_t>& Bytes, TBitmap& Target) {
    ASSERT_EQ(Load(Image, Bytes).Error, "");
    TVirtualPainterClock clock;
    Image.SetPainterClock(&clock);
    Image.SetDrawFlags(dfAnimate | dfTransparent);
    int painted = 0;
    Image.OnAfterFrame = [&painted](TObject*) { ++painted; };
    Image.Draw(Target.Canvas(), {0, 0, Target.Width(), Target.Height()});
    EXPECT_EQ(painted, Image.FrameList().ItemCount());
    Image.SetPainterClock(nullptr);
}

} // namespace

TEST(HostileInput, CompositeOfAHugeScreenIsScaledDownToItsLimit) {
    struct Case {
        int ScreenWidth, ScreenHeight;
        int Width, Height; // of the composite
    };
    const Case cases[] = {
        {4096, 4096, 4096, 4096},   // at the limit: the screen's own size
        {65535, 256, 65535, 256},   // long but within it
        {65535, 65535, 4096, 4096}, // 16 GiB at screen size
        {65535, 1024, 32767, 512},  // the proportions stay
        {4097, 4096, 4096, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ScreenWidth) + " x " + std::to_string(c.ScreenHeight));
        GifBuilder gif;
        gif.Signature().Screen(static_cast<uint16_t>(c.ScreenWidth),
                               static_cast<uint16_t>(c.ScreenHeight), 2);
        gif.Image(0, 0, 1, 1, {3}).Trailer();
        TGIFImage image;
        ASSERT_EQ(Load(image, gif.Bytes()).Error, "");
        const TBitmap& composite = image.EnsureCompositeBitmap();
        EXPECT_EQ(composite.Width(), c.Width);
        EXPECT_EQ(composite.Height(), c.Height);
        EXPECT_LE(int64_t{composite.Width()} * composite.Height(), CompositePixelLimit);
    }

    // The still picture, made when no animation runs, has the composite's size, also when the
    // first frame fills the screen.
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Width, Height;
    } stills[] = {
        {"1 x 1 frame on a 65535 x 65535 screen", hostile::HugeScreen(), 4096, 4096},
        {"8192 x 4096 frame filling its screen", hostile::LargeEmptyFrames(1, 8192, 4096), 5792,
         2896},
    };
    for (const auto& c : stills) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        ASSERT_EQ(Load(image, c.Bytes).Error, "");
        const TBitmap* still = image.GetCompositeBitmap();
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(still->Width(), c.Width);
        EXPECT_EQ(still->Height(), c.Height);
    }
}

TEST(HostileInput, DeclaredSizesBeyondThePixelBudgetFailWhileReading) {
    // Frames whose data is missing cost what they declare once they are shown (each is rendered
    // and drawn into the composite): the pixel budget refuses them while the file is read,
    // before their pixels are allocated, counting the composite of the logical screen, and
    // keeps real animations.
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Error;
        int Frames; // kept
    };
    const Case cases[] = {
        {"two frames of 16384 x 16384", hostile::LargeEmptyFrames(2, 16384, 16384),
         GIFMessages::ImageTooLarge, 0},
        {"60 frames of 4096 x 4096", hostile::LargeEmptyFrames(60, 4096, 4096),
         GIFMessages::ImageTooLarge, 15},
        // Their indices alone fill the budget; the 4096 x 4096 composite is one frame more.
        {"16 frames of 4096 x 4096", hostile::LargeEmptyFrames(16, 4096, 4096),
         GIFMessages::ImageTooLarge, 15},
        {"500 frames of 640 x 480", hostile::LargeEmptyFrames(500, 640, 480), "", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        const Outcome outcome = Load(image, c.Bytes);
        EXPECT_EQ(outcome.Error, c.Error);
        EXPECT_EQ(image.FrameList().ItemCount(), c.Frames);
        const TRect composite = CompositeArea(image.Width(), image.Height());
        EXPECT_LE(image.AllocatedPixels() + int64_t{composite.Width()} * composite.Height(),
                  GIFPixelLimit);
        // Frame objects; the pixels are taken from the system zeroed and never written.
        EXPECT_LE(outcome.HeldBytes, c.Frames * KiB + 64 * KiB);
    }
}

TEST(HostileInput, HugeScreenPlaysThroughABoundedComposite) {
    TGIFImage image;
    TBitmap target(64, 64);
    PlayThroughTheComposite(image, hostile::HugeScreen(3), target);
    const TBitmap* composite = image.CompositeBitmap();
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Width(), 4096);
    EXPECT_EQ(composite->Height(), 4096);
    EXPECT_LE(composite->Image().sizeInBytes(), 64 * MiB);
}

TEST(HostileInput, FramesFarOutsideTheScreenDrawNothing) {
    // Frames that lie, or reach, far beyond the 16 x 16 screen leave what lay behind the picture
    // untouched: no frame edge wraps around into it.
    const TColor behind = RGBToColor(10, 20, 30);
    auto allBehind = [behind](const TBitmap& Bitmap) {
        for (int y = 0; y < Bitmap.Height(); ++y)
            for (int x = 0; x < Bitmap.Width(); ++x)
                if (Bitmap.PixelColor(x, y) != behind)
                    return false;
        return true;
    };
    TGIFImage image;
    TBitmap target(16, 16);
    target.Canvas().Brush().Color = behind;
    target.Canvas().FillRect({0, 0, 16, 16});
    PlayThroughTheComposite(image, hostile::FramesFarOutside(), target);
    const TBitmap* composite = image.CompositeBitmap();
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Width(), 16);
    EXPECT_TRUE(allBehind(*composite));

    // Drawn one by one, scaled onto a larger picture, too.
    TBitmap large(1000, 1000);
    large.Canvas().Brush().Color = behind;
    large.Canvas().FillRect({0, 0, 1000, 1000});
    for (int i = 0; i < image.FrameList().ItemCount(); ++i)
        image.FrameList().Frame(i).DrawFrame(large.Canvas(), {0, 0, 1000, 1000}, true, false);
    EXPECT_TRUE(allBehind(large));
}

namespace {

// Makes VmHWM start again from what is resident now.
void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kSlowdown = 20; // sanitizers make every step many times slower
#else
constexpr double kSlowdown = 1;
#endif

// What one frame object may cost resident. Under AddressSanitizer each of its allocations
// carries redzones and is shadowed, which makes it about two fifths larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kFrameObjectBytes = 768;
#else
constexpr int64_t kFrameObjectBytes = 512;
#endif

} // namespace

TEST(HostileInput, EachShapeLoadsFromAFileInBoundedTimeAndResidentMemory) {
    // Read from a file, as the viewer and pelo-gif read them. Each must load (or fail) within 2 s
    // of processor time and stay resident within what its frames really decode, however much
    // they declare: empty frames within the pixel budget hold (almost) nothing, and beyond it
    // the load fails before their pixels are allocated.
    constexpr int extensionFrames = 1000000;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Error;
        int64_t MaxResidentGrowth;
    };
    const Case cases[] = {
        {"65535 x 65535 screen", hostile::HugeScreen(), "", 16 * MiB},
        {"frames far outside the screen", hostile::FramesFarOutside(), "", 16 * MiB},
        // The frame objects are what these cost: a bounded amount per frame.
        {"a million extension-only frames", hostile::ExtensionOnlyFrames(extensionFrames), "",
         int64_t{extensionFrames} * kFrameObjectBytes},
        {"comment of 16 MiB", hostile::HugeComment(16 * MiB), "", 48 * MiB},
        {"16 MiB of clear codes", hostile::EndlessClearCodes(16 * MiB), "", 16 * MiB},
        {"frame ending in the middle of a code", hostile::CodeCutInHalf(), "", 16 * MiB},
        {"valid GIF and 16 MiB of garbage", hostile::TrailingGarbage(16 * MiB), "", 16 * MiB},
        // Decoding touches the start of each buffer, which may fault in a huge page.
        {"empty frames within the pixel budget", hostile::LargeEmptyFrames(15, 4096, 4096), "",
         64 * MiB},
        {"empty frames of 1 GiB in all", hostile::LargeEmptyFrames(), GIFMessages::ImageTooLarge,
         32 * MiB},
        {"two empty frames of 16384 x 16384", hostile::LargeEmptyFrames(2, 16384, 16384),
         GIFMessages::ImageTooLarge, 16 * MiB},
        {"200,000 comments", hostile::ManyComments(200000), "", 128 * MiB},
        // Undecoded pixels hold the transparent index: these are written, and cost their size.
        {"empty transparent frames of 64 MiB in all", hostile::LargeEmptyFrames(4, 4096, 4096, 1),
         "", 64 * MiB + 32 * MiB},
    };
    const auto path = std::filesystem::temp_directory_path() /
                      ("pelo_hostile_" + std::to_string(getpid()) + ".gif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.Bytes.data()),
                      static_cast<std::streamsize>(c.Bytes.size()));
        }
        // Measured in a child process of its own, so that memory an earlier shape freed (and the
        // allocator kept) does not hide what this one takes.
        struct Measured {
            char Error[128] = {};
            double Cpu = 0, Wall = 0;
            int64_t Growth = 0;
        } measured;
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            Measured result;
            {
                TGIFImage image;
                // Memory the parent freed stays resident in the heap and would be reused unseen.
                malloc_trim(0);
                ResetPeakResident();
                const int64_t resident = StatusBytes("VmRSS");
                const double cpuStart = CpuSeconds();
                const auto wallStart = std::chrono::steady_clock::now();
                try {
                    TFileStream file(path.string(), fmOpenRead);
                    image.LoadFromStream(file);
                } catch (const GIFException& e) {
                    std::snprintf(result.Error, sizeof result.Error, "%s", e.Message().c_str());
                }
                result.Cpu = CpuSeconds() - cpuStart;
                result.Wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart)
                        .count();
                result.Growth = StatusBytes("VmHWM") - resident;
            }
            const bool sent = write(channel[1], &result, sizeof result) == sizeof result;
            _exit(sent ? 0 : 1);
        }
        close(channel[1]);
        const bool received = read(channel[0], &measured, sizeof measured) == sizeof measured;
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(received);
        const std::string error = measured.Error;
        const double cpu = measured.Cpu;
        const int64_t growth = measured.Growth;
        std::printf("%-44s %8.3f s processor %8.3f s wall %8.1f MiB peak resident growth\n", c.Name,
                    cpu, measured.Wall, static_cast<double>(growth) / MiB);
        EXPECT_EQ(error, c.Error);
        // The aim is 2 s; the limit leaves room for a machine shared with other work.
        EXPECT_LT(cpu, 5.0 * kSlowdown);
        EXPECT_LE(growth, c.MaxResidentGrowth);
    }
    std::filesystem::remove(path);
}