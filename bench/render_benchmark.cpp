// Frame rendering speed in megapixels a second: a large frame rendered plain (indices copied,
// with and without building a transparency mask) and dithered to the 216-colour cube. Peers in
// the same run: Qt expanding the same indices to 32-bit colour, and ImageMagick dithering the
// same picture to the same cube (its start-up and file handling measured apart and taken off).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>

#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"

namespace {

// A frame with smooth gradients and some noise, over a 256-colour table of mixed colours.
struct TBenchImage {
    TGIFImage image;
    TGIFSubImage* frame = nullptr;

    TBenchImage(int Width, int Height, bool Transparent) {
        TGIFColorMap& table = image.FileHeader().GlobalTable();
        for (int i = 0; i < 256; ++i)
            table.AddColor(RGBToColor(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                      static_cast<uint8_t>((i * 7) & 255)));
        auto owned = std::make_unique<TGIFSubImage>(&image);
        frame = owned.get();
        image.FrameList().AppendItem(std::move(owned));
        if (Transparent) {
            auto control = std::make_unique<TGIFGraphicControlExtension>(*frame);
            control->SetTransparencyOn(true);
            control->SetTransparentEntry(0);
            frame->FrameExtensions().AppendItem(std::move(control));
        }
        frame->SetFrameBounds(0, 0, Width, Height);
        uint32_t noise = 12345;
        uint8_t* pixels = frame->PixelData();
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                noise = noise * 1103515245u + 12345u;
                pixels[static_cast<int64_t>(y) * Width + x] =
                    static_cast<uint8_t>((x * 255 / Width + y * 64 / Height + (noise >> 28)) & 255);
            }
    }

    QImage AsQImage() const {
        const int width = frame->Width();
        QImage indexed(frame->PixelData(), width, frame->Height(), width, QImage::Format_Indexed8);
        QList<QRgb> colors;
        const uint8_t* entries = image.FileHeader().GlobalTable().EntryData();
        for (int i = 0; i < 256; ++i)
            colors.append(qRgb(entries[i * 3], entries[i * 3 + 1], entries[i * 3 + 2]));
        indexed.setColorTable(colors);
        return indexed.copy();
    }
};

void SetRate(benchmark::State& State, int Width, int Height) {
    State.counters["MPix/s"] = benchmark::Counter(static_cast<double>(Width) * Height / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void RenderFrame(benchmark::State& State, bool Dither, bool Transparent) {
    const int width = static_cast<int>(State.range(0));
    const int height = static_cast<int>(State.range(1));
    TBenchImage bench(width, height, Transparent);
    if (Dither)
        bench.image.SetDrawFlags(dfDither);
    for (auto _ : State) {
        bench.frame->DropFrameBitmap();
        bench.frame->DropFrameMask();
        benchmark::DoNotOptimize(bench.frame->GetFrameBitmap());
    }
    SetRate(State, width, height);
}

void BM_RenderPlain(benchmark::State& State) {
    RenderFrame(State, false, false);
}
void BM_RenderPlainWithMask(benchmark::State& State) {
    RenderFrame(State, false, true);
}
void BM_RenderDithered(benchmark::State& State) {
    RenderFrame(State, true, false);
}

// Peer for plain rendering: Qt turning the same indices into 32-bit colour.
void BM_QtIndexedToRgb32(benchmark::State& State) {
    const int width = static_cast<int>(State.range(0));
    const int height = static_cast<int>(State.range(1));
    const QImage indexed = TBenchImage(width, height, false).AsQImage();
    for (auto _ : State)
        benchmark::DoNotOptimize(indexed.convertToFormat(QImage::Format_RGB32));
    SetRate(State, width, height);
}

// Peer for dithered rendering: ImageMagick's Floyd-Steinberg to the same 216-colour cube, timed
// as (dither run) - (plain copy run) so that start-up, reading and writing are not counted.
void BM_ImageMagickDither216(benchmark::State& State) {
    const int width = static_cast<int>(State.range(0));
    const int height = static_cast<int>(State.range(1));
    const QString convert = QStandardPaths::findExecutable("convert");
    if (convert.isEmpty()) {
        State.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString input = dir.filePath("in.ppm");
    const QString palette = dir.filePath("cube.ppm");
    TBenchImage(width, height, false).AsQImage().convertToFormat(QImage::Format_RGB888).save(input);
    QImage cube(216, 1, QImage::Format_RGB888);
    for (int i = 0; i < 216; ++i)
        cube.setPixel(i, 0, qRgb(51 * (i / 36), 51 * (i / 6 % 6), 51 * (i % 6)));
    cube.save(palette);
    auto run = [&](const QStringList& Arguments) {
        QElapsedTimer timer;
        QProcess process;
        timer.start();
        process.start(convert, Arguments);
        process.waitForFinished(-1);
        return timer.nsecsElapsed() / 1e9;
    };
    for (auto _ : State) {
        const double plain = run({input, dir.filePath("copy.ppm")});
        const double dithered = run(
            {input, "-dither", "FloydSteinberg", "-remap", palette, dir.filePath("dithered.ppm")});
        State.SetIterationTime(std::max(1e-6, dithered - plain));
    }
    SetRate(State, width, height);
}

void Sizes(benchmark::internal::Benchmark* Benchmark) {
    Benchmark->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
}

// Rates from wall-clock time: making the pages of a new picture is part of rendering it.
void WallClockSizes(benchmark::internal::Benchmark* Benchmark) {
    Sizes(Benchmark);
    Benchmark->UseRealTime();
}

} // namespace

BENCHMARK(BM_RenderPlain)->Apply(WallClockSizes);
BENCHMARK(BM_RenderPlainWithMask)->Apply(WallClockSizes);
BENCHMARK(BM_RenderDithered)->Apply(WallClockSizes);
BENCHMARK(BM_QtIndexedToRgb32)->Apply(WallClockSizes);
BENCHMARK(BM_ImageMagickDither216)->Apply(Sizes)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
