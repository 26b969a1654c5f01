// TProgressiveDecode beside a GIF read on its own thread: the listener on the main side hears
// the first frame once, as a copy that equals the finished image's first frame, then counts that
// only grow to the frames read; a still picture is never announced. Label "threads": runs under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "platform/picture.h"
#include "platform/stream.h"
#include "tests/support/gif_builder.h"
#include "viewer/progressive_decode.h"

namespace {

constexpr int Width = 6;
constexpr int Height = 4;

// Frame k fills the screen with colour index k % 4.
std::vector<uint8_t> Animation(int Frames) {
    GifBuilder gif;
    gif.Signature().Screen(Width, Height, 2);
    for (int k = 0; k < Frames; ++k) {
        gif.GraphicControl(1 << 2, 5, 0);
        gif.Image(0, 0, Width, Height,
                  std::vector<uint8_t>(Width * Height, static_cast<uint8_t>(k % 4)));
    }
    return gif.Trailer().Bytes();
}

struct THeard {
    std::mutex Lock;
    std::unique_ptr<TPicture> FirstFrame;
    int FirstFrames = 0;
    std::vector<int> Counts;
};

// Reads Bytes on a thread of its own, feeding Decode; the image read is returned.
std::unique_ptr<TGIFImage> DecodeOnThread(const std::vector<uint8_t>& Bytes,
                                          TProgressiveDecode& Decode) {
    auto image = std::make_unique<TGIFImage>();
    std::thread reader([&] {
        image->OnProgress = Decode.ProgressEvent();
        TConstMemoryStream stream(Bytes);
        image->LoadFromStream(stream);
        image->OnProgress = nullptr;
    });
    reader.join();
    return image;
}

TProgressiveDecode::TListener Recorder(THeard& Heard) {
    return [&Heard](std::unique_ptr<TPicture> First, int Frames) {
        const std::lock_guard guard(Heard.Lock);
        if (First) {
            ++Heard.FirstFrames;
            Heard.FirstFrame = std::move(First);
        }
        Heard.Counts.push_back(Frames);
    };
}

void ExpectSameFirstFrame(const TPicture& Picture, const TGIFImage& Whole) {
    const auto* first = dynamic_cast<const TGIFImage*>(Picture.Graphic());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->FrameList().ItemCount(), 1);
    EXPECT_EQ(first->Width(), Whole.Width());
    EXPECT_EQ(first->Height(), Whole.Height());
    const TGIFSubImage& copy = first->FrameList().Frame(0);
    const TGIFSubImage& original = Whole.FrameList().Frame(0);
    ASSERT_EQ(copy.PixelDataSize(), original.PixelDataSize());
    EXPECT_EQ(std::memcmp(copy.PixelData(), original.PixelData(),
                          static_cast<size_t>(copy.PixelDataSize())),
              0);
}

TEST(ProgressiveDecode, TheListenerHearsTheFirstFrameOnceThenGrowingCounts) {
    const std::vector<uint8_t> whole = Animation(12);
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int FramesRead;
    } cases[] = {
        {"whole", whole, 12},
        // Cut inside the seventh frame: the reader keeps the six before it.
        {"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2 + 4), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THeard heard;
        TProgressiveDecode decode;
        decode.Listen(Recorder(heard));
        const std::unique_ptr<TGIFImage> image = DecodeOnThread(c.Bytes, decode);
        decode.Listen(nullptr);
        ASSERT_EQ(image->FrameList().ItemCount(), c.FramesRead);
        EXPECT_EQ(heard.FirstFrames, 1);
        ASSERT_FALSE(heard.Counts.empty());
        EXPECT_EQ(heard.Counts.front(), 1);
        EXPECT_EQ(heard.Counts.back(), c.FramesRead);
        EXPECT_TRUE(std::is_sorted(heard.Counts.begin(), heard.Counts.end()));
        ASSERT_NE(heard.FirstFrame, nullptr);
        ExpectSameFirstFrame(*heard.FirstFrame, *image);
    }
}

TEST(ProgressiveDecode, AStillPictureIsNeverAnnounced) {
    THeard heard;
    TProgressiveDecode decode;
    decode.Listen(Recorder(heard));
    DecodeOnThread(Animation(1), decode);
    decode.Listen(nullptr);
    EXPECT_EQ(heard.FirstFrames, 0);
    EXPECT_TRUE(heard.Counts.empty());
}

TEST(ProgressiveDecode, ALateListenerHearsWhatIsKnownAtOnce) {
    const std::vector<uint8_t> bytes = Animation(5);
    TProgressiveDecode decode;
    const std::unique_ptr<TGIFImage> image = DecodeOnThread(bytes, decode);
    THeard heard;
    decode.Listen(Recorder(heard));
    decode.Listen(nullptr);
    EXPECT_EQ(heard.FirstFrames, 1);
    EXPECT_EQ(heard.Counts, std::vector<int>{5});
    ASSERT_NE(heard.FirstFrame, nullptr);
    ExpectSameFirstFrame(*heard.FirstFrame, *image);
}

TEST(ProgressiveDecode, TheFrameHookHoldsTheDecodeAfterEachFrame) {
    // The listener runs meanwhile on this thread's side: a decode held after frame 3 has told
    // it exactly three frames.
    const std::vector<uint8_t> bytes = Animation(8);
    THeard heard;
    TProgressiveDecode decode;
    decode.Listen(Recorder(heard));
    std::mutex gate;
    std::unique_lock hold(gate);
    std::atomic<bool> held = false;
    TProgressiveDecode::SetFrameHook([&](int Frames) {
        if (Frames == 3) {
            held.store(true);
            const std::lock_guard wait(gate);
        }
    });
    auto image = std::make_unique<TGIFImage>();
    std::thread reader([&] {
        image->OnProgress = decode.ProgressEvent();
        TConstMemoryStream stream(bytes);
        image->LoadFromStream(stream);
        image->OnProgress = nullptr;
    });
    while (!held.load())
        std::this_thread::yield();
    {
        const std::lock_guard guard(heard.Lock);
        EXPECT_EQ(heard.Counts.back(), 3);
    }
    hold.unlock();
    reader.join();
    TProgressiveDecode::SetFrameHook(nullptr);
    decode.Listen(nullptr);
    EXPECT_EQ(heard.Counts.back(), 8);
}

} // namespace
