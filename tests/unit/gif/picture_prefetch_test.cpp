// A picture file loaded ahead on a worker thread: the next load of that very file, unchanged,
// takes it with the unit-wide settings of that moment; a changed or another file is read afresh,
// and a failure is the one a load of the file meets.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "gif/gif_kind.h"
#include "gif/scoped_value.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "tests/support/gif_builder.h"

namespace {

// A one-frame GIF Width pixels wide: files of different widths have the same length.
std::vector<uint8_t> OneFrameGif(uint16_t Width) {
    GifBuilder gif;
    gif.Signature().Screen(Width, 2, 1);
    gif.Descriptor(0, 0, Width, 2).ImageData(std::vector<uint8_t>(Width * 2u, 1), 2);
    return gif.Trailer().Bytes();
}

void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    std::ofstream file(Path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(Bytes.data()),
               static_cast<std::streamsize>(Bytes.size()));
}

// Files written within the file system clock's current tick are not prefetched: the tests let
// it pass after writing.
void LetTheFileClockTick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

struct TLoad {
    int Width = 0;
    bool ReadHere = false; // progress reported: the file was read by this load
    TGIFImage* Image = nullptr;
};

TLoad LoadThroughPicture(TPicture& Picture, const std::string& Path) {
    TLoad result;
    Picture.OnProgress = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                             const std::string&) { result.ReadHere = true; };
    Picture.LoadFromFile(Path);
    Picture.OnProgress = nullptr;
    result.Width = Picture.Width();
    result.Image = dynamic_cast<TGIFImage*>(Picture.Graphic());
    return result;
}

class PicturePrefetch : public testing::Test {
protected:
    void SetUp() override {
        RegisterGIFKind();
        ASSERT_TRUE(folder_.isValid());
        narrow_ = folder_.filePath("narrow.gif").toStdString();
        wide_ = folder_.filePath("wide.gif").toStdString();
        WriteFile(narrow_, OneFrameGif(4));
        WriteFile(wide_, OneFrameGif(5));
        LetTheFileClockTick();
    }

    QTemporaryDir folder_;
    std::string narrow_;
    std::string wide_;
    TPicture picture_;
};

TEST_F(PicturePrefetch, TheSameFileIsTakenWithTheSettingsOfTheLoad) {
    TPicture::PrefetchFile(narrow_);
    // The window changes the defaults after the prefetch has created its image.
    const TScopedValue speed(DefaultPlaybackSpeed, 250);
    const TScopedValue flags(DefaultDrawFlags, static_cast<TGIFDrawFlags>(dfLoopForever));
    const TLoad load = LoadThroughPicture(picture_, narrow_);
    EXPECT_FALSE(load.ReadHere);
    EXPECT_EQ(load.Width, 4);
    ASSERT_NE(load.Image, nullptr);
    EXPECT_EQ(load.Image->PlaybackSpeed(), 250);
    EXPECT_EQ(load.Image->DrawFlags(), dfLoopForever);
}

TEST_F(PicturePrefetch, AChangedOrAnotherFileIsReadAfresh) {
    // Rewritten in place after the prefetch, same length, other content.
    TPicture::PrefetchFile(narrow_);
    LetTheFileClockTick();
    WriteFile(narrow_, OneFrameGif(5));
    TLoad load = LoadThroughPicture(picture_, narrow_);
    EXPECT_TRUE(load.ReadHere);
    EXPECT_EQ(load.Width, 5);

    // Another file, then the prefetched one: nothing of the prefetch is left to take.
    WriteFile(narrow_, OneFrameGif(4));
    LetTheFileClockTick();
    TPicture::PrefetchFile(narrow_);
    load = LoadThroughPicture(picture_, wide_);
    EXPECT_TRUE(load.ReadHere);
    EXPECT_EQ(load.Width, 5);
    load = LoadThroughPicture(picture_, narrow_);
    EXPECT_TRUE(load.ReadHere);
    EXPECT_EQ(load.Width, 4);
}

TEST_F(PicturePrefetch, AFailedLoadFailsAsALoadOfTheFile) {
    std::vector<uint8_t> cut = OneFrameGif(4);
    cut.resize(9); // inside the logical screen descriptor
    const std::string bad = folder_.filePath("bad.gif").toStdString();
    WriteFile(bad, cut);
    LetTheFileClockTick();

    const auto failure = [&] {
        try {
            picture_.LoadFromFile(bad);
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::string("no failure");
    };
    const std::string direct = failure();
    ASSERT_NE(direct, "no failure");
    TPicture::PrefetchFile(bad);
    EXPECT_EQ(failure(), direct);
    // The picture held before the failed load stays.
    TPicture::PrefetchFile(narrow_);
    LoadThroughPicture(picture_, narrow_);
    TPicture::PrefetchFile(bad);
    EXPECT_EQ(failure(), direct);
    EXPECT_EQ(picture_.Width(), 4);
}

} // namespace
