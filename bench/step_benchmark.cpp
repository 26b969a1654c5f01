// Frame stepping: the time of one step (first, prior, next, last, or a jump) to the exact picture
// playback shows at that frame, on 500 frames of 640x480 with the disposal codes 0 to 3 in turn,
// and the memory held meanwhile beside Qt's QMovie caching every frame of the same file.
//
// Every step is timed on its own; the figure that counts is the slowest step, not the mean. The
// steps run once the seeker's kept states are made (as a window makes them while idle after
// loading); the first step to the last frame before any state is kept is reported apart.
//
// Memory is measured as bench/playback_benchmark.cpp measures it: in fresh child processes of
// this program (--memory=ours, --memory=qmovie), heap bytes in use (mallinfo2) and the resident
// set (/proc/self/statm), each as the difference to the moment before the file is loaded; the
// file's own bytes are excluded for both. Ours: the image, every frame rendered, and the seeker
// with all its kept states after a walk over every frame in both directions. QMovie: every frame
// shown once with CacheAll.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QMovie>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/memory_probe.h"
#include "gif/frame_seeker.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace {

constexpr int FrameCount = 500;
constexpr TGIFDrawFlags ViewerFlags =
    dfThreaded | dfAnimate | dfTransparent | dfLoop | dfLoopForever | dfClearOnLoop;
constexpr TColor BackColor = 0xFFFFFF;

const TBenchPicture& Picture() {
    static const TBenchPicture picture =
        MakeMixedDisposalAnimationPicture("mixed_640x480x500", 640, 480, FrameCount, 7);
    return picture;
}

const QByteArray& PictureBytes() {
    static const QByteArray bytes(reinterpret_cast<const char*>(Picture().File.data()),
                                  static_cast<qsizetype>(Picture().File.size()));
    return bytes;
}

void LoadPicture(TGIFImage& Image) {
    TConstMemoryStream stream(Picture().File);
    Image.LoadFromStream(stream);
    if (Image.FrameList().ItemCount() != FrameCount)
        throw std::runtime_error("the animation did not load whole");
    Image.SetDrawFlags(ViewerFlags);
    Image.SetFillColor(BackColor);
}

double MsSince(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
        .count();
}

// CPU time of this thread: a step's own work, whatever else the machine runs.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Targets of a step sequence, as the frame menu computes them from the frame shown.
enum TStepKind { skNext, skPrior, skFirstLast, skRandom };

int NextTarget(TStepKind Kind, int Current, std::mt19937& Random) {
    switch (Kind) {
    case skNext:
        return Current < FrameCount - 1 ? Current + 1 : 0;
    case skPrior:
        return Current > 0 ? Current - 1 : FrameCount - 1;
    case skFirstLast:
        return Current == 0 ? FrameCount - 1 : 0;
    case skRandom:
        return std::uniform_int_distribution<int>(0, FrameCount - 1)(Random);
    }
    return 0;
}

// The loaded image and a seeker with every state kept, shared by the step benchmarks.
struct TPrepared {
    TGIFImage Image;
    std::unique_ptr<TGIFFrameSeeker> Seeker;
    double ColdLastMs = 0; // the first step to the last frame, nothing kept yet
    double PrepareMs = 0;  // making every kept state afterwards

    TPrepared() {
        LoadPicture(Image);
        Seeker = std::make_unique<TGIFFrameSeeker>(Image, ViewerFlags, BackColor);
        auto start = std::chrono::steady_clock::now();
        Seeker->Composite(FrameCount - 1);
        ColdLastMs = MsSince(start);
        start = std::chrono::steady_clock::now();
        while (!Seeker->Prepare(20)) {
        }
        PrepareMs = MsSince(start);
        // Every frame rendered once, as after the first pass of playback.
        for (int i = 0; i < FrameCount; ++i)
            Seeker->Composite(i);
    }
};

TPrepared& Prepared() {
    static TPrepared prepared;
    return prepared;
}

void Steps(benchmark::State& State, TStepKind Kind) {
    TGIFFrameSeeker& seeker = *Prepared().Seeker;
    std::mt19937 random(11);
    int current = std::max(seeker.CurrentIndex(), 0);
    double worst = 0;
    double worstCpu = 0;
    for (auto _ : State) {
        const int target = NextTarget(Kind, current, random);
        const double cpuStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const TBitmap* shown = seeker.Composite(target);
        const double ms = MsSince(start);
        benchmark::DoNotOptimize(shown);
        worst = std::max(worst, ms);
        worstCpu = std::max(worstCpu, ThreadCpuMs() - cpuStart);
        State.SetIterationTime(ms / 1000.0);
        current = target;
    }
    State.counters["max_ms"] = worst;
    State.counters["max_cpu_ms"] = worstCpu;
    State.counters["interval"] = seeker.KeyframeInterval();
}

