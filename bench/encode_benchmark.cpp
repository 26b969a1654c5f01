// Encoding speed and output size of TLZWEncoder and TRLEEncoder beside giflib's EGifPutLine on
// the same pixels in the same run. After the benchmarks it prints, per picture, the speed and
// size ratios to giflib and their geometric means.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include "gif/codec/frame_encoding.h"
#include "platform/stream.h"
#include "tests/support/giflib_io.h"

namespace {

// Every frame has the picture's size and holds Width * Height indices.
struct TPicture {
    std::string Name;
    int Width = 0;
    int Height = 0;
    bool Interlaced = false;
    std::vector<std::vector<uint8_t>> Frames; // 256-colour indices, top to bottom
};

// Photo-like: smooth waves and gradients over the frame plus a little noise, in 256 colours,
// much like a photograph reduced to a palette. Phase moves the waves from frame to frame.
std::vector<uint8_t> PhotoLike(int Width, int Height, uint32_t Seed, double Phase) {
    // The generator is seeded per call, so the same seed and phase always give the same frame.
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<uint8_t> pixels(static_cast<size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const double fx = static_cast<double>(x) / Width;
            const double fy = static_cast<double>(y) / Height;
            // The value spans about -3 to 274 before std::clamp limits it to 0..255.
            const double value = 128 + 70 * std::sin(6.0 * fx + 3.0 * fy + Phase) +
                                 40 * std::cos(11.0 * fy - 4.0 * fx - 0.5 * Phase) + 30 * fx -
                                 15 * fy + noise(random);
            pixels[static_cast<size_t>(y) * Width + x] =
                static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
        }
    }
    return pixels;
}

// Built once, on the first call. The animation uses seeds 100..199 and phases 0, 0.06, ... 5.94.
const std::vector<TPicture>& Pictures() {
    static const std::vector<TPicture> pictures = [] {
        std::vector<TPicture> list;
        list.push_back({"photo 1920x1080", 1920, 1080, false, {PhotoLike(1920, 1080, 1, 0)}});
        list.push_back({"photo 4000x3000", 4000, 3000, false, {PhotoLike(4000, 3000, 2, 0)}});
        list.push_back({"interlaced 1920x1080", 1920, 1080, true, {PhotoLike(1920, 1080, 3, 0.7)}});
        TPicture animation{"animation 100x640x480", 640, 480, false, {}};
        for (int i = 0; i < 100; ++i)
            animation.Frames.push_back(PhotoLike(640, 480, 100 + i, 0.06 * i));
        list.push_back(std::move(animation));
        return list;
    }();
    return pictures;
}

// Pixels over all frames, in int64_t. For example, 640 * 480 * 100 = 30,720,000.
int64_t PixelCount(const TPicture& Picture) {
    return static_cast<int64_t>(Picture.Width) * Picture.Height *
           static_cast<int64_t>(Picture.Frames.size());
}

