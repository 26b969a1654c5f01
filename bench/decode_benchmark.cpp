// Whole-frame decoding speed: our LZW decoder over every frame's image data, beside giflib's
// DGifSlurp over the same files. Both pay for a fresh pixel buffer per frame. Rates are
// megapixels per CPU second; the summary takes each side's best repetition and prints the ratio
// per picture and the geometric mean of the ratios.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "gif/codec/lzw_decoder.h"
#include "gif/gif_image.h"
#include "platform/stream.h"
#include "tests/support/giflib_io.h"

namespace {

// The counter name that every benchmark sets and that TRatioReporter looks up. Both places must
// use this same string.
constexpr const char* kRate = "MPix";

// Decodes one frame the way the load pipeline does: a fresh buffer, filled, then decoded.
std::unique_ptr<uint8_t[]> DecodeFrame(const TBenchPicture& Picture, const TFrameData& Frame) {
    // The buffer is allocated and zeroed inside the timed path, so each decode pays for fresh
    // memory.
    const size_t count = static_cast<size_t>(Frame.Width) * Frame.Height;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[count]);
    std::memset(pixels.get(), 0, count);
    TConstMemoryStream stream(Picture.File.data(), static_cast<int64_t>(Picture.File.size()));
    // Offset points at the frame's LZW minimum code size byte, as found by LocateFrames.
    stream.SetPosition(static_cast<int64_t>(Frame.Offset));
    DecodeLZWPixels(stream, pixels.get(), Frame.Width, Frame.Height, Frame.Interlaced, {});
    return pixels;
}

// Each iteration builds a new TGIFImage and loads the whole file, so allocation and parsing are
// timed along with decoding.
void BM_Load(benchmark::State& State, const TBenchPicture* Picture) {
    int warnings = 0;
    for (auto _ : State) {
        TGIFImage image;
        image.OnModelWarning = [&warnings](TObject*, TGIFReportLevel, const std::string&) {
            ++warnings;
        };
        TConstMemoryStream stream(Picture->File.data(), static_cast<int64_t>(Picture->File.size()));
        image.LoadFromStream(stream);
        // Reading frame 0's pixels keeps the load from being optimised away.
        benchmark::DoNotOptimize(image.FrameList().Frame(0).PixelData());
    }
    // A run that raised any warning is marked as an error, and TRatioReporter then leaves it out
    // of the summary.
    if (warnings != 0)
        State.SkipWithError("the reader reported warnings on a well-formed picture");
    // Megapixels per iteration times iterations; kIsRate has the library divide this by the run's
    // time. Example: 1920x1080 is 2.0736 MPix, so 100 iterations in one second give 207.36 MPix/s.
    State.counters[kRate] = benchmark::Counter(static_cast<double>(Picture->PixelCount) * 1e-6 *
                                                   static_cast<double>(State.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State& State, const TBenchPicture* Picture) {
    // The frames are located before the timed loop, so scanning the file is not measured.
    const std::vector<TFrameData> frames = LocateFrames(Picture->File);
    for (auto _ : State) {
        for (const TFrameData& frame : frames) {
            auto pixels = DecodeFrame(*Picture, frame);
            benchmark::DoNotOptimize(pixels.get());
        }
    }
    State.counters[kRate] = benchmark::Counter(static_cast<double>(Picture->PixelCount) * 1e-6 *
                                                   static_cast<double>(State.iterations()),
                                               benchmark::Counter::kIsRate);
}

// Each iteration reads the whole file through giflib into SavedImages, which is the peer of
// BM_Load and BM_Decode.
void BM_Giflib(benchmark::State& State, const TBenchPicture* Picture) {
    for (auto _ : State) {
        giflib_io::MemoryReader file(Picture->File);
        if (!file.Slurp()) {
            State.SkipWithError("giflib could not read the picture");
            // The library requires leaving the loop after SkipWithError.
            break;
        }
        benchmark::DoNotOptimize(file.Gif()->SavedImages);
    }
    State.counters[kRate] = benchmark::Counter(static_cast<double>(Picture->PixelCount) * 1e-6 *
                                                   static_cast<double>(State.iterations()),
                                               benchmark::Counter::kIsRate);
}

// A timing of a decoder that decodes wrongly means nothing: compare every frame first.
bool SameAsGiflib(const TBenchPicture& Picture) {
    giflib_io::MemoryReader file(Picture.File);
    const std::vector<TFrameData> frames = LocateFrames(Picture.File);
    // Fails when giflib cannot read the file or finds a different number of images than
    // LocateFrames.
    if (!file.Slurp() || file.Gif()->ImageCount != static_cast<int>(frames.size()))
        return false;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto ours = DecodeFrame(Picture, frames[i]);
        const size_t count = static_cast<size_t>(frames[i].Width) * frames[i].Height;
        // Compares Width * Height bytes of each frame with giflib's raster of the same index.
        if (std::memcmp(ours.get(), file.Gif()->SavedImages[i].RasterBits, count) != 0)
            return false;
    }
    return true;
}

// Passes everything to the console and keeps each run's rate for the summary.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Passes the runs to the console first, then records the rate of each plain iteration run that
    // has no error and carries the counter. Aggregate rows are skipped. Repetitions share a
    // function name, so they collect in one vector.
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs) {
            const auto rate = run.counters.find(kRate);
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                rate != run.counters.end())
                rates_[run.run_name.function_name].push_back(rate->second.value);
        }
    }

    // The best rate of all repetitions of a benchmark (other work on the machine only ever slows
    // a run down); 0 when it did not run.
    double BestRate(const std::string& Name) const {
        const auto found = rates_.find(Name);
        if (found == rates_.end() || found->second.empty())
            return 0;
        return *std::max_element(found->second.begin(), found->second.end());
    }