void BM_StepNext(benchmark::State& State) {
    Steps(State, skNext);
}
void BM_StepPrior(benchmark::State& State) {
    Steps(State, skPrior);
}
void BM_StepFirstLast(benchmark::State& State) {
    Steps(State, skFirstLast);
}
void BM_StepRandom(benchmark::State& State) {
    Steps(State, skRandom);
}
// A fixed number of steps each, so that a walk backward covers every frame more than once.
BENCHMARK(BM_StepNext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_StepPrior)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_StepFirstLast)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_StepRandom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

// The slowest step of every benchmark, by name.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& run : Runs) {
            const auto found = run.counters.find("max_ms");
            if (found != run.counters.end())
                worstMs[run.run_name.function_name] = found->second.value;
            const auto cpu = run.counters.find("max_cpu_ms");
            if (cpu != run.counters.end())
                worstCpuMs[run.run_name.function_name] = cpu->second.value;
        }
        ConsoleReporter::ReportRuns(Runs);
    }
    std::map<std::string, double> worstMs;
    std::map<std::string, double> worstCpuMs;
};

int MeasureMemory(const std::string& Mode) {
    const QByteArray& bytes = PictureBytes(); // the file, outside the measurement
    const double heapBefore = HeapInUse();
    const double residentBefore = Resident();
    TMemory held;
    if (Mode == "ours") {
        TGIFImage image;
        LoadPicture(image);
        TGIFFrameSeeker seeker(image, ViewerFlags, BackColor);
        for (int i = FrameCount - 1; i >= 0; --i)
            seeker.Composite(i);
        for (int i = 0; i < FrameCount; ++i)
            seeker.Composite(i);
        held = {HeapInUse() - heapBefore, Resident() - residentBefore};
        std::fprintf(stderr, "seeker holds %.1f MiB\n",
                     static_cast<double>(seeker.HeldBytes()) / (1024.0 * 1024.0));
    } else {
        QBuffer buffer(const_cast<QByteArray*>(&bytes));
        buffer.open(QIODevice::ReadOnly);
        QMovie movie(&buffer, "gif");
        movie.setCacheMode(QMovie::CacheAll);
        QImage frame;
        for (int i = 0; i < FrameCount; ++i) {
            if (!movie.jumpToNextFrame())
                throw std::runtime_error("QMovie did not go on to the next frame");
            frame = movie.currentImage();
        }
        held = {HeapInUse() - heapBefore, Resident() - residentBefore};
    }
    std::printf("%.0f %.0f\n", held.HeapBytes, held.ResidentBytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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

    std::printf("\nSteps on %d frames of 640x480, disposal codes 0 to 3 in turn:\n", FrameCount);
    double worst = 0;
    for (const auto& [name, ms] : reporter.worstMs) {
        std::printf("  %-22s slowest step %7.2f ms (its CPU time at most %.2f ms)\n", name.c_str(),
                    ms, reporter.worstCpuMs[name]);
        worst = std::max(worst, ms);
    }
    std::printf("  slowest step overall      %7.2f ms (limit 50 ms)\n", worst);
    std::printf("  first step to the last frame, nothing kept yet: %.1f ms\n",
                Prepared().ColdLastMs);
    std::printf("  making every kept state afterwards (in idle slices): %.1f ms\n",
                Prepared().PrepareMs);

    const TMemory mine = MemoryOfChild("ours");
    const TMemory movie = MemoryOfChild("qmovie");
    const double mib = 1024.0 * 1024.0;
    std::printf("\nMemory held after every frame was shown (heap / resident, MiB):\n");
    std::printf("  ours (image + seeker)    %7.1f / %7.1f\n", mine.HeapBytes / mib,
                mine.ResidentBytes / mib);
    std::printf("  QMovie CacheAll          %7.1f / %7.1f   ours/QMovie %.2f / %.2f (limit 0.50)\n",
                movie.HeapBytes / mib, movie.ResidentBytes / mib, mine.HeapBytes / movie.HeapBytes,
                mine.ResidentBytes / movie.ResidentBytes);
    return 0;
}
