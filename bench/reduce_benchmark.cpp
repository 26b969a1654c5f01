// Colour reduction of a 1920 x 1080 photo-like picture to 256 colours with the octree and
// Floyd-Steinberg: the time of ReduceColors and the PSNR of its result against the picture,
// beside ImageMagick's `convert IN.png -dither FloydSteinberg -colors 256 OUT.png` on the same
// picture (the whole process timed, its PSNR measured the same way). convert's time includes
// starting up, reading and writing PNG; the plain `convert IN.png OUT.png` run shows that part.
//
// The convert used is $PELO_CONVERT, else /usr/bin/convert, else convert on the PATH; without
// one, its benchmarks are skipped.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <sys/resource.h>

#include <QImage>
#include <benchmark/benchmark.h>

#include "gif/color/reduce_colors.h"

namespace {

constexpr int PictureWidth = 1920;
constexpr int PictureHeight = 1080;

// Smooth gradients and waves, a finer texture riding on them, and noise of +-8 per channel.
// std::mt19937's raw output is the same everywhere, so is the picture.
QImage PhotoLike() {
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB888);
    std::mt19937 random(12345);
    for (int y = 0; y < PictureHeight; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int x = 0; x < PictureWidth; ++x) {
            const double fx = static_cast<double>(x) / PictureWidth;
            const double fy = static_cast<double>(y) / PictureHeight;
            const double texture =
                18 * std::sin(x * 0.043 + 3 * std::sin(y * 0.011)) * std::cos(y * 0.057);
            const double channels[3] = {
                40 + 170 * fx + 30 * std::sin(fy * 7) + texture,
                60 + 120 * fy + 40 * std::cos(fx * 5 + fy * 3) + 0.6 * texture,
                200 - 150 * fx * fy + 25 * std::sin((fx + fy) * 11) - 0.5 * texture};
            for (int c = 0; c < 3; ++c) {
                const int noise = static_cast<int>(random() % 17) - 8;
                row[x * 3 + c] = static_cast<uint8_t>(
                    std::clamp(static_cast<int>(std::lround(channels[c])) + noise, 0, 255));
            }
        }
    }
    return image;
}

const QImage& Picture() {
    static const QImage picture = PhotoLike();
    return picture;
}

double Psnr(const QImage& Original, const QImage& Reduced) {
    const QImage a = Original.convertToFormat(QImage::Format_RGB888);
    const QImage b = Reduced.convertToFormat(QImage::Format_RGB888);
    if (a.size() != b.size())
        return 0;
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uint8_t* p = a.constScanLine(y);
        const uint8_t* q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 3; ++i) {
            const int d = p[i] - q[i];
            squares += d * d;
        }
    }
    const double mse = squares / (3.0 * a.width() * a.height());
    // 99 dB stands for identical pictures.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::string ConvertProgram() {
    if (const char* program = std::getenv("PELO_CONVERT"))
        return program;
    if (std::filesystem::exists("/usr/bin/convert"))
        return "/usr/bin/convert";
    return std::system("command -v convert >/dev/null 2>&1") == 0 ? "convert" : "";
}

std::filesystem::path WorkFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / "pelo_reduce_benchmark";
        std::filesystem::create_directories(path);
        Picture().save(QString::fromStdString((path / "in.png").string()));
        return path;
    }();
    return folder;
}

struct TSummary {
    double Seconds = 0;    // wall-clock time per run
    double CpuSeconds = 0; // processor time per run (user and system)
    double Psnr = 0;
};
TSummary OursSummary;
TSummary ConvertSummary;
TSummary ConvertCopySummary;

