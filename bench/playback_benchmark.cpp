// Animation playback: CPU time per frame once every frame has been shown (rendering cached), and
// the memory an animation holds after all its frames have been shown once. Ours: a synchronous
// painter on virtual time composing into the image's composite bitmap, as the viewer's flags ask
// (animate, transparent, clear on loop, loop forever). Peer in the same run: Qt's QMovie playing
// the same file from a QBuffer frame by frame, with and without caching every frame. CPU time is
// the whole process's, as Qt draws and converts large images on threads of its own.
//
// Memory is measured in fresh child processes of this program (--memory=ours, --memory=qmovie,
// --memory=qmovie-nocache): heap bytes in use (mallinfo2, arena and mapped blocks) and the
// resident set (/proc/self/statm), each as the difference to the moment before the file is
// loaded. The file's own bytes are excluded for both.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QMovie>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_data.h"
#include "bench/memory_probe.h"
#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/stream.h"
#include "platform/virtual_painter_clock.h"

namespace {

constexpr int FrameCount = 100;
constexpr TGIFDrawFlags ViewerFlags =
    dfAnimate | dfTransparent | dfLoop | dfLoopForever | dfClearOnLoop;

const TBenchPicture& Picture() {
    static const TBenchPicture picture =
        MakeMixedDisposalAnimationPicture("mixed_640x480x100", 640, 480, FrameCount, 5);
    return picture;
}

const QByteArray& PictureBytes() {
    static const QByteArray bytes(reinterpret_cast<const char*>(Picture().File.data()),
                                  static_cast<qsizetype>(Picture().File.size()));
    return bytes;
}

// Plays the animation with a synchronous painter into the image's composite. OnFrame is called
// after every frame with the number of frames shown so far; it returns false to stop.
void Play(TGIFImage& Image, const std::function<bool(int)>& OnFrame) {
    TVirtualPainterClock clock;
    Image.SetDrawFlags(ViewerFlags);
    Image.SetPainterClock(&clock);
    TBitmap& composite = Image.EnsureCompositeBitmap();
    int shown = 0;
    Image.OnAfterFrame = [&](TObject* Sender) {
        if (!OnFrame(++shown))
            static_cast<TGIFPainter*>(Sender)->Stop();
    };
    Image.CreatePainter(nullptr, composite.Canvas(), ViewerFlags,
                        {0, 0, composite.Width(), composite.Height()});
    Image.OnAfterFrame = nullptr;
    Image.SetPainterClock(nullptr);
}

void LoadPicture(TGIFImage& Image) {
    TConstMemoryStream stream(Picture().File);
    Image.LoadFromStream(stream);
    if (Image.FrameList().ItemCount() != FrameCount)
        throw std::runtime_error("the animation did not load whole");
}

// One iteration is one frame (so are QMovie's below). The first pass (decoding is done by the load,
// rendering happens during this pass) is not timed.
void BM_PeloPlayback(benchmark::State& State) {
    TGIFImage image;
    LoadPicture(image);
    Play(image, [&](int Shown) { return Shown < FrameCount || State.KeepRunning(); });
}
BENCHMARK(BM_PeloPlayback)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Shows the next frame, starting again at the first after the last. Raises when QMovie fails.
QImage NextMovieFrame(QMovie& Movie) {
    if (!Movie.jumpToNextFrame() && !Movie.jumpToFrame(0))
        throw std::runtime_error("QMovie did not go on to the next frame");
    return Movie.currentImage();
}

void MoviePlayback(benchmark::State& State, QMovie::CacheMode Mode) {
    QByteArray bytes = PictureBytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QMovie movie(&buffer, "gif");
    movie.setCacheMode(Mode);
    if (!movie.isValid())
        throw std::runtime_error("QMovie cannot read the animation");
    for (int i = 0; i < FrameCount; ++i) {
        const QImage frame = NextMovieFrame(movie);
        if (frame.isNull() || movie.currentFrameNumber() != i)
            throw std::runtime_error("QMovie did not show every frame in turn");
    }
    for (auto _ : State) {
        const QImage frame = NextMovieFrame(movie);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_QMoviePlayback_CacheAll(benchmark::State& State) {
    MoviePlayback(State, QMovie::CacheAll);
}
BENCHMARK(BM_QMoviePlayback_CacheAll)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_QMoviePlayback_CacheNone(benchmark::State& State) {
    MoviePlayback(State, QMovie::CacheNone);
}
BENCHMARK(BM_QMoviePlayback_CacheNone)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Remembers the CPU time per iteration (one frame) of every benchmark, by name.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& run : Runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                cpuPerFrameUs[run.run_name.function_name] =
                    run.cpu_accumulated_time * 1e6 / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(Runs);
    }
    std::map<std::string, double> cpuPerFrameUs;
};

// In a child process: the memory held once every frame has been shown, printed as two numbers.
int MeasureMemory(const std::string& Mode) {
    const QByteArray& bytes = PictureBytes(); // the file, outside the measurement
    (void)bytes;
    const double heapBefore = HeapInUse();
    const double residentBefore = Resident();
    TMemory held;
    const auto measure = [&] {
        held.HeapBytes = HeapInUse() - heapBefore;
        held.ResidentBytes = Resident() - residentBefore;
    };
    if (Mode == "ours") {
        TGIFImage image;
        LoadPicture(image);
        // Measured with the painter and its buffers alive, after the last frame of the first
        // pass.
        Play(image, [&](int Shown) {
            if (Shown < FrameCount)
                return true;
            measure();
            return false;
        });
    } else {
        QBuffer buffer(const_cast<QByteArray*>(&bytes));
        buffer.open(QIODevice::ReadOnly);
        QMovie movie(&buffer, "gif");
        movie.setCacheMode(Mode == "qmovie" ? QMovie::CacheAll : QMovie::CacheNone);
        QImage frame;
        for (int i = 0; i < FrameCount; ++i)
            frame = NextMovieFrame(movie);
        measure();
    }
    std::printf("%.0f %.0f\n", held.HeapBytes, held.ResidentBytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QMovie keeps its frames as pixmaps, which need a GUI application.
    QGuiApplication application(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--memory=", 9) == 0)
            return MeasureMemory(argv[i] + 9);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TCollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto cpu = [&](const char* Name) {
        const auto found = reporter.cpuPerFrameUs.find(Name);
        return found != reporter.cpuPerFrameUs.end() ? found->second : 0.0;
    };
    const double ours = cpu("BM_PeloPlayback");
    const double movieAll = cpu("BM_QMoviePlayback_CacheAll");
    const double movieNone = cpu("BM_QMoviePlayback_CacheNone");
    std::printf("\nCPU per frame (steady state, 640x480, mixed disposals):\n");
    std::printf("  ours                     %9.1f us\n", ours);
    if (movieAll > 0)
        std::printf("  QMovie CacheAll          %9.1f us   ours/QMovie %.2f\n", movieAll,
                    ours / movieAll);
    if (movieNone > 0)
        std::printf("  QMovie CacheNone         %9.1f us   ours/QMovie %.2f\n", movieNone,
                    ours / movieNone);

    const TMemory mine = MemoryOfChild("ours");
    const TMemory movie = MemoryOfChild("qmovie");
    const TMemory movieNoCache = MemoryOfChild("qmovie-nocache");
    const double mib = 1024.0 * 1024.0;
    std::printf("\nMemory held after every frame has been shown once (heap / resident, MiB):\n");
    std::printf("  ours                     %7.1f / %7.1f\n", mine.HeapBytes / mib,
                mine.ResidentBytes / mib);
    std::printf("  QMovie CacheAll          %7.1f / %7.1f   ours/QMovie %.2f / %.2f\n",
                movie.HeapBytes / mib, movie.ResidentBytes / mib, mine.HeapBytes / movie.HeapBytes,
                mine.ResidentBytes / movie.ResidentBytes);
    std::printf("  QMovie CacheNone         %7.1f / %7.1f\n", movieNoCache.HeapBytes / mib,
                movieNoCache.ResidentBytes / mib);
    return 0;
}
