// Empty, truncated and garbage files of every kind fail with the invalid-graphic error, in
// bounded time; sizes beyond the limits are refused before their pixels are allocated.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

#include <QTemporaryDir>

#include "picture_files.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/stream.h"
#include "tests/support/process_status.h"

namespace {

TBytes Garbage(size_t Size) {
    std::mt19937 random(7);
    TBytes bytes(Size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

TBytes Head(TBytes Bytes, size_t Size) {
    Bytes.resize(std::min(Size, Bytes.size()));
    return Bytes;
}

TBytes BitmapFile() {
    TBitmap bitmap(40, 30, pf24bit);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return stream.Bytes();
}

struct TBadCase {
    const char* Name;
    const char* Extension;
    std::function<TBytes()> Make;
};

std::vector<TBadCase> BadCases() {
    std::vector<TBadCase> cases;
    const std::vector<std::pair<const char*, std::function<TBytes()>>> kinds = {
        {"jpg", [] { return MakeJpeg(64, 48, false); }},
        {"bmp", BitmapFile},
        {"ico", MakeIcon},
        {"emf", MakeEnhancedMetafile},
        {"wmf", [] { return MakeMetafile(true); }},
    };
    for (const auto& [extension, make] : kinds) {
        cases.push_back({"Empty", extension, [] { return TBytes{}; }});
        // Cut inside the header, and after the header within the picture's data.
        cases.push_back({"TruncatedHeader", extension, [make] { return Head(make(), 12); }});
        cases.push_back(
            {"TruncatedData", extension, [make] { return Head(make(), make().size() * 2 / 3); }});
        cases.push_back({"Garbage", extension, [] { return Garbage(4096); }});
    }
    return cases;
}

class BadInputTest : public testing::TestWithParam<TBadCase> {};

TEST_P(BadInputTest, FailsWithTheInvalidGraphicError) {
    const TBadCase& c = GetParam();
    QTemporaryDir folder;
    const std::string path = folder.filePath(QString("bad.") + c.Extension).toStdString();
    WriteFile(path, c.Make());
    TPicture picture;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(picture.LoadFromFile(path), EInvalidGraphic);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(picture.Graphic(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadInputTest, testing::ValuesIn(BadCases()), [](const auto& info) {
    return std::string(info.param.Extension) + "_" + info.param.Name;
});

TEST(JpegLimitTest, HugeDeclaredSizeIsRefusedBeforeDecoding) {
    TMemoryStream stream(MakeJpegHeaderOnly(65000, 65000));
    TJPEGImage jpeg;
    try {
        jpeg.LoadFromStream(stream);
        FAIL() << "loaded";
    } catch (const EInvalidGraphic& error) {
        EXPECT_STREQ(error.what(), "JPEG image exceeds the pixel limit");
    }
    EXPECT_TRUE(jpeg.Empty());
}

TEST(JpegLimitTest, LimitIsAdjustable) {
    const int64_t saved = JPEGPixelLimit;
    JPEGPixelLimit = 64 * 48 - 1;
    TMemoryStream stream(MakeJpeg(64, 48, false));
    TJPEGImage jpeg;
    EXPECT_THROW(jpeg.LoadFromStream(stream), EInvalidGraphic);
    JPEGPixelLimit = 64 * 48;
    stream.SetPosition(0);
    EXPECT_NO_THROW(jpeg.LoadFromStream(stream));
    JPEGPixelLimit = saved;
}

namespace {

// What a JPEG load ended with, and how far the resident memory grew meanwhile.
struct TJpegLoad {
    std::string Error;
    int Width = 0, Height = 0;             // of the picture
    int BitmapWidth = 0, BitmapHeight = 0; // of the decoded pixels
    int64_t Growth = 0;
};

TJpegLoad LoadJpeg(const TBytes& Bytes) {
    TJpegLoad load;
    TMemoryStream stream(Bytes);
    TJPEGImage jpeg;
    std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM starts again from VmRSS
    const int64_t resident = StatusBytes("VmRSS");
    try {
        jpeg.LoadFromStream(stream);
    } catch (const EInvalidGraphic& error) {
        load.Error = error.what();
    }
    load.Growth = StatusBytes("VmHWM") - resident;
    load.Width = jpeg.Width();
    load.Height = jpeg.Height();
    if (jpeg.Bitmap() != nullptr) {
        load.BitmapWidth = jpeg.Bitmap()->Width();
        load.BitmapHeight = jpeg.Bitmap()->Height();
    }
    return load;
}

} // namespace

TEST(JpegLimitTest, LargePicturesAreDecodedSmallOrRefusedWithinBoundedMemory) {
    // A few hundred kilobytes declare 8192 x 8192 pixels (192 MiB as 24-bit pixels). Baseline,
    // the picture is decoded at half its size; progressive, libjpeg would first keep 192 MiB of
    // coefficients, beyond its working memory: the load fails before taking them.
    constexpr int64_t miB = 1024 * 1024;
    const struct {
        int Size; // width and height
        bool Progressive;
        std::string Error;
        int BitmapSize; // 0 when the load fails
        int64_t MaxGrowth;
    } cases[] = {
        {8192, false, "", 4096, 64 * miB},
        {8192, true, "JPEG image exceeds the memory limit", 0, 16 * miB},
        {4096, false, "", 4096, 64 * miB},
        {2048, true, "", 2048, 64 * miB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Progressive ? "progressive " : "baseline ") + std::to_string(c.Size));
        const TJpegLoad load = LoadJpeg(MakeFlatJpeg(c.Size, c.Size, c.Progressive));
        std::printf("%-12s %5d x %-5d %8.1f MiB peak resident growth\n",
                    c.Progressive ? "progressive" : "baseline", c.Size, c.Size,
                    static_cast<double>(load.Growth) / miB);
        EXPECT_EQ(load.Error, c.Error);
        EXPECT_EQ(load.BitmapWidth, c.BitmapSize);
        EXPECT_EQ(load.BitmapHeight, c.BitmapSize);
        const int shownSize = c.Error.empty() ? c.Size : 0;
        EXPECT_EQ(load.Width, shownSize);
        EXPECT_EQ(load.Height, shownSize);
        EXPECT_LE(load.Growth, c.MaxGrowth);
    }
}

TEST(JpegLimitTest, DecodedSizeFollowsTheDecodedPixelLimit) {
    // 64 x 48 pixels are decoded at the largest of 1, 1/2, 1/4 and 1/8 that fits the limit (1/8
    // when none does); the picture keeps its size and is drawn stretched to it.
    const int64_t saved = JPEGDecodedPixelLimit;
    const struct {
        int64_t Limit;
        int Width, Height;
    } cases[] = {{64 * 48, 64, 48}, {64 * 48 - 1, 32, 24}, {32 * 24 - 1, 16, 12}, {1, 8, 6}};
    const TBytes bytes = MakeJpeg(64, 48, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        JPEGDecodedPixelLimit = c.Limit;
        const TJpegLoad load = LoadJpeg(bytes);
        EXPECT_EQ(load.Error, "");
        EXPECT_EQ(load.Width, 64);
        EXPECT_EQ(load.Height, 48);
        EXPECT_EQ(load.BitmapWidth, c.Width);
        EXPECT_EQ(load.BitmapHeight, c.Height);
    }
    JPEGDecodedPixelLimit = saved;

    // Drawn at its size, the left half is red and the right half blue, as at full scale.
    JPEGDecodedPixelLimit = 100;
    TMemoryStream stream(bytes);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    JPEGDecodedPixelLimit = saved;
    TBitmap target(64, 48, pf24bit);
    jpeg.Draw(target.Canvas(), {0, 0, 64, 48});
    for (const auto& [x, red] : {std::pair{4, true}, {27, true}, {36, false}, {60, false}}) {
        const TColor color = target.PixelColor(x, 24);
        EXPECT_EQ(ColorRed(color) > 128, red) << x;
        EXPECT_EQ(ColorBlue(color) > 128, !red) << x;
    }
}

// 16 MB files of each kind: a valid start followed by noise (or, for the metafiles, by a flood
// of records) either load or fail within two seconds.
TEST(LargeFileTest, SixteenMegabytesOpenOrFailInTwoSeconds) {
    constexpr size_t size = 16 * 1024 * 1024;
    QTemporaryDir folder;
    auto padded = [&](TBytes Start) {
        TBytes noise = Garbage(size - Start.size());
        Start.insert(Start.end(), noise.begin(), noise.end());
        return Start;
    };
    // An enhanced metafile of 16 MB of rectangles: the helper's output outgrows its cap.
    TBytes emf = MakeEnhancedMetafile();
    const TBytes end(emf.end() - 20, emf.end());
    const TBytes rectangle(emf.end() - 44, emf.end() - 20);
    emf.resize(emf.size() - 20);
    while (emf.size() + rectangle.size() + end.size() <= size)
        emf.insert(emf.end(), rectangle.begin(), rectangle.end());
    emf.insert(emf.end(), end.begin(), end.end());
    for (size_t i = 0; i < 4; ++i)
        emf[48 + i] = static_cast<uint8_t>(emf.size() >> (8 * i));

    const std::vector<std::pair<const char*, TBytes>> files = {
        {"big.jpg", padded(Head(MakeJpeg(1920, 1080, false), 2000))},
        {"big.ico", padded(Head(MakeIcon(), 22))},
        {"big.emf", emf},
        {"big.wmf", padded(Head(MakeMetafile(true), 40))},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = folder.filePath(name).toStdString();
        WriteFile(path, bytes);
        TPicture picture;
        const auto start = std::chrono::steady_clock::now();
        try {
            picture.LoadFromFile(path);
        } catch (const EInvalidGraphic&) {
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << name;
    }
}

} // namespace
