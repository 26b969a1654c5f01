// Empty, truncated and garbage files of every kind fail with the invalid-graphic error, in
// bounded time; sizes beyond the limits are refused before their pixels are allocated.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>

#include <QTemporaryDir>

#include "picture_files.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/stream.h"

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

// 16 MB files of each kind: a valid start followed by noise (or, for the metafiles, by a flood
// of records) either load or fail within two seconds.
TEST(LargeFileTest, SixteenMegabytesOpenOrFailInTwoSeconds) {
    constexpr size_t Size = 16 * 1024 * 1024;
    QTemporaryDir folder;
    auto padded = [&](TBytes Start) {
        TBytes noise = Garbage(Size - Start.size());
        Start.insert(Start.end(), noise.begin(), noise.end());
        return Start;
    };
    // An enhanced metafile of 16 MB of rectangles: the helper's output outgrows its cap.
    TBytes emf = MakeEnhancedMetafile();
    const TBytes end(emf.end() - 20, emf.end());
    const TBytes rectangle(emf.end() - 44, emf.end() - 20);
    emf.resize(emf.size() - 20);
    while (emf.size() + rectangle.size() + end.size() <= Size)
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
