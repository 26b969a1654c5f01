// A GIF file loaded ahead on a worker thread (platform/picture_prefetch.h): the GIF image made
// there is read off the main thread, and takes the unit-wide settings of the load that takes it,
// not those of its making.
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
#include "platform/picture.h"
#include "tests/support/gif_builder.h"

namespace {

TEST(GifPrefetch, TheImageIsTakenWithTheSettingsOfTheLoad) {
    RegisterGIFKind();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("four.gif").toStdString();
    GifBuilder gif;
    gif.Signature().Screen(4, 2, 1);
    gif.Descriptor(0, 0, 4, 2).ImageData(std::vector<uint8_t>(8, 1), 2);
    const std::vector<uint8_t> bytes = gif.Trailer().Bytes();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Files written within the file system clock's current tick are not prefetched.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    TPicture::PrefetchFile(path);
    // The window changes the defaults after the prefetch has created its image.
    const TScopedValue speed(DefaultPlaybackSpeed, 250);
    const TScopedValue flags(DefaultDrawFlags, static_cast<TGIFDrawFlags>(dfLoopForever));
    TPicture picture;
    bool readHere = false;
    picture.OnProgress = [&](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                             const std::string&) { readHere = true; };
    picture.LoadFromFile(path);
    EXPECT_FALSE(readHere) << "the prefetched image was not taken";
    const auto* image = dynamic_cast<const TGIFImage*>(picture.Graphic());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 4);
    EXPECT_EQ(image->PlaybackSpeed(), 250);
    EXPECT_EQ(image->DrawFlags(), dfLoopForever);
}

} // namespace