void SetCounters(benchmark::State& State, const TPicture& Picture, int64_t OutputBytes) {
    State.counters["MPix/s"] = benchmark::Counter(static_cast<double>(PixelCount(Picture)) *
                                                      static_cast<double>(State.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
    // The size of the last iteration's output, reported as a plain value rather than a rate.
    State.counters["bytes"] = static_cast<double>(OutputBytes);
}

void EncodeWithPelo(benchmark::State& State, const TPicture& Picture, TGIFCompression Kind) {
    TMemoryStream stream;
    int64_t bytes = 0;
    for (auto _ : State) {
        // Clearing the stream on each pass makes bytes the output of one pass over all frames,
        // which are concatenated in one stream.
        stream.Clear();
        for (const auto& frame : Picture.Frames)
            EncodeFramePixels(stream, Kind, 8, 256, frame.data(), Picture.Interlaced,
                              Picture.Height, Picture.Width);
        bytes = stream.Size();
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
    SetCounters(State, Picture, bytes);
}

// A whole GIF through giflib's line interface; the bytes counted are the image data alone
// (from the minimum code size to the block terminator), as for our encoders.
void EncodeWithGiflib(benchmark::State& State, const TPicture& Picture) {
    // The row order is computed once, outside the timed loop.
    const std::vector<int> rows = FileRowOrder(Picture.Height, Picture.Interlaced);
    std::vector<uint8_t> file;
    int64_t imageDataBytes = 0;
    // One palette is made before timing starts and freed after the loop, so it is not timed.
    ColorMapObject* colors = GifMakeMapObject(256, nullptr);
    for (auto _ : State) {
        file.clear();
        imageDataBytes = 0;
        int error = 0;
        GifFileType* gif = EGifOpen(&file, giflib_io::AppendToBytes, &error);
        // Once a call fails, ok stays false and the && skips every later giflib call in this
        // iteration.
        bool ok =
            gif && EGifPutScreenDesc(gif, Picture.Width, Picture.Height, 8, 0, colors) == GIF_OK;
        for (const auto& frame : Picture.Frames) {
            // The image descriptor is 10 bytes, the separator plus 9. This holds only while no
            // local table is written, which is why the descriptor below passes nullptr.
            const size_t start = file.size() + 10; // after the image descriptor
            ok = ok && EGifPutImageDesc(gif, 0, 0, Picture.Width, Picture.Height,
                                        Picture.Interlaced, nullptr) == GIF_OK;
            for (int y : rows) {
                // EGifPutLine takes a non-const pointer, so the row is passed through const_cast.
                auto* row = const_cast<GifPixelType*>(frame.data() +
                                                      static_cast<size_t>(y) * Picture.Width);
                ok = ok && EGifPutLine(gif, row, Picture.Width) == GIF_OK;
            }
            imageDataBytes += static_cast<int64_t>(file.size() - start);
        }
        // The writer is closed whenever it was opened, even after a failure, so it is released
        // each iteration.
        if (gif && EGifCloseFile(gif, &error) != GIF_OK)
            ok = false;
        if (!ok) {
            State.SkipWithError("giflib failed");
            break;
        }
        benchmark::DoNotOptimize(file.data());
    }
    GifFreeMapObject(colors);
    SetCounters(State, Picture, imageDataBytes);
}

// The summary looks up these exact strings. "giflib" selects EncodeWithGiflib, and "LZW" and "RLE"
// select the compression passed to EncodeWithPelo.
const char* const kEncoders[] = {"LZW", "RLE", "giflib"};

// Keeps every run's speed (the best of the repetitions) and size while the console shows them,
// for the summary.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    struct TResult {
        double MPixPerSecond = 0;
        double Bytes = 0;
    };
    // Filled from names "encoder/picture". A picture name contains no slash, so it always follows
    // the first one.
    std::map<std::string, std::map<std::string, TResult>> Results; // picture -> encoder -> result

    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& run : Runs) {
            // Errored and aggregate runs are ignored, so failures and means never enter the
            // summary.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const size_t slash = name.find('/');
            // With --benchmark_repetitions the fastest repetition counts: on a shared machine
            // the slower ones measure the other load.
            TResult& result = Results[name.substr(slash + 1)][name.substr(0, slash)];
            // The speed keeps the maximum over repetitions. The size is the same on every
            // repetition, so it is just overwritten.
            result.MPixPerSecond = std::max(result.MPixPerSecond, run.counters.at("MPix/s").value);
            result.Bytes = run.counters.at("bytes").value;
        }
        ConsoleReporter::ReportRuns(Runs);
    }

    void PrintSummary() const {
        std::printf("\n%-24s %9s %9s %9s %12s %12s %12s %7s %7s %7s %7s\n", "picture", "LZW MP/s",
                    "RLE MP/s", "gif MP/s", "LZW bytes", "RLE bytes", "gif bytes", "LZW spd",
                    "LZW sz", "RLE spd", "RLE sz");
        double logs[4] = {};
        int n = 0;
        for (const TPicture& picture : Pictures()) {
            const auto found = Results.find(picture.Name);
            // Only pictures with results from all three encoders are printed and averaged.
            if (found == Results.end() || found->second.size() != 3)
                continue;
            const auto& r = found->second;
            const TResult& lzw = r.at("LZW");
            const TResult& rle = r.at("RLE");
            const TResult& peer = r.at("giflib");
            // A spd above 1 means faster than giflib. A sz below 1 means smaller output than
            // giflib's image data.
            const double ratios[4] = {
                lzw.MPixPerSecond / peer.MPixPerSecond, lzw.Bytes / peer.Bytes,
                rle.MPixPerSecond / peer.MPixPerSecond, rle.Bytes / peer.Bytes};
            std::printf("%-24s %9.1f %9.1f %9.1f %12.0f %12.0f %12.0f %7.2f %7.3f %7.2f %7.3f\n",
                        picture.Name.c_str(), lzw.MPixPerSecond, rle.MPixPerSecond,
                        peer.MPixPerSecond, lzw.Bytes, rle.Bytes, peer.Bytes, ratios[0], ratios[1],
                        ratios[2], ratios[3]);
            for (int i = 0; i < 4; ++i)
                logs[i] += std::log(ratios[i]);
            ++n;
        }
        // When no picture is complete, only the header line is printed.
        if (n == 0)
            return;
        std::printf("%-24s %9s %9s %9s %12s %12s %12s %7.2f %7.3f %7.2f %7.3f\n", "geometric mean",
                    "", "", "", "", "", "", std::exp(logs[0] / n), std::exp(logs[1] / n),
                    std::exp(logs[2] / n), std::exp(logs[3] / n));
        std::printf("(spd = speed / giflib's, sz = output bytes / giflib's)\n");
    }
};

} // namespace

int main(int argc, char** argv) {
    for (const TPicture& picture : Pictures()) {
        for (const char* encoder : kEncoders) {
            const std::string name = std::string(encoder) + "/" + picture.Name;
            const std::string which = encoder;
            // The lambda holds picture by reference, which is safe because it is in the static
            // list, and the encoder name by value.
            benchmark::RegisterBenchmark(name.c_str(), [&picture, which](benchmark::State& s) {
                if (which == "giflib")
                    EncodeWithGiflib(s, picture);
                else
                    EncodeWithPelo(s, picture,
                                   which == "LZW" ? TGIFCompression::LZW : TGIFCompression::RLE);
            })->Unit(benchmark::kMillisecond);
        }
    }
    // Registration happens before Initialize, so --benchmark_filter and the other flags apply to
    // every benchmark.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed only after all benchmarks have run, from what ReportRuns collected.
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