private:
    // Benchmark name, as registered (for example "Decode/photo_1920x1080"), mapped to the rate of
    // each of its repetitions.
    std::map<std::string, std::vector<double>> rates_;
};

} // namespace

int main(int argc, char** argv) {
    // Unless told otherwise: several repetitions, ours and giflib's interleaved, so that both
    // meet the same conditions on a shared machine.
    std::vector<char*> arguments(argv, argv + argc);
    // These are mutable char arrays because argv holds char*. They live until main returns, which
    // covers the library's use of them.
    char repetitions[] = "--benchmark_repetitions=5";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char noAggregates[] = "--benchmark_report_aggregates_only=false";
    // Checks every argument after the program name for the 23-character prefix
    // "--benchmark_repetitions". If any is found, none of the three defaults is added.
    const bool tuned = std::any_of(arguments.begin() + 1, arguments.end(), [](const char* Arg) {
        return std::strncmp(Arg, "--benchmark_repetitions", 23) == 0;
    });
    if (!tuned)
        arguments.insert(arguments.end(), {repetitions, interleave, noAggregates});
    argc = static_cast<int>(arguments.size());
    // argc leaves out this null entry, which keeps the array terminated as argv is.
    arguments.push_back(nullptr);
    argv = arguments.data();
    // Initialize removes the flags it recognises and lowers argc. Anything left over is unknown
    // and ends the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const std::vector<TBenchPicture>& pictures = StandardBenchPictures();
    for (const TBenchPicture& picture : pictures) {
        // Pictures are checked before anything is registered: one mismatch ends the program with
        // status 1 and no timings.
        if (!SameAsGiflib(picture)) {
            std::fprintf(stderr, "%s: our pixels differ from giflib's\n", picture.Name.c_str());
            return 1;
        }
        // The benchmarks keep &picture, which points into the static set and so stays valid
        // through every run.
        benchmark::RegisterBenchmark(("Load/" + picture.Name).c_str(), BM_Load, &picture)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decode/" + picture.Name).c_str(), BM_Decode, &picture)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Giflib/" + picture.Name).c_str(), BM_Giflib, &picture)
            ->Unit(benchmark::kMillisecond);
    }

    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nBest of the repetitions (MPix/s):\n%-24s %9s %9s %9s %9s %11s %11s\n", "picture",
                "bits/pix", "load", "decode", "giflib", "load ratio", "decode ratio");
    double loadLogSum = 0;
    double decodeLogSum = 0;
    int compared = 0;
    for (const TBenchPicture& picture : pictures) {
        const double load = reporter.BestRate("Load/" + picture.Name);
        const double decode = reporter.BestRate("Decode/" + picture.Name);
        const double giflib = reporter.BestRate("Giflib/" + picture.Name);
        // Pictures with a side that did not run or errored, for example because of
        // --benchmark_filter, are left out of the table and the mean.
        if (load <= 0 || decode <= 0 || giflib <= 0)
            continue;
        // Example: 2,592,000 bytes for 2,073,600 pixels is 8 * 2,592,000 / 2,073,600 = 10.00 bits
        // per pixel.
        const double bitsPerPixel = 8.0 * static_cast<double>(picture.File.size()) /
                                    static_cast<double>(picture.PixelCount);
        std::printf("%-24s %9.2f %9.1f %9.1f %9.1f %10.2fx %10.2fx\n", picture.Name.c_str(),
                    bitsPerPixel, load, decode, giflib, load / giflib, decode / giflib);
        // The mean of the log ratios, raised back with exp, gives the geometric mean. Ratios of 2
        // and 0.5 average to 1.00x.
        loadLogSum += std::log(load / giflib);
        decodeLogSum += std::log(decode / giflib);
        ++compared;
    }
    if (compared > 0)
        std::printf("%-24s %9s %9s %9s %9s %10.2fx %10.2fx\n", "geometric mean", "", "", "", "",
                    std::exp(loadLogSum / compared), std::exp(decodeLogSum / compared));
    benchmark::Shutdown();
    return 0;
}
