// A picture file loaded ahead on a worker thread: the next load of that very file, unchanged,
// takes it with the unit-wide settings of that moment; a changed or another file is read afresh,
// and a failure is the one a load of the file meets. Tested with a picture kind of the test's own,
// registered for ".probe" files.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <QTemporaryDir>

#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/picture_prefetch.h"
#include "platform/stream.h"

namespace {

// The probe kind's unit-wide setting: copied when a probe is created, and again when it is taken
// from a prefetch.
int ProbeDefault = 0;

// A picture whose file is "w" and one digit, its width; anything else fails to load.
class TProbe final : public TGraphic {
public:
    TProbe() : unitDefault_(ProbeDefault) {}

    void Draw(TCanvas&, const TRect&) override {}
    int Width() const override { return width_; }
    int Height() const override { return width_ > 0 ? 1 : 0; }
    void SetWidth(int Value) override { width_ = Value; }
    void SetHeight(int) override {}
    bool Empty() const override { return width_ == 0; }
    void LoadFromStream(TStream& Stream) override {
        Progress(this, psStarting, 0, false, {}, "Loading...");
        char bytes[2] = {};
        if (Stream.Size() != 2 || Stream.Read(bytes, 2) != 2 || bytes[0] != 'w' || bytes[1] < '1' ||
            bytes[1] > '9')
            throw EInvalidGraphic("Not a probe");
        width_ = bytes[1] - '0';
    }
    void SaveToStream(TStream&) override {}
    void CopyUnitDefaults() override { unitDefault_ = ProbeDefault; }
    std::string ClassName() const override { return "TProbe"; }

    int UnitDefault() const { return unitDefault_; }

private:
    int width_ = 0;
    int unitDefault_;
};

void WriteFile(const std::string& Path, const std::string& Content) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Content;
}

// Files written within the file system clock's current tick are not prefetched: the tests let
// it pass after writing.
void LetTheFileClockTick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

struct TLoad {
    int Width = 0;
    bool ReadHere = false; // progress reported: the file was read by this load
    const TProbe* Probe = nullptr;
};

TLoad LoadThroughPicture(TPicture& Picture, const std::string& Path) {
    TLoad result;
    Picture.OnProgress = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                             const std::string&) { result.ReadHere = true; };
    Picture.LoadFromFile(Path);
    Picture.OnProgress = nullptr;
    result.Width = Picture.Width();
    result.Probe = dynamic_cast<const TProbe*>(Picture.Graphic());
    return result;
}

class PicturePrefetch : public testing::Test {
protected:
    void SetUp() override {
        TPicture::RegisterFileFormat("probe", "Probe", "TProbe",
                                     [] { return std::make_unique<TProbe>(); });
        ASSERT_TRUE(folder_.isValid());
        narrow_ = folder_.filePath("narrow.probe").toStdString();
        wide_ = folder_.filePath("wide.probe").toStdString();
        WriteFile(narrow_, "w4");
        WriteFile(wide_, "w5");
        LetTheFileClockTick();
    }
    void TearDown() override {
        // No prefetch outlives the kind it made a picture of.
        DropPicturePrefetch();
        TPicture::UnregisterGraphicClass("TProbe");
        ProbeDefault = 0;
    }

    QTemporaryDir folder_;
    std::string narrow_;
    std::string wide_;
    TPicture picture_;
};

TEST_F(PicturePrefetch, TheSameFileIsTakenWithTheSettingsOfTheLoad) {
    TPicture::PrefetchFile(narrow_);
    // The program changes the defaults after the prefetch has created its picture.
    ProbeDefault = 250;
    const TLoad load = LoadThroughPicture(picture_, narrow_);
    EXPECT_FALSE(load.ReadHere);
    EXPECT_EQ(load.Width, 4);
    ASSERT_NE(load.Probe, nullptr);
    EXPECT_EQ(load.Probe->UnitDefault(), 250);
}

TEST_F(PicturePrefetch, AChangedOrAnotherFileIsReadAfresh) {
    // Rewritten in place after the prefetch, same length, other content.
    TPicture::PrefetchFile(narrow_);
    LetTheFileClockTick();
    WriteFile(narrow_, "w5");
    TLoad load = LoadThroughPicture(picture_, narrow_);
    EXPECT_TRUE(load.ReadHere);
    EXPECT_EQ(load.Width, 5);

    // Another file, then the prefetched one: nothing of the prefetch is left to take.
    WriteFile(narrow_, "w4");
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
    const std::string bad = folder_.filePath("bad.probe").toStdString();
    WriteFile(bad, "w0");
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