void BM_ReduceOctreeFloydSteinberg(benchmark::State& State) {
    TBitmap source;
    source.SetImage(Picture().convertToFormat(QImage::Format_BGR888), pf24bit, nullptr);
    std::unique_ptr<TBitmap> reduced;
    for (auto _ : State) {
        reduced = ReduceColors(source, redOctree, ditherFloydSteinberg, nullptr, 8);
        benchmark::DoNotOptimize(reduced.get());
    }
    const double psnr = Psnr(Picture(), reduced->Image());
    State.counters["PSNR_dB"] = psnr;
    State.counters["colours"] = reduced->Image().colorCount();
    OursSummary.Psnr = psnr;
}

// Processor time used so far by the finished child processes.
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs convert with Arguments between the input and the output picture; whole-process time.
void RunConvert(benchmark::State& State, const std::string& Arguments, const char* OutName,
                TSummary& Summary) {
    const std::string program = ConvertProgram();
    if (program.empty()) {
        State.SkipWithError("no convert found");
        return;
    }
    const auto folder = WorkFolder();
    const std::string output = (folder / OutName).string();
    const std::string command =
        program + " " + (folder / "in.png").string() + " " + Arguments + " " + output;
    const double cpuBefore = ChildrenCpuSeconds();
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            State.SkipWithError("convert failed");
            return;
        }
        State.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double cpuSeconds =
        (ChildrenCpuSeconds() - cpuBefore) / static_cast<double>(State.iterations());
    const double psnr = Psnr(Picture(), QImage(QString::fromStdString(output)));
    State.counters["PSNR_dB"] = psnr;
    State.counters["process_cpu_ms"] = cpuSeconds * 1000;
    Summary.CpuSeconds = cpuSeconds;
    Summary.Psnr = psnr;
}

void BM_ConvertFloydSteinberg256(benchmark::State& State) {
    RunConvert(State, "-dither FloydSteinberg -colors 256", "convert_fs256.png", ConvertSummary);
}

void BM_ConvertCopyOnly(benchmark::State& State) {
    RunConvert(State, "", "convert_copy.png", ConvertCopySummary);
}

BENCHMARK(BM_ReduceOctreeFloydSteinberg)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ConvertFloydSteinberg256)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ConvertCopyOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Keeps the mean time per iteration of each run for the closing comparison.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& run : Runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double seconds = run.GetAdjustedRealTime() / unit;
            const std::string name = run.benchmark_name();
            if (name.find("ReduceOctree") != std::string::npos) {
                OursSummary.Seconds = seconds;
                OursSummary.CpuSeconds = run.GetAdjustedCPUTime() / unit;
            } else if (name.find("ConvertFloyd") != std::string::npos)
                ConvertSummary.Seconds = seconds;
            else if (name.find("ConvertCopy") != std::string::npos)
                ConvertCopySummary.Seconds = seconds;
        }
        ConsoleReporter::ReportRuns(Runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n1920 x 1080 photo-like picture to 256 colours, Floyd-Steinberg\n");
    std::printf("  %-32s %10s %10s %10s\n", "", "wall ms", "CPU ms", "PSNR dB");
    std::printf("  %-32s %10.1f %10.1f %10.2f\n", "ReduceColors (octree)",
                OursSummary.Seconds * 1000, OursSummary.CpuSeconds * 1000, OursSummary.Psnr);
    if (ConvertSummary.Seconds > 0) {
        std::printf("  %-32s %10.1f %10.1f %10.2f\n", "convert -colors 256 (process)",
                    ConvertSummary.Seconds * 1000, ConvertSummary.CpuSeconds * 1000,
                    ConvertSummary.Psnr);
        std::printf("  %-32s %10.1f %10.1f\n", "convert PNG to PNG (process)",
                    ConvertCopySummary.Seconds * 1000, ConvertCopySummary.CpuSeconds * 1000);
        std::printf("  convert / ours: %.1f x wall, %.1f x CPU; PSNR ours - convert: %+.2f dB\n",
                    ConvertSummary.Seconds / OursSummary.Seconds,
                    ConvertSummary.CpuSeconds / OursSummary.CpuSeconds,
                    OursSummary.Psnr - ConvertSummary.Psnr);
    }
    return 0;
}
